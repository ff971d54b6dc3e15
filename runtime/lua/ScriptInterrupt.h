// Ends the Lua of a play that must not run on: when Ctrl-C or a TERM asks the play to stop, or
// when a deadline passes (a --watch version that takes too long to build, one buffer of its
// render that takes too long). The patch's Lua runs on the render thread, so an event that never
// returns would otherwise hold the play for good.
//
// A count hook on the binding's Lua state, which every coroutine made later inherits, looks every
// kCount instructions and raises an error there. From then on it looks at every instruction: a
// script that catches the error (pcall in a loop) fails again at its next instruction, each level
// it returns to in turn, up to the host. The host disarms it for its own clean-up.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

struct lua_State;
struct lua_Debug;

namespace plexa::lua {

class ScriptInterrupt {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Cause { None, Stop, Deadline };

  // What the script fails with when a stop was asked for.
  static constexpr char kStopped[] = "plexa: stopped";

  // From a signal handler: every state with an interrupt stops, now and for the rest of the run.
  static void requestStop();
  static bool stopRequested();

  ScriptInterrupt() = default;
  ScriptInterrupt(const ScriptInterrupt&) = delete;
  ScriptInterrupt& operator=(const ScriptInterrupt&) = delete;

  // Starts watching L (a main state whose threads are all made later).
  void attach(lua_State* L);
  // From now on the script fails once `at` has passed, with "FILE:LINE: " and `message`.
  void setDeadline(Clock::time_point at, const std::string& message);
  void clearDeadline() { hasDeadline_ = false; }
  // What stopped the script, if anything did, and the error it raised first, where the script
  // was then (what reaches the host may be a later one, after the script caught the first).
  Cause fired() const { return fired_; }
  const char* firstError() const { return firstError_; }
  // No more interruptions: the host's own Lua may run to its end.
  void disarm();

 private:
  static constexpr int kCount = 1000;
  static void hook(lua_State* L, lua_Debug* ar);

  lua_State* L_ = nullptr;
  bool armed_ = false;
  bool hasDeadline_ = false;
  Clock::time_point deadline_{};
  std::string message_;
  Cause fired_ = Cause::None;
  char firstError_[512] = "";  // written in the hook, which must not throw through Lua: no std::string
};

}  // namespace plexa::lua
