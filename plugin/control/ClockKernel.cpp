/*
 * Turns run and reset inputs into three gates derived from one integer position within the beat.
 * The setters prepare the beat length and speed, so setRate or reset must come before the first
 * frame, which divides by the beat length. Each frame reads its gates before time moves on.
 */
#include "control/ClockKernel.h"

#include <cstddef>

namespace {

constexpr double kUnit = 0x1p23;
// Frames moved on at once: bpm x 2^23 x this stays below 2^53.
constexpr uint32_t kChunk = 1u << 20;

}  // namespace

// NaN fails the first comparison and gives 1; 2.5 rounds up to 3.
int32_t ClockKernel::whole(float v, int32_t most) {
  if (!(v > 1.0f)) return 1;
  if (v >= float(most)) return most;
  return int32_t(v + 0.5f);
}

void ClockKernel::setRate(float r) {
  const float v = r >= 1.0f && r <= 1048576.0f ? r : 8000.0f;
  // A zero beatLength marks a kernel not set up yet, so the first call computes it even at the
  // default rate.
  if (v == rate && beatLength != 0) return;
  const uint64_t l = uint64_t(60.0 * double(v) * kUnit);
  if (beatLength != 0) {
    const uint64_t p = uint64_t(double(position) / double(beatLength) * double(l));
    position = p < l ? p : 0;
  }
  rate = v;
  beatLength = l;
}

void ClockKernel::setBpm(float b) {
  bpm = b == b ? (b > kMinBpm ? (b < kMaxBpm ? b : kMaxBpm) : kMinBpm) : 120.0f;
  speed = uint64_t(double(bpm) * kUnit);
}

void ClockKernel::reset() {
  if (beatLength == 0) setRate(rate);
  if (speed == 0) setBpm(bpm);
  position = 0;
  beats = 0;
  running = false;
  resetHigh = false;
}

ClockKernel::Frame ClockKernel::process(float run, float resetIn, uint32_t steps) {
  if (run > 0.5f) running = true;
  else if (run < 0.5f) running = false;
  if (!resetHigh && resetIn > 0.5f) {
    resetHigh = true;
    position = 0;
    beats = 0;
  } else if (resetHigh && resetIn < 0.5f) {
    resetHigh = false;
  }
  // Tested after the reset, so a stopped clock still goes back to beat 0.
  if (!running) return Frame{0.0f, 0.0f, 0.0f};

  const uint64_t L = beatLength;
  const uint64_t u = position;
  const bool beatHigh = 2 * u < L;
  // The multiplied pulse: its index in the beat, and where u stands in its slot, times mul.
  const uint64_t m = uint64_t(mul);
  const uint64_t j = u * m / L;
  const uint64_t r = u * m - j * L;
  bool mulHigh = 2 * r < L;
  // Parity counts pulses since the reset, not within the beat: with mul 3, beat 1 opens with pulse
  // 3, which is late.
  if (swing > 0.0f && ((uint64_t(beats) * m + j) & 1) != 0) {
    const uint64_t late = uint64_t(double(swing) * double(L));
    // late is at most L / 2, so the delayed gate keeps its half-slot width and still ends inside
    // its slot.
    mulHigh = r >= late && 2 * (r - late) < L;
  }
  const uint64_t d = uint64_t(div);
  const bool divHigh = 2 * ((beats % d) * L + u) < d * L;

  // Time moves on.
  for (uint32_t left = steps; left > 0;) {
    const uint32_t n = left < kChunk ? left : kChunk;
    const uint64_t p = position + speed * n;
    beats += p / L;
    position = p % L;
    left -= n;
  }
  return Frame{beatHigh ? 1.0f : 0.0f, mulHigh ? 1.0f : 0.0f, divHigh ? 1.0f : 0.0f};
}

void ClockKernel::process(const float* run, uint32_t runStride, const float* resetIn, uint32_t resetStride,
                          float* beatOut, float* mulOut, float* divOut, uint32_t numFrames, OutputScale beatScale,
                          OutputScale mulScale, OutputScale divScale) {
  for (uint32_t f = 0; f < numFrames; ++f) {
    const Frame y = process(run[size_t(f) * runStride], resetIn[size_t(f) * resetStride], 1);
    beatOut[f] = beatScale(y.beat);
    mulOut[f] = mulScale(y.mul);
    divOut[f] = divScale(y.div);
  }
}
