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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live/SaveWatch.h"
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

  // Plays until --seconds or Ctrl-C; fails (with *error) only when the first version of the
  // script or the device cannot be had.
  LuaBinding::Status play(const LuaLivePatch::Script& script, const PlayRequest& request, std::string* error);

 private:
  void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::unique_ptr<LuaLivePatch> rebuild(const LuaLivePatch::Script& script, const PlayRequest& request);
  void takeChange(live::SaveWatch::Change change, const LuaLivePatch::Script& script, const PlayRequest& request);
  void renderBuffer(size_t frames, const LuaLivePatch::Script& script);

  runtime::ReferenceHost& host_;
  LuaBinding::Options options_;
  std::function<void()> reportObjects_;

  double mix_ = 0;                       // the device's rate, which every version must keep
  size_t fadeFrames_ = 0;
  std::unique_ptr<LuaLivePatch> current_;  // the patch playing
  std::unique_ptr<LuaLivePatch> next_;     // the new version while the crossfade runs
  size_t fadeAt_ = 0;                    // frames of the crossfade done
  uint64_t played_ = 0;
  bool saidEnded_ = false;
  // The objects are counted once a patch has rendered, so that its render's chunk is among them.
  bool reportDue_ = false;
  std::vector<float> mixed_, incoming_;  // one buffer of each patch, allocated before playing
};

}  // namespace plexa::lua
