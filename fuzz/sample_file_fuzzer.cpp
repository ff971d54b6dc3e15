// A coverage-guided fuzzer of loading a sample file (plexa.loadsamples): reading the file through
// libsndfile as stereo frames, then converting it to another rate through libsamplerate, the two
// steps the host takes. The first byte of the input picks the rate to load at (the file's own or
// one of the common ones), the rest is the file. A file is refused with a message or read into
// frames that are what its reader promises; the conversion yields exactly the frames it announces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MemoryFile.h"
#include "audio/AudioFile.h"
#include "audio/Resample.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "plexa sample fuzzer: %s\n", what);
  std::abort();
}

// 0: the file's own rate. The odd ones make ratios that are not simple fractions.
constexpr double kRates[] = {0, 8000, 11025, 22050, 44100, 48000, 96000, 192000, 7919, 100000};
// Conversions to more frames than this are only slower, not other: left out, so that one input
// stays well under a second.
constexpr size_t kMaxConvertedFrames = size_t(1) << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  if (size == 0) return 0;
  const double target = kRates[data[0] % (sizeof kRates / sizeof kRates[0])];
  file.set(data + 1, size - 1);

  plexa::audio::Samples samples;
  std::string error;
  if (!plexa::audio::readSamples(file.path(), &samples, &error)) {
    if (error.empty()) finding("a file was refused without a message");
    return 0;
  }
  if (samples.stereo.size() != 2 * samples.frames) finding("the frames are not the stereo pairs announced");
  if (samples.frames > plexa::audio::kMaxSampleFrames) finding("more frames than a float array holds");
  if (samples.sampleRate <= 0) finding("a file read at a rate of no frames a second");

  if (target == 0 || target == double(samples.sampleRate)) return 0;
  const size_t expected = plexa::audio::convertedFrames(samples.frames, samples.sampleRate, target);
  if (expected > kMaxConvertedFrames) return 0;
  std::vector<float> converted;
  if (!plexa::audio::resampleStereo(samples.stereo, samples.sampleRate, target, &converted, &error)) {
    if (error.empty()) finding("a conversion failed without a message");
    return 0;
  }
  if (converted.size() != 2 * expected) finding("a conversion yielded other frames than it announced");
  return 0;
}
