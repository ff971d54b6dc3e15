/*
 * Moves each channel's output towards its input by a bounded step or by a fraction of the distance
 * left. The setters turn the rate and times into the per-period moves `up` and `down`; the
 * one-frame process() picks one by direction, and the block process() calls it for each frame, so
 * both carry on the same channel state.
 */
#include "control/SlewKernel.h"

#include <cmath>

namespace {

constexpr double kArrived = 1e-30;

float milliseconds(float ms) { return ms > 0.0f ? (ms < SlewKernel::kMaxMs ? ms : SlewKernel::kMaxMs) : 0.0f; }

}  // namespace

void SlewKernel::setRate(float r) {
  const float v = r > 0.0f && r <= 1e9f ? r : 8000.0f;
  if (v == rate) return;
  rate = v;
  update();
}

void SlewKernel::setRise(float ms) {
  const float v = milliseconds(ms);
  if (v == rise) return;
  rise = v;
  update();
}

void SlewKernel::setFall(float ms) {
  const float v = milliseconds(ms);
  if (v == fall) return;
  fall = v;
  update();
}

void SlewKernel::setExponential(float e) {
  const bool v = e > 0.5f;
  if (v == exponential) return;
  exponential = v;
  update();
}

void SlewKernel::update() {
  up = move(rise, 1.0);
  down = move(fall, 1.0);
}

// At 48000 Hz, 10 ms is 480 frames: one period moves by 1/480 when linear, by 1 - e^(-1/480) when
// exponential. A real move is never negative, so -1 can stand for "at once", and a time of 0 never
// reaches the division.
double SlewKernel::move(float ms, double steps) const {
  if (ms == 0.0f) return -1.0;
  const double frames = double(ms) * 0.001 * double(rate);
  return exponential ? 1.0 - std::exp(-steps / frames) : steps / frames;
}

void SlewKernel::reset() {
  for (uint32_t ch = 0; ch < kMaxChannels; ++ch) {
    y[ch] = 0.0;
    started[ch] = false;
  }
}

float SlewKernel::process(uint32_t ch, float x, uint32_t steps) {
  double& s = y[ch];
  if (!std::isfinite(x)) return float(s);
  const double target = x;
  if (!started[ch]) {
    started[ch] = true;
    s = target;
    return x;
  }
  const double d = target - s;
  const bool rising = d > 0.0;
  // Several periods need a fraction of their own: two moves of 0.5 cover 0.75 of the distance, not
  // 1.
  const double m = steps == 1 ? (rising ? up : down) : move(rising ? rise : fall, double(steps));
  if (m < 0.0) {
    s = target;
  } else if (exponential) {
    // Where the move no longer changes the double, or leaves it within kArrived, it has arrived.
    const double next = s + d * m;
    s = next == s || std::fabs(target - next) < kArrived ? target : next;
  } else if (rising) {
    // Taking the target once the step would reach it keeps the output from overshooting.
    s = d > m ? s + m : target;
  } else {
    s = -d > m ? s - m : target;
  }
  return float(s);
}

void SlewKernel::process(uint32_t ch, const float* in, uint32_t inStride, float* out, uint32_t outStride,
                         uint32_t numFrames, OutputScale scale) {
  for (uint32_t f = 0; f < numFrames; ++f)
    out[size_t(f) * outStride] = scale(process(ch, in[size_t(f) * inStride], 1));
}
