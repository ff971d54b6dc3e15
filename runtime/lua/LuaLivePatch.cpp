/*
 * Builds one version of a patch script in a Lua binding of its own, then hands out its render in
 * whatever frame counts the caller asks for. The build sizes the leftover buffer once; each pull
 * serves leftover frames first, steps the render when they run out and keeps what the caller had
 * no room for. The render's end or a failure sets ended_, and from then on no Lua is stepped.
 */
#include "lua/LuaLivePatch.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace plexa::lua {

namespace {
constexpr size_t kChannels = 2;
const std::string kSlowBuild =
    "the new version did not finish building within " + std::to_string(LuaLivePatch::kStallSeconds) + " s";
const std::string kSlowBuffer =
    "one buffer of the render took more than " + std::to_string(LuaLivePatch::kStallSeconds) + " s";
}  // namespace

std::unique_ptr<LuaLivePatch> LuaLivePatch::start(runtime::ReferenceHost& host, const LuaBinding::Options& options,
                                                  const Script& script, const PlayRequest& request,
                                                  bool bounded, std::string* error) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<LuaLivePatch> patch(new LuaLivePatch());
  patch->binding_ = std::make_unique<LuaBinding>(host, options);
  patch->binding_->setArgs(script.pairs);
  ScriptInterrupt& interrupt = patch->binding_->interrupt();
  if (bounded)
    interrupt.setDeadline(Clock::now() + std::chrono::seconds(kStallSeconds), kSlowBuild);
  if (patch->binding_->startLive(script.path, script.args, request, &patch->mixRate_, error) !=
      LuaBinding::Status::Ok) {
    // Where the build was when its time ran out (the script may have caught that error first).
    if (interrupt.fired() == ScriptInterrupt::Cause::Deadline) *error = interrupt.firstError();
    return nullptr;
  }
  // Each pull sets its own deadline, so the build's must not run on into the time between.
  interrupt.clearDeadline();
  // A chunk holds at most one buffer of frames: what is left of one never needs more room.
  patch->pending_.assign(size_t(request.buffer.value_or(PlayRequest::kDefaultBuffer)) * kChannels, 0.0f);
  return patch;
}

bool LuaLivePatch::pull(float* into, size_t frames, std::string* error) {
  while (frames > 0) {
    if (pendingAt_ < pendingFrames_) {
      const size_t n = std::min(frames, pendingFrames_ - pendingAt_);
      std::memcpy(into, pending_.data() + pendingAt_ * kChannels, n * kChannels * sizeof(float));
      into += n * kChannels;
      frames -= n;
      pendingAt_ += n;
      continue;
    }
    // Tested after the leftovers, so frames already rendered are played before any silence.
    if (ended_) {
      std::memset(into, 0, frames * kChannels * sizeof(float));
      return true;
    }
    LiveChunk chunk;
    ScriptInterrupt& interrupt = binding_->interrupt();
    interrupt.setDeadline(Clock::now() + std::chrono::seconds(kStallSeconds), kSlowBuffer);
    const bool stepped = binding_->stepLive(&chunk, error) == LuaBinding::Status::Ok;
    interrupt.clearDeadline();
    if (!stepped && interrupt.fired() == ScriptInterrupt::Cause::Deadline) *error = interrupt.firstError();
    if (stepped && chunk.count * kChannels > pending_.size())
      *error = "plexa play: the render handed over more than one buffer at once";
    // Must precede the copies below: pending_ never grows, so a larger chunk could overrun it.
    if (!stepped || chunk.count * kChannels > pending_.size()) {
      ended_ = true;
      // into has moved past the frames already delivered; only the remainder is silenced.
      std::memset(into, 0, frames * kChannels * sizeof(float));
      return false;
    }
    // A chunk without frames is the render's end, no failure: the next turn fills in silence and
    // returns true.
    if (chunk.frames == nullptr) {
      ended_ = true;
      continue;
    }
    const size_t n = std::min(frames, chunk.count);
    std::memcpy(into, chunk.frames, n * kChannels * sizeof(float));
    into += n * kChannels;
    frames -= n;
    // The rest waits for the next pull (the chunk itself is reused by the render).
    pendingFrames_ = chunk.count - n;
    pendingAt_ = 0;
    // With a chunk of 256 and 100 frames wanted, 156 stay here; a next pull of 256 takes those,
    // then steps for 100 more.
    std::memcpy(pending_.data(), chunk.frames + n * kChannels, pendingFrames_ * kChannels * sizeof(float));
  }
  return true;
}

}  // namespace plexa::lua
