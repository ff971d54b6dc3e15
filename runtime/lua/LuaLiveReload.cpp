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

namespace plexa::lua {

namespace {

constexpr size_t kChannels = 2;
constexpr double kDefaultFadeMs = 50;

}  // namespace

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
std::unique_ptr<LuaLivePatch> LuaLiveReload::rebuild(const LuaLivePatch::Script& script, const PlayRequest& request,
                                                     double mix) {
  std::string error;
  std::unique_ptr<LuaLivePatch> patch = LuaLivePatch::start(host_, options_, script, request, &error);
  if (patch != nullptr && patch->mixRate() != mix) {
    char text[256];
    std::snprintf(text, sizeof text, "the new version renders at %g Hz, but the device plays at %g Hz: set "
                  "plexa.mixrate(%g) again", patch->mixRate(), mix, mix);
    error = text;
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
  std::unique_ptr<LuaLivePatch> current = LuaLivePatch::start(host_, options_, script, request, error);
  if (current == nullptr) return LuaBinding::Status::ScriptError;
  const double mix = current->mixRate();

  live::LiveOutput output;
  live::LiveOutput::Settings settings;
  settings.device = request.device;
  settings.buffer = unsigned(request.buffer.value_or(256));
  settings.rate = unsigned(std::lround(mix));
  settings.latency = unsigned(request.latency.value_or(4));
  if (!output.open(settings, error)) return LuaBinding::Status::ScriptError;

  const double fadeMs = request.fade.value_or(kDefaultFadeMs);
  const size_t fadeFrames = size_t(std::llround(fadeMs * mix / 1000));
  const uint64_t total = request.seconds ? uint64_t(std::llround(*request.seconds * mix)) : UINT64_MAX;
  message("watching %s: a save rebuilds the patch and crossfades to it over %g ms (%zu frames)%s",
          script.path.c_str(), fadeMs, fadeFrames, request.seconds ? "" : "; Ctrl-C stops");

  // The patches render in chunks of the requested buffer; the device may play another size.
  const size_t buffer = settings.buffer;
  std::vector<float> mixed(buffer * kChannels), incoming(buffer * kChannels);
  std::unique_ptr<LuaLivePatch> next;
  size_t fadeAt = 0;
  uint64_t played = 0;
  bool saidEnded = false;
  // The objects are counted once a patch has rendered, so that its render's chunk is among them.
  bool reportDue = true;
  std::string failure;
  while (played < total && !live::LiveOutput::stopRequested()) {
    const size_t n = size_t(std::min<uint64_t>(buffer, total - played));
    if (next == nullptr) {
      switch (watch.poll(live::SaveWatch::Clock::now())) {
        case live::SaveWatch::Change::Saved:
          next = rebuild(script, request, mix);
          fadeAt = 0;
          if (next != nullptr && fadeFrames > 0)
            message("%s rebuilt: crossfading to it from frame %llu over %zu frames", script.path.c_str(),
                    static_cast<unsigned long long>(played), fadeFrames);
          else if (next != nullptr)
            message("%s rebuilt: switching to it at frame %llu", script.path.c_str(),
                    static_cast<unsigned long long>(played));
          break;
        case live::SaveWatch::Change::Vanished:
          message("%s is gone: the patch plays on until a new version is saved there", script.path.c_str());
          break;
        case live::SaveWatch::Change::None: break;
      }
      if (next != nullptr && fadeFrames == 0) {
        current = std::move(next);
        reportDue = true;
      }
    }
    failure.clear();
    if (!current->pull(mixed.data(), n, &failure))
      message("%s\nplexa: the patch stopped with that error: silence until the next save", failure.c_str());
    else if (current->ended() && !saidEnded)
      message("%s has played to its end: silence until the next save", script.path.c_str());
    saidEnded = current->ended();
    if (next != nullptr) {
      failure.clear();
      if (!next->pull(incoming.data(), n, &failure)) {
        message("%s\nplexa: %s is not replaced: the patch that was playing plays on", failure.c_str(),
                script.path.c_str());
        next.reset();
      } else {
        const size_t fading = std::min(n, fadeFrames - fadeAt);
        crossfade(mixed.data(), incoming.data(), mixed.data(), fading, fadeAt, fadeFrames);
        std::memcpy(mixed.data() + fading * kChannels, incoming.data() + fading * kChannels,
                    (n - fading) * kChannels * sizeof(float));
        fadeAt += fading;
        if (fadeAt == fadeFrames) {
          current = std::move(next);  // the old patch and every object of its script are deleted here
          reportDue = true;
        }
      }
    }
    if (reportDue && reportObjects_) reportObjects_();
    reportDue = false;
    if (!output.write(mixed.data(), n)) break;
    played += n;
  }
  output.finish();
  next.reset();
  current.reset();
  if (options_.beforeMessage) options_.beforeMessage();
  std::fputs(output.summary().c_str(), stderr);
  std::fflush(stderr);
  return LuaBinding::Status::Ok;
}

}  // namespace plexa::lua
