#include "lua/LuaLiveReload.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "live/LiveOutput.h"
#include "live/SaveWatch.h"
#include "lua/ScriptInterrupt.h"

namespace plexa::lua {

namespace {

constexpr size_t kChannels = 2;
constexpr double kDefaultFadeMs = 50;

}  // namespace

// Blends count frames linearly, starting fadeAt frames into a fade of the given length, which must
// not be zero. Weights are taken at the middle of each frame: a fade of 4 frames gives the new
// signal 0.125, 0.375, 0.625 and 0.875. Each sample is read before it is written, so into may be
// the same buffer as from.
void LuaLiveReload::crossfade(const float* from, const float* to, float* into, size_t count, size_t fadeAt,
                              size_t frames) {
  for (size_t k = 0; k < count; ++k, ++fadeAt) {
    const double w = (double(fadeAt) + 0.5) / double(frames);
    for (size_t c = 0; c < kChannels; ++c) {
      const size_t i = k * kChannels + c;
      into[i] = float(double(from[i]) * (1.0 - w) + double(to[i]) * w);
    }
  }
}

LuaLiveReload::LuaLiveReload(runtime::ReferenceHost& host, LuaBinding::Options options,
                             std::function<void()> reportObjects)
    : host_(host), options_(std::move(options)), reportObjects_(std::move(reportObjects)) {}

// Adds the prefix and the newline itself, so a format that spans two lines carries its own prefix
// on the second.
void LuaLiveReload::message(const char* format, ...) {
  if (options_.beforeMessage) options_.beforeMessage();
  std::fputs("plexa: ", stderr);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The new version of the script, or null (said why) when it cannot replace the one playing.
std::unique_ptr<LuaLivePatch> LuaLiveReload::rebuild(const LuaLivePatch::Script& script,
                                                     const PlayRequest& request) {
  std::string error;
  // Built on the render thread while the play goes silent: one that takes too long is stopped.
  std::unique_ptr<LuaLivePatch> patch = LuaLivePatch::start(host_, options_, script, request, true, &error);
  if (patch == nullptr && ScriptInterrupt::stopRequested()) return nullptr;  // Ctrl-C: no failure
  if (patch != nullptr && patch->mixRate() != mix_) {
    // The device stays open at the first version's rate for the whole play.
    char text[256];
    std::snprintf(text, sizeof text, "the new version renders at %g Hz, but the device plays at %g Hz: keep "
                  "plexa.mixrate(%g)", patch->mixRate(), mix_, mix_);
    error = script.path + ": " + text;
    patch.reset();
  }
  if (patch == nullptr) message("%s\nplexa: %s is not replaced: the patch that was playing plays on", error.c_str(),
                                script.path.c_str());
  return patch;
}

LuaBinding::Status LuaLiveReload::play(const LuaLivePatch::Script& script, const PlayRequest& request,
                                       std::string* error) {
  // Watching starts before the first build, so a save while it runs is not missed.
  live::SaveWatch watch(script.path);
  // The first version may take its time: nothing plays yet (and Ctrl-C stops it).
  current_ = LuaLivePatch::start(host_, options_, script, request, false, error);
  if (current_ == nullptr && ScriptInterrupt::stopRequested()) {
    error->clear();
    return LuaBinding::Status::Ok;
  }
  if (current_ == nullptr) return LuaBinding::Status::ScriptError;
  mix_ = current_->mixRate();

  live::LiveOutput output;
  live::LiveOutput::Settings settings;
  settings.device = request.device;
  settings.buffer = unsigned(request.buffer.value_or(PlayRequest::kDefaultBuffer));
  settings.rate = unsigned(std::lround(mix_));
  settings.latency = unsigned(request.latency.value_or(PlayRequest::kDefaultLatency));
  if (!output.open(settings, error)) return LuaBinding::Status::ScriptError;

  const double fadeMs = request.fade.value_or(kDefaultFadeMs);
  fadeFrames_ = size_t(std::llround(fadeMs * mix_ / 1000));
  const uint64_t total = request.seconds ? uint64_t(std::llround(*request.seconds * mix_)) : UINT64_MAX;
  message("watching %s: a save rebuilds the patch and crossfades to it over %g ms (%zu frames)%s",
          script.path.c_str(), fadeMs, fadeFrames_, request.seconds ? "" : "; Ctrl-C stops");

  // The patches render in chunks of the requested buffer; the device may play another size.
  const size_t buffer = settings.buffer;
  mixed_.assign(buffer * kChannels, 0.0f);
  incoming_.assign(buffer * kChannels, 0.0f);
  reportDue_ = true;
  while (played_ < total && !live::LiveOutput::stopRequested()) {
    // A save during a crossfade waits until it is over: never more than two patches at once.
    if (next_ == nullptr) takeChange(watch.poll(live::SaveWatch::Clock::now()), script, request);
    const size_t n = size_t(std::min<uint64_t>(buffer, total - played_));
    renderBuffer(n, script);
    if (reportDue_ && reportObjects_) reportObjects_();
    reportDue_ = false;
    if (!output.write(mixed_.data(), n)) break;
    played_ += n;
  }
  output.finish();
  next_.reset();
  current_.reset();
  if (options_.beforeMessage) options_.beforeMessage();
  std::fputs(output.summary().c_str(), stderr);
  std::fflush(stderr);
  return LuaBinding::Status::Ok;
}

void LuaLiveReload::takeChange(live::SaveWatch::Change change, const LuaLivePatch::Script& script,
                               const PlayRequest& request) {
  const char* path = script.path.c_str();
  const auto frame = static_cast<unsigned long long>(played_);
  if (change == live::SaveWatch::Change::Vanished)
    message("%s is gone: the patch plays on until a new version is saved there", path);
  // After the message above, a vanished file also leaves here, with the playing patch untouched.
  if (change != live::SaveWatch::Change::Saved) return;
  next_ = rebuild(script, request);
  fadeAt_ = 0;
  if (next_ == nullptr) return;
  if (fadeFrames_ > 0) {
    message("%s rebuilt: crossfading to it from frame %llu over %zu frames", path, frame, fadeFrames_);
    return;
  }
  message("%s rebuilt: switching to it at frame %llu", path, frame);
  // The old patch is deleted by this move and next_ is null again, so renderBuffer does no
  // blending.
  current_ = std::move(next_);
  reportDue_ = true;
}

// The next n frames into mixed_: the patch playing, crossfaded into the new one while a fade runs.
void LuaLiveReload::renderBuffer(size_t n, const LuaLivePatch::Script& script) {
  std::string failure;
  const bool pulled = current_->pull(mixed_.data(), n, &failure);
  // Ctrl-C stops the patch's Lua wherever it is: that is the end of the play, no failure of the patch.
  if (!pulled && !ScriptInterrupt::stopRequested())
    message("%s\nplexa: the patch stopped with that error: silence until the next save", failure.c_str());
  else if (current_->ended() && !saidEnded_)
    message("%s has played to its end: silence until the next save", script.path.c_str());
  saidEnded_ = current_->ended();
  if (next_ == nullptr) return;

  failure.clear();
  if (!next_->pull(incoming_.data(), n, &failure)) {
    if (!ScriptInterrupt::stopRequested())
      message("%s\nplexa: %s is not replaced: the patch that was playing plays on", failure.c_str(),
              script.path.c_str());
    next_.reset();
    return;
  }
  const size_t fading = std::min(n, fadeFrames_ - fadeAt_);
  crossfade(mixed_.data(), incoming_.data(), mixed_.data(), fading, fadeAt_, fadeFrames_);
  std::memcpy(mixed_.data() + fading * kChannels, incoming_.data() + fading * kChannels,
              (n - fading) * kChannels * sizeof(float));
  fadeAt_ += fading;
  if (fadeAt_ == fadeFrames_) {
    current_ = std::move(next_);  // the old patch and every object of its script are deleted here
    reportDue_ = true;
  }
}

}  // namespace plexa::lua
