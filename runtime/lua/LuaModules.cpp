// The plexa table's functions that live in a module of their own (see modules/HostModule.h).
// Until the module is open, each of its names holds a stub: the first call of any opens the
// module, which puts its functions into a table of their own; they take the place of the stubs in
// the plexa table, and the call goes on with the same arguments. A stub kept elsewhere (a prelude
// part's local) forwards the same way on every call.
#include <string>

#include "lua/LuaSupport.h"
#include "modules/HostModule.h"
#include "modules/LiveModule.h"
#include "modules/PictureModule.h"

namespace plexa::lua {

namespace {

constexpr char kModuleTables[] = "plexa.modules";  // registry: library file -> its functions

template <typename Table>
const Table* moduleOrRaise(lua_State* L) {
  const Table* module = nullptr;
  {
    std::string error;
    module = modules::loadModule<Table>(&error);
    if (module == nullptr) lua_pushstring(L, error.c_str());
  }
  if (module == nullptr) raise(L, "%s", lua_tostring(L, -1));
  return module;
}

// Pushes the module's functions for this state, opening and installing the module the first time.
template <typename Table>
void pushModuleFunctions(lua_State* L, LuaBinding* b) {
  lua_getfield(L, LUA_REGISTRYINDEX, kModuleTables);
  if (lua_getfield(L, -1, Table::kFile) == LUA_TTABLE) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  const Table* module = moduleOrRaise<Table>(L);
  lua_newtable(L);
  module->install(L, b);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, Table::kFile);
  lua_remove(L, -2);
}

// Upvalues: the binding, the function's name, the plexa table.
template <typename Table>
int moduleStub(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* name = lua_tostring(L, lua_upvalueindex(2));
  pushModuleFunctions<Table>(L, b);
  lua_getfield(L, -1, name);
  if (!lua_isfunction(L, -1)) raise(L, "%s has no function %s", Table::kFile, name);
  // What the module added goes into the plexa table, in the place of its stubs; names a prelude
  // part or the script gave something else keep it.
  lua_pushnil(L);
  while (lua_next(L, -3) != 0) {
    lua_pushvalue(L, -2);
    const int kind = lua_rawget(L, lua_upvalueindex(3));
    const bool free = kind == LUA_TNIL || lua_tocfunction(L, -1) == &moduleStub<Table>;
    lua_pop(L, 1);
    if (free && lua_type(L, -2) == LUA_TSTRING) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, lua_upvalueindex(3));
    } else {
      lua_pop(L, 1);
    }
  }
  lua_remove(L, -2);
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

template <typename Table>
void installStubs(lua_State* L, LuaBinding* b) {
  for (const char* name : Table::kFunctions) {
    lua_pushlightuserdata(L, b);
    lua_pushstring(L, name);
    lua_pushvalue(L, -3);
    lua_pushcclosure(L, &moduleStub<Table>, 3);
    lua_setfield(L, -2, name);
  }
}

}  // namespace

const modules::PictureModule* pictureModule(lua_State* L) { return moduleOrRaise<modules::PictureModule>(L); }

void installModules(lua_State* L, LuaBinding* b) {
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kModuleTables);
  installStubs<modules::LiveModule>(L, b);
  installStubs<modules::PictureModule>(L, b);
}

}  // namespace plexa::lua
