// A published method called from Lua: the arguments converted into cells by the method's type
// codes, the call through the class's wrapper, the result converted back.
#include <cmath>
#include <cstring>

#include "ReferenceHost.h"
#include "abi/KRO_Helpers.h"
#include "script/MethodTable.h"
#include "lua/LuaSupport.h"

namespace plexa::lua {

namespace {

constexpr size_t kMaxParameters = 32;

}  // namespace


// Pushes "int, object" for a method's parameter list.
void pushSignature(lua_State* L, const MethodMeta* m) {
  luaL_Buffer buf;
  luaL_buffinit(L, &buf);
  for (size_t p = 0; p < m->parameterTypes.size(); ++p) {
    if (p > 0) luaL_addstring(&buf, ", ");
    luaL_addstring(&buf, m->parameterClasses[p].empty() ? typeName(m->parameterTypes[p]) : m->parameterClasses[p].c_str());
  }
  if (m->parameterTypes.empty()) luaL_addstring(&buf, "none");
  luaL_pushresult(&buf);
}

// Whole numbers within the signed 32-bit range, as integers or integral floats; booleans as 1/0.
bool toInt32(lua_State* L, int idx, int32_t* out) {
  if (lua_type(L, idx) == LUA_TBOOLEAN) {
    *out = lua_toboolean(L, idx) ? 1 : 0;
    return true;
  }
  if (lua_type(L, idx) != LUA_TNUMBER) return false;
  if (lua_isinteger(L, idx)) {
    const lua_Integer v = lua_tointeger(L, idx);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
  }
  const double d = lua_tonumber(L, idx);
  if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d)) return false;
  *out = int32_t(d);
  return true;
}

KRO_Cell convertArgument(lua_State* L, LuaBinding* b, const char* cls, const MethodMeta* m, size_t p, int idx) {
  KRO_Cell cell;
  cell.any = nullptr;
  const char* name = m->name.c_str();
  const int argNo = int(p) + 1;
  switch (m->parameterTypes[p]) {
    case KRO_TYPE_INT: {
      if (!toInt32(L, idx, &cell.i)) {
        raiseGot(L, idx, "%s.%s: argument %d must be an integer (a whole number within the signed 32-bit range)", cls, name, argNo);
      }
      return cell;
    }
    case KRO_TYPE_FLOAT: {
      if (lua_type(L, idx) == LUA_TBOOLEAN) cell.f = lua_toboolean(L, idx) ? 1.0f : 0.0f;
      else if (lua_type(L, idx) == LUA_TNUMBER) cell.f = float(lua_tonumber(L, idx));
      else {
        raiseGot(L, idx, "%s.%s: argument %d must be a number", cls, name, argNo);
      }
      return cell;
    }
    case KRO_TYPE_OBJECT: {
      KRO_Object* o = nullptr;
      if (lua_isnil(L, idx)) return cell;
      if (lua_type(L, idx) == LUA_TSTRING) {
        // Kept until the script ends: the plugin may hold on to it.
        o = newHostString(L, b, lua_tostring(L, idx));
      } else if (Handle* h = testHandle(L, idx)) {
        o = liveObject(b, h);
        if (o == nullptr) {
          pushDeletedText(L, b, h);
          raise(L, "%s.%s: argument %d: %s", cls, name, argNo, lua_tostring(L, -1));
        }
      } else {
        describeValue(L, b, idx);
        if (!m->parameterClasses[p].empty())
          raise(L, "%s.%s: argument %d must be a %s (a Lua string will do), got %s", cls, name, argNo,
                m->parameterClasses[p].c_str(), lua_tostring(L, -1));
        raise(L, "%s.%s: argument %d must be an object (or nil), got %s", cls, name, argNo, lua_tostring(L, -1));
      }
      const std::string& required = m->parameterClasses[p];
      if (!required.empty()) {
        const auto* rc = b->host().findClass(required);
        if (rc != nullptr && !b->host().isA(o, rc->id)) {
          raiseGot(L, idx, "%s.%s: argument %d must be a %s", cls, name, argNo, required.c_str());
        }
      }
      cell.o = o;
      return cell;
    }
    default:
      raise(L, "%s.%s: parameter %d has type code %d, which scripts cannot pass", cls, name, argNo,
            int(m->parameterTypes[p]));
  }
}

