// `plexa play --watch PATCH.lua`: plays the patch and rebuilds it whenever its script is saved.
//
// Each version of the script runs in a Lua binding of its own (LuaLivePatch) against the one
// plugin. When a save has settled, the new version is built between two buffers on this, the
// render thread; while the fade lasts both patches render and the play crossfades linearly
// from the old to the new one, then the old patch is deleted with every object it made. The
// new patch's time (its events, its score) starts where it starts to sound. A new version that
// fails (a script error, no output module, another mix rate) is reported and the old patch
// plays on; so does a save that comes while a fade runs, which is taken once the fade is over.
// The device callback is LiveOutput's and knows nothing of this: it only copies frames.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lua/LuaBinding.h"
#include "lua/LuaLivePatch.h"

namespace plexa::lua {

class LuaLiveReload {
 public:
  // A linear crossfade of `frames` frames: at frame k of it the new patch has weight
  // (k + 1/2) / frames and the old one the rest, each frame rounded to float once.
  static void crossfade(const float* from, const float* to, float* into, size_t count, size_t fadeAt, size_t frames);

  // reportObjects (may be empty) is called once the first patch is built and after every
  // switch, when the old patch's objects are gone.
  LuaLiveReload(runtime::ReferenceHost& host, LuaBinding::Options options, std::function<void()> reportObjects);

  LuaBinding::Status play(const LuaLivePatch::Script& script, const PlayRequest& request, std::string* error);

 private:
  void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::unique_ptr<LuaLivePatch> rebuild(const LuaLivePatch::Script& script, const PlayRequest& request, double mix);

  runtime::ReferenceHost& host_;
  LuaBinding::Options options_;
  std::function<void()> reportObjects_;
};

}  // namespace plexa::lua
