// The sine's kernel against the loops it had before its sines came from FloatSine, written out
// here with the correctly rounded sin (ExactMath): every value its free-running blocks and its single steps produce, for a
// minute of audio at a few pitches, must be the same bits, and so must the phase it carries.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/ExactMath.h"
#include "sources/OscSinePureKernel.h"

namespace {

uint32_t bitsOrNaN(float f) { return std::isnan(f) ? 0x7fc00000u : std::bit_cast<uint32_t>(f); }

struct Setting {
  const char* name;
  float hz, rate, volume, offset;
  OutputScale scale;
  uint32_t block;
  double seconds;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const Setting kSettings[] = {
    {"the benchmark's 440 Hz", 440.0f, 48000.0f, 0.5f, 0.0f, {}, 4096, 60.0},
    {"a quarter turn a frame", 2000.0f, 8000.0f, 1.0f, 0.0f, {}, 4096, 60.0},
    {"5 Hz with an offset and a level", 5.0f, 48000.0f, -1.0f, 0.3f, {0.9, 0.01}, 1000, 60.0},
    {"odd blocks", 1234.5f, 44100.0f, 0.75f, 1.0f, {}, 257, 20.0},
    {"running backwards", -440.0f, 48000.0f, 0.5f, 0.0f, {}, 64, 10.0},
    {"an offset beyond the fast range", 440.0f, 48000.0f, 0.5f, 40000.0f, {}, 4096, 1.0},
    {"a silent volume", 440.0f, 48000.0f, -0.0f, 0.0f, {}, 4096, 1.0},
    {"a NaN volume", 440.0f, 48000.0f, kNaN, 0.0f, {}, 4096, 1.0},
};

OscSinePureKernel kernelFor(const Setting& s) {
  OscSinePureKernel k;
  k.reset();
  k.setVolume(s.volume);
  k.setPhaseOffset(s.offset);
  k.setFrequency(s.hz, s.rate);
  return k;
}

TEST(SineKernelLibmTest, FreeRunningBlocksGiveTheBitsOfLibmsSine) {
  for (const Setting& s : kSettings) {
    OscSinePureKernel kernel = kernelFor(s);
    // The loop as it was: the sum runs through the block and the phase wraps once at its end.
    const double v = double(s.volume), d = double(s.offset);
    const double inc = OscSinePureKernel::stepIncrement(kernel.controls.increment);
    double phase = 0.0;
    std::vector<float> got(s.block);
    const uint64_t blocks = uint64_t(s.seconds * double(s.rate) / double(s.block));
    for (uint64_t b = 0; b < blocks; ++b) {
      kernel.processFreeRunning(got.data(), s.scale, s.block);
      double x = d + phase;
      for (uint32_t k = 0; k < s.block; ++k) {
        const float want = s.scale(float(ExactMath::sin(x) * v));
        ASSERT_EQ(bitsOrNaN(got[k]), bitsOrNaN(want)) << s.name << ", block " << b << " frame " << k;
        x += inc;
      }
      phase = x - d;
      OscKernel::wrapState(phase, OscSinePureKernel::kPeriod);
      ASSERT_EQ(std::bit_cast<uint64_t>(kernel.phase), std::bit_cast<uint64_t>(phase)) << s.name;
    }
  }
}

TEST(SineKernelLibmTest, SingleStepsGiveTheBitsOfLibmsSine) {
  for (const Setting& s : kSettings) {
    OscSinePureKernel kernel = kernelFor(s);
    const double inc = OscSinePureKernel::stepIncrement(kernel.controls.increment);
    double phase = 0.0;
    const uint64_t frames = uint64_t(std::fmin(s.seconds, 5.0) * double(s.rate));
    for (uint64_t k = 0; k < frames; ++k) {
      bool wrapped;
      const float got = float(kernel.process(false, 1, wrapped));
      const float want = float(ExactMath::sin(phase + double(s.offset)) * double(s.volume));
      ASSERT_EQ(bitsOrNaN(got), bitsOrNaN(want)) << s.name << ", frame " << k;
      OscKernel::advance(phase, inc, 1, OscSinePureKernel::kPeriod);
    }
  }
}

}  // namespace
