// One patch of `plexa play --watch`: the patch script run in a Lua binding of its own, against
// the one plugin the command loaded, and its render taken one buffer at a time. Two of them
// sound at once while the play crossfades from the old version of a script to the new one; the
// old one is then deleted with its binding, and with it every object its script made.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lua/LuaBinding.h"

namespace plexa::lua {

class LuaLivePatch {
 public:
  struct Script {
    std::string path;
    std::vector<std::string> args;                             // as the script sees them in arg
    std::vector<std::pair<std::string, std::string>> pairs;   // plexa.args
  };

  using Clock = ScriptInterrupt::Clock;
  // How long a version may take to build (a rebuild: the first one has none), and one buffer of
  // its render, before it is stopped: meanwhile the render thread renders nothing else.
  static constexpr int kStallSeconds = 2;

  // Runs the script and prepares its render; null with *error (naming the script's line) when
  // the script fails, returns no output module, is no regular file or, with `bounded`, does not
  // finish within kStallSeconds.
  static std::unique_ptr<LuaLivePatch> start(runtime::ReferenceHost& host, const LuaBinding::Options& options,
                                             const Script& script, const PlayRequest& request, bool bounded,
                                             std::string* error);

  double mixRate() const { return mixRate_; }
  // Whether the render has reached its end (its events and their tail) or failed.
  bool ended() const { return ended_; }
  // The next `frames` frames, interleaved stereo, into `into`; silence once the render has
  // ended. False with *error when the render failed just now, took longer than kStallSeconds for one
  // buffer or was stopped: the patch is silent from then on.
  bool pull(float* into, size_t frames, std::string* error);

 private:
  LuaLivePatch() = default;

  std::unique_ptr<LuaBinding> binding_;
  double mixRate_ = 0;
  std::vector<float> pending_;  // what the last chunk held beyond the frames asked for
  size_t pendingAt_ = 0;        // frames of pending_ already taken
  size_t pendingFrames_ = 0;
  bool ended_ = false;
};

}  // namespace plexa::lua
