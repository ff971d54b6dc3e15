/*
 * Plays borrowed stereo frames, one interpolated frame per call. The trigger's edge is found
 * first, then the range is recomputed, so moved start or end fractions act at once. The position
 * advances only after the output is computed.
 */
#include "sources/SamplerKernel.h"

#include <cmath>

#include "dsp/Numeric.h"

void SamplerKernel::setSamples(const float* s, uint32_t n) {
  samples = n > 0 ? s : nullptr;
  frames = samples != nullptr ? n : 0;
  playing = false;
  position = 0.0;
}

uint32_t SamplerKernel::frameAt(float fraction) const {
  const uint32_t f = kroTruncateUnsigned(double(fraction) * double(frames));
  return f < frames ? f : frames;
}

SamplerKernel::Frame SamplerKernel::process(float trigger, uint32_t steps) {
  // A value above 0.5 is high, below 0.5 low; exactly 0.5, and a NaN, keep the state.
  bool edge = false;
  if (!triggerHigh && trigger > 0.5f) triggerHigh = edge = true;
  else if (triggerHigh && trigger < 0.5f) triggerHigh = false;

  const uint32_t s = frameAt(start);
  const uint32_t e = frameAt(end);
  if (edge && samples != nullptr) {
    playing = true;
    position = double(s);
  }
  // Past this test the position is below e, itself at most frames, so index i stays inside the
  // array. An end moved behind the position stops even a loop.
  if (playing && (e <= s || position >= double(e) || position < 0.0)) playing = false;
  if (!playing) return Frame{0.0f, 0.0f, 0.0f};

  const uint32_t i = uint32_t(position);
  const double t = position - double(i);
  uint32_t j = i + 1;
  if (j >= e && loop) j = s;
  if (j >= frames) j = frames - 1;
  const double l0 = samples[2 * size_t(i)], r0 = samples[2 * size_t(i) + 1];
  const double l1 = samples[2 * size_t(j)], r1 = samples[2 * size_t(j) + 1];
  const Frame y{float(l0 + (l1 - l0) * t), float(r0 + (r1 - r0) * t), float(position / double(frames))};

  position += double(speed) * double(steps);
  if (position >= double(e)) {
    if (loop) {
      const double length = double(e) - double(s);
      position -= length;
      // Steps longer than the loop need the remainder: with s = 10, e = 14, position 29 becomes
      // 25, then 10 + fmod(15, 4) = 13.
      if (position >= double(e)) position = double(s) + std::fmod(position - double(s), length);
    } else {
      playing = false;
    }
  }
  return y;
}