// A published method, called on the object in argument 1 with the rest as its arguments.
int callMethod(lua_State* L) {
  LuaBinding* b = binding(L);
  const auto* m = static_cast<const MethodMeta*>(lua_touserdata(L, lua_upvalueindex(2)));
  const char* name = m->name.c_str();
  Handle* h = testHandle(L, 1);
  if (h == nullptr)
    raise(L, "%s.%s: call it on an object with a colon, obj:%s(...)", className(b, m->ownerId), name, name);
  const char* cls = className(b, h->classId);
  KRO_Object* self = liveObject(b, h);
  if (self == nullptr) {
    pushDeletedText(L, b, h);
    raise(L, "%s.%s: %s", cls, name, lua_tostring(L, -1));
  }
  if (!b->host().isA(self, m->ownerId))
    raise(L, "%s.%s: called on a %s, which has no such method", className(b, m->ownerId), name, cls);

  const size_t n = m->parameterTypes.size();
  const int given = lua_gettop(L) - 1;
  if (n > kMaxParameters) raise(L, "%s.%s: too many parameters (%d) to call", cls, name, int(n));
  if (given != int(n)) {
    pushSignature(L, m);
    raise(L, "%s.%s expects %d argument%s (%s), got %d", cls, name, int(n), n == 1 ? "" : "s", lua_tostring(L, -1),
          given);
  }
  KRO_Cell cells[kMaxParameters + 1];
  for (size_t p = 0; p < n; ++p) cells[p] = convertArgument(L, b, cls, m, p, int(p) + 2);
  _kromemptr args;
  args.cells = cells;

  switch (m->returnType) {
    case KRO_TYPE_VOID:
      reinterpret_cast<KRO_WrapperVoid>(m->address)(self, args);
      return 0;
    case KRO_TYPE_INT:
      lua_pushinteger(L, reinterpret_cast<KRO_WrapperInt>(m->address)(self, args));
      return 1;
    case KRO_TYPE_FLOAT:
      lua_pushnumber(L, double(reinterpret_cast<KRO_WrapperFloat>(m->address)(self, args)));
      return 1;
    case KRO_TYPE_OBJECT:
      pushResultObject(L, b, reinterpret_cast<KRO_WrapperObject>(m->address)(self, args));
      return 1;
    case KRO_TYPE_VALUE: {
      KRO_Value v;
      v.initVoid();
      v.ownsValue = 0;
      reinterpret_cast<KRO_WrapperValue>(m->address)(self, args, &v);
      return pushValue(L, b, v);
    }
    default:
      raise(L, "%s.%s: result type code %d is unknown", cls, name, int(m->returnType));
  }
}

void pushMethod(lua_State* L, LuaBinding* b, const MethodMeta* m) {
  lua_pushlightuserdata(L, b);
  lua_pushlightuserdata(L, const_cast<MethodMeta*>(m));
  lua_pushcclosure(L, callMethod, 2);
}

// Pushes what `name` reaches on an object of the class, or nothing (answers false). A method the
// prelude replaced (plexa._hook) is its replacement, built around the method it replaces.
bool pushResolvedMethod(lua_State* L, LuaBinding* b, const ClassMeta& c, const char* name) {
  const ClassCatalog& catalog = b->catalog();
  for (size_t k = 0; k < c.lookupOrder.size(); ++k) {
    const uint32_t id = c.lookupOrder[k];
    const int ref = b->hook(id, name);
    if (ref != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      const MethodMeta* raw = catalog.findMethodFrom(c, k, name);
      if (raw != nullptr) pushMethod(L, b, raw);
      else lua_pushnil(L);
      lua_call(L, 1, 1);
      return true;
    }
    const ClassMeta* owner = catalog.find(id);
    if (owner == nullptr) continue;
    for (const MethodMeta& m : owner->methods)
      if (m.name == name) {
        pushMethod(L, b, &m);
        return true;
      }
  }
  return false;
}

}  // namespace plexa::lua
