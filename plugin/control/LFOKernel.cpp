#include "control/LFOKernel.h"

#include "dsp/FloatSine.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kUnit = 0x1p33;  // the counter's steps per Hz-frame
// Clock periods and frame counts saturate here (some 260 days at 48 kHz), so that the synced
// phase's products stay far within 64 bits.
constexpr int64_t kMaxFrames = int64_t(1) << 40;
constexpr uint64_t kMaxSinceStart = uint64_t(1) << 62;
constexpr double kInvRandMax = 1.0 / 32767.0;

// Cycles per clock period as mul / div, by sync choice (the first, off, is not read).
struct Ratio {
  uint64_t mul, div;
};
constexpr Ratio kRatios[LFOKernel::kNumSyncs] = {{1, 1}, {1, 8}, {1, 4}, {1, 3}, {1, 2},
                                                 {1, 1}, {2, 1}, {3, 1}, {4, 1}};

// (a x n) modulo m for a < m <= 2^53, by doubling: no product beyond 2^54.
uint64_t mulMod(uint64_t a, uint64_t n, uint64_t m) {
  uint64_t r = 0;
  for (; n != 0; n >>= 1) {
    if (n & 1) r = (r + a) % m;
    a = (a + a) % m;
  }
  return r;
}

}  // namespace

int32_t LFOKernel::choice(float v, int32_t n) {
  if (!(v > 0.0f)) return 0;
  if (v >= float(n - 1)) return n - 1;
  return int32_t(v + 0.5f);
}

void LFOKernel::setRate(float mixRate) {
  const float r = mixRate >= 1.0f && mixRate <= 1048576.0f ? mixRate : 8000.0f;
  if (r == rate && den != 0) return;
  const uint64_t d = uint64_t(double(r) * kUnit);
  // The same phase at the new rate.
  if (den != 0) {
    const uint64_t c = uint64_t(double(count) / double(den) * double(d));
    count = c < d ? c : 0;
  }
  rate = r;
  den = d;
  setFrequency(frequency);
}

void LFOKernel::setFrequency(float hz) {
  if (den == 0) setRate(rate);
  const float half = rate * 0.5f;
  frequency = hz > 0.0f ? (hz < half ? hz : half) : 0.0f;
  step = uint64_t(double(frequency) * kUnit + 0.5);
}

void LFOKernel::reset() {
  if (den == 0) setRate(rate);
  count = 0;
  clockHigh = resetHigh = false;
  firstEdge = true;
  sinceClock = period = -1;
  edges = 0;
  sinceStart = 0;
  started = false;
  lastPhase = 0.0;
  held = 0.0f;
}

double LFOKernel::phase() const {
  if (!synced()) return double(count) / double(den);
  const Ratio q = kRatios[sync];
  const uint64_t p = uint64_t(period);
  const uint64_t cycle = q.div * p;
  const uint64_t n = (q.mul * ((uint64_t(edges) * p + sinceStart % cycle) % cycle)) % cycle;
  return double(n) / double(cycle);
}

float LFOKernel::wave(double p) const {
  switch (shape) {
    case kSine:
      return FloatSine::sin(kTwoPi * p, 1.0);
    case kTriangle:
      return float(p < 0.25 ? 4.0 * p : (p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0));
    case kSawUp:
      return float(2.0 * p - 1.0);
    case kSawDown:
      return float(1.0 - 2.0 * p);
    case kSquare:
      return p < double(width) ? 1.0f : -1.0f;
    default:
      return held;
  }
}

float LFOKernel::process(float clock, float resetIn, int32_t draw, uint32_t steps) {
  // Edges: above 0.5 is high, below 0.5 low; exactly 0.5, and a NaN, keep the state.
  bool resetEdge = false, clockEdge = false;
  if (!resetHigh && resetIn > 0.5f) resetHigh = resetEdge = true;
  else if (resetHigh && resetIn < 0.5f) resetHigh = false;
  if (!clockHigh && clock > 0.5f) clockHigh = clockEdge = true;
  else if (clockHigh && clock < 0.5f) clockHigh = false;

  if (resetEdge) {
    count = 0;
    firstEdge = true;
    edges = 0;
    sinceStart = 0;
    started = false;
  }
  if (clockEdge) {
    if (sinceClock > 0) period = sinceClock;
    sinceClock = 0;
    if (firstEdge) edges = 0;
    else edges = uint32_t((edges + 1) % kRatios[sync].div);
    firstEdge = false;
    sinceStart = 0;
  }

  double p = phase() + offset;
  if (p >= 1.0) p -= 1.0;
  // A cycle starts: the sample and hold takes this frame's draw, whatever the shape now.
  if (!started || p < lastPhase) held = float(double(draw) * 2.0 * kInvRandMax - 1.0);
  started = true;
  lastPhase = p;
  const float y = wave(p);

  // Time moves on by the frame's periods.
  count = (count + mulMod(step, steps, den)) % den;
  if (sinceClock >= 0) sinceClock = sinceClock + steps < kMaxFrames ? sinceClock + steps : kMaxFrames;
  sinceStart = sinceStart + steps < kMaxSinceStart ? sinceStart + steps : kMaxSinceStart;
  return unipolar ? float(0.5 * double(y) + 0.5) : y;
}

void LFOKernel::process(const float* clock, uint32_t clockStride, const float* resetIn, uint32_t resetStride,
                        const int32_t* draws, float* out, uint32_t numFrames, OutputScale scale) {
  for (uint32_t f = 0; f < numFrames; ++f)
    out[f] = scale(process(clock[size_t(f) * clockStride], resetIn[size_t(f) * resetStride], draws[f], 1));
}
