#include "effects/DlySimpleKernel.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "dsp/Numeric.h"
#include "dsp/PlainEvaluation.h"

DlySimpleKernel::DlySimpleKernel()
    : memory(static_cast<float*>(std::calloc(size_t(kChannels) * kBlockSize, sizeof(float)))) {}

DlySimpleKernel::~DlySimpleKernel() { std::free(memory); }

void DlySimpleKernel::clear() {
  if (memory != nullptr)
    for (uint32_t k = 0; k < kChannels * kBlockSize; ++k) memory[k] = 0.0f;
  position = 0.0f;
  dampCounter = 0;
}

void DlySimpleKernel::processBlock(const float* in, float* out, uint32_t numFrames,
                                   uint32_t channels, OutputScale scale, uint32_t steps) {
  process(in, out, numFrames, channels, scale, steps);
}

void DlySimpleKernel::processFrame(const float* in, float* out, uint32_t channels,
                                   OutputScale scale, uint32_t steps) {
  process(in, out, 1, channels, scale, steps);
}

// The body of both: inline, so that a single frame is compiled as one, without the block's loop.
[[gnu::always_inline]] inline void DlySimpleKernel::process(const float* in, float* out,
                                                            uint32_t numFrames, uint32_t channels,
                                                            OutputScale scale, uint32_t steps) {
  if (memory == nullptr) return;
  const uint32_t numChannels = channels < kChannels ? channels : kChannels;

  // Length and taps; the read cell is within the first L cells.
  const bool frozen = freeze >= 0.5f;
  float ms = millisec;
  if (sync >= 0.5f) ms = float(double(ms) * double(tickDuration));
  const int32_t L = lengthFor(ms, steps);
  const float Lf = float(L);
  const int32_t sh = kroClamp(kroTruncate(double(timeshift) * double(Lf)), 0, L);
  const double a = kroClamp(amount, 0.0f, 1.0f);
  const double fb = kroClamp(feedback, 0.0f, 1.0f);
  const float inc = incrementFor(speed);

  for (uint32_t f = 0; f < numFrames; ++f, in += channels, out += channels) {
    const int32_t idx = kroTruncate(double(position));
    int32_t r = sh - L + idx + 1;
    if (r < 0) r += L;
    if (r > L - 1) r = L - 1;

    // Mix.
    for (uint32_t i = 0; i < numChannels; ++i) {
      float* B = block(i);
      const float o = frozen ? 0.0f : in[i];
      const float y = float(a * double(B[r]) + (1.0 - a) * double(o));
      B[kInputCell] = o;
      B[kOutputCell] = y;
      out[i] = scale(y);
    }

    // Smoothing, once per kDampPeriod steps counted. The sum is formed in 64 bits, so that a huge
    // step count cannot overflow the counter; what stays behind is below kDampPeriod.
    int64_t counter = int64_t(dampCounter) + int64_t(steps);
    if (dampen > 0.0f) {
      const float d = dampen > 1.0f ? 1.0f : dampen;
      for (; counter >= kDampPeriod; counter -= kDampPeriod) smooth(d, L, numChannels);
    } else {
      counter %= kDampPeriod;  // no pass runs, the counter still counts down
    }
    dampCounter = int32_t(counter);

    // Write: the feedback of the mixed output plus the input. A value that is no longer finite
    // (an infinite or NaN input) is stored as 0, so that it cannot keep the ring NaN for ever:
    // with NaN in a cell even a feedback of 0 would copy it on (0 x NaN is NaN).
    if (!frozen) {
      for (uint32_t i = 0; i < numChannels; ++i) {
        float* B = block(i);
        const float v = float(fb * double(B[kOutputCell]) + double(B[kInputCell]));
        B[idx] = std::isfinite(v) ? v : 0.0f;
      }
    }

    // Backward movement wraps round the ring from its start to its end, so the position stays
    // in [0, Lf).
    position = float(double(position) + double(inc));
    if (position >= Lf) position = 0.0f;
    if (position < 0.0f) {
      position = float(std::fmod(double(position), double(Lf)) + double(Lf));
      if (position >= Lf) position = 0.0f;
    }
  }
}

namespace {

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

// The length is kept within the ring whatever millisec, the mix rate or the step count give.
int32_t DlySimpleKernel::lengthFor(float ms, uint32_t steps) {
  // The plain evaluation keeps nothing: computed again at every step.
  if (syPlainEvaluation() || !lengthKnown || !sameBits(ms, lengthMs) || !sameBits(mixRate, lengthRate) ||
      steps != lengthSteps) {
    lengthKnown = true;
    lengthMs = ms;
    lengthRate = mixRate;
    lengthSteps = steps;
    length = kroClamp(kroTruncate(double(mixRate) * double(ms) / (double(steps) * 1000.0)), 1,
                      int32_t(kRingSize));
  }
  return length;
}

// Advance by 1/speed cells, at most kMaxIncrement either way. A NaN speed holds the position like
// 0 does.
float DlySimpleKernel::incrementFor(float s) {
  if (syPlainEvaluation() || !incrementKnown || !sameBits(s, incrementSpeed)) {
    incrementKnown = true;
    incrementSpeed = s;
    float inc = 0.0f;
    if (s != 0.0f && !std::isnan(s)) inc = float(1.0 / double(s));
    if (inc > kMaxIncrement) inc = kMaxIncrement;
    if (inc < -kMaxIncrement) inc = -kMaxIncrement;
    increment = inc;
  }
  return increment;
}

// One pass of the two-tap average over ring cells 0 ... L - 1 of each channel: every cell takes
// d of its predecessor's value before the pass, the first cell the last one's.
void DlySimpleKernel::smooth(float d, int32_t L, uint32_t numChannels) {
  const double dd = d;
  for (uint32_t i = 0; i < numChannels; ++i) {
    float* B = block(i);
    float prev = B[L - 1];
    for (int32_t j = 0; j < L; ++j) {
      const float v = B[j];
      B[j] = kroDenormalGuard(float(double(v) - dd * (double(v) - double(prev))));
      prev = v;
    }
  }
}
