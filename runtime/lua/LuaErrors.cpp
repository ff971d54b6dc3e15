// Errors on a script's behalf: where in the script they happened, the message, a description
// of the offending value and a suggestion for a misspelt name.
#include <cstdio>
#include <cstring>
#include <exception>

#include "ReferenceHost.h"
#include "lua/LuaSupport.h"

namespace plexa::lua {

bool isPreludeChunk(const char* source) {
  return std::strncmp(source, kPreludeChunk, sizeof kPreludeChunk - 1) == 0;
}

// --- errors ----------------------------------------------------------------------------------------

// "file:line: " of the script code that led here: the first Lua function on the stack that is
// not the prelude, so errors raised on a script's behalf point at the script's line.
void pushWhere(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0 && !isPreludeChunk(ar.source)) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}

// Raises a Lua error with the script's position. No C++ object with a destructor may be alive in
// the calling frames: the error unwinds them without running it.
[[noreturn]] void vraise(lua_State* L, const char* format, va_list ap) {
  pushWhere(L);
  lua_pushvfstring(L, format, ap);
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}

[[noreturn]] void raise(lua_State* L, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vraise(L, format, ap);
}

const char* pushMessage(lua_State* L, const std::string& text) {
  return lua_pushlstring(L, text.data(), text.size());
}

const char* className(LuaBinding* b, uint32_t classId) {
  const auto* c = b->host().findClass(classId);
  return c != nullptr ? c->name.c_str() : "object";
}

// Pushes a short description of the value at idx, for error messages: "nil", "1.5", "a string
// (\"smp\")", "a SyInput".
const char* describeValue(lua_State* L, LuaBinding* b, int idx) {
  idx = lua_absindex(L, idx);
  switch (lua_type(L, idx)) {
    case LUA_TNIL: return lua_pushliteral(L, "nil");
    case LUA_TNUMBER: return lua_pushfstring(L, "%s", luaL_tolstring(L, idx, nullptr));
    case LUA_TSTRING: {
      // A long string only by its start: an error never echoes megabytes.
      constexpr size_t kShown = 48;
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      if (len <= kShown + 16) return lua_pushfstring(L, "the string \"%s\"", s);
      lua_pushlstring(L, s, kShown);
      lua_pushfstring(L, "the string \"%s...\" (%I bytes)", lua_tostring(L, -1), lua_Integer(len));
      lua_remove(L, -2);
      return lua_tostring(L, -1);
    }
    case LUA_TBOOLEAN: return lua_pushstring(L, lua_toboolean(L, idx) ? "true" : "false");
    default: break;
  }
  if (const Handle* h = testHandle(L, idx))
    return lua_pushfstring(L, "a %s", className(b, h->classId));
  return lua_pushfstring(L, "a %s", luaL_typename(L, idx));
}

void raiseGot(lua_State* L, int idx, const char* format, ...) {
  idx = lua_absindex(L, idx);
  va_list ap;
  va_start(ap, format);
  const char* message = lua_pushvfstring(L, format, ap);
  va_end(ap);
  raise(L, "%s, got %s", message, describeValue(L, binding(L), idx));
}

namespace {

// Calls the function in upvalue 2; the binding stays upvalue 1, where the function looks for it.
int guarded(lua_State* L) {
  const lua_CFunction f = lua_tocfunction(L, lua_upvalueindex(2));
  char what[200] = "an unknown exception";
  try {
    return f(L);
  } catch (const std::exception& e) {
    std::snprintf(what, sizeof what, "%s", e.what());
  } catch (...) {
  }
  raise(L, "internal error in the host: %s", what);
}

}  // namespace

void setFunctions(lua_State* L, LuaBinding* b, const luaL_Reg* functions) {
  for (const luaL_Reg* r = functions; r->name != nullptr; ++r) {
    lua_pushlightuserdata(L, b);
    lua_pushcfunction(L, r->func);
    lua_pushcclosure(L, guarded, 2);
    lua_setfield(L, -2, r->name);
  }
}

// Turns any error value into a message.
int messageHandler(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) return 1;
  if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
  lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  return 1;
}

}  // namespace plexa::lua
