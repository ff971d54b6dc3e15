#include "lua/ScriptInterrupt.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace plexa::lua {

namespace {

std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop is set from a signal handler");

}  // namespace

void ScriptInterrupt::requestStop() { gStop.store(true); }
bool ScriptInterrupt::stopRequested() { return gStop.load(); }

void ScriptInterrupt::attach(lua_State* L) {
  if (L_ != nullptr) return;
  L_ = L;
  armed_ = true;
  // Threads copy the main thread's extra space when they are made: every coroutine finds us.
  *static_cast<ScriptInterrupt**>(lua_getextraspace(L)) = this;
  lua_sethook(L, &ScriptInterrupt::hook, LUA_MASKCOUNT, kCount);
}

void ScriptInterrupt::setDeadline(Clock::time_point at, const std::string& message) {
  deadline_ = at;
  message_.assign(message);  // set before every buffer of a play: the room is kept, nothing allocated
  hasDeadline_ = true;
}

void ScriptInterrupt::disarm() {
  armed_ = false;
  if (L_ != nullptr) lua_sethook(L_, nullptr, 0, 0);
}

void ScriptInterrupt::hook(lua_State* L, lua_Debug*) {
  auto* self = *static_cast<ScriptInterrupt**>(lua_getextraspace(L));
  if (self == nullptr || !self->armed_) return;
  Cause cause = Cause::None;
  if (stopRequested()) cause = Cause::Stop;
  else if (self->hasDeadline_ && Clock::now() >= self->deadline_) cause = Cause::Deadline;
  if (cause == Cause::None) return;
  lua_sethook(L, &ScriptInterrupt::hook, LUA_MASKCOUNT, 1);
  if (cause == Cause::Stop) {
    lua_pushstring(L, kStopped);
  } else {
    luaL_where(L, 0);  // where the script was when time ran out
    lua_pushstring(L, self->message_.c_str());
    lua_concat(L, 2);
  }
  if (self->fired_ == Cause::None) {
    self->fired_ = cause;
    std::snprintf(self->firstError_, sizeof self->firstError_, "%s", lua_tostring(L, -1));
  }
  lua_error(L);
}

}  // namespace plexa::lua
