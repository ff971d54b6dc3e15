// The host's two modules against the lists of their Lua functions that the host keeps by hand
// (LiveModule::kFunctions, PictureModule::kFunctions): the plexa table holds a stub for each
// listed name from the start, so a function a module adds without being listed is absent until
// the module happens to be loaded, and a listed name it does not add fails when called. Each
// module is opened as the plexa command opens it (this program exports the runtime as plexa
// does) and its functions installed into a table of a fresh Lua state, whose names must be the
// list exactly.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "modules/LiveModule.h"
#include "modules/PictureModule.h"

namespace {

// The names of the functions the module's install puts into a table; its other values (the live
// module's stop message, read only once a live function has run) need no stub.
template <typename Table>
std::set<std::string> installedFunctions(const char* path) {
  std::set<std::string> names;
  // Never closed, as the host never closes a module: its libraries keep data until exit.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << path << ": " << dlerror();
  if (handle == nullptr) return names;
  auto* entry = reinterpret_cast<const void* (*)()>(dlsym(handle, Table::kEntry));
  EXPECT_NE(entry, nullptr) << path << " has no entry point " << Table::kEntry;
  if (entry == nullptr) return names;
  const Table* module = static_cast<const Table*>(entry());
  lua_State* L = luaL_newstate();
  lua_newtable(L);
  module->install(L, nullptr);  // the binding is only kept as an upvalue until a call
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) names.insert(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  lua_close(L);
  return names;
}

template <typename Table>
void expectListed(const char* path) {
  const std::set<std::string> listed(std::begin(Table::kFunctions), std::end(Table::kFunctions));
  EXPECT_EQ(listed.size(), std::size(Table::kFunctions)) << Table::kFile << ": a name listed twice";
  EXPECT_EQ(installedFunctions<Table>(path), listed)
      << Table::kFile << ": the Lua functions it installs (first) differ from its kFunctions list "
         "in runtime/modules (second)";
}

TEST(HostModules, TheLiveModuleInstallsExactlyTheListedFunctions) {
  expectListed<plexa::modules::LiveModule>(PLEXA_LIVE_MODULE);
}

TEST(HostModules, ThePictureModuleInstallsExactlyTheListedFunctions) {
  expectListed<plexa::modules::PictureModule>(PLEXA_PICTURES_MODULE);
}

}  // namespace
