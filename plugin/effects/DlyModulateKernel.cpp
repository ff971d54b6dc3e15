#include "effects/DlyModulateKernel.h"

#include <cmath>
#include <cstdlib>

#include "dsp/FloatSine.h"
#include "dsp/Numeric.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// 2 pi as a 32-bit float: the bound the phase is kept below.
constexpr double kTwoPiFloat = 6.2831854820251465;

// A whole number of cells (as a double) reduced into the ring by whole multiples of its size.
int32_t ringCell(double cell) {
  double c = std::fmod(cell, double(DlyModulateKernel::kRingSize));
  if (c < 0.0) c += double(DlyModulateKernel::kRingSize);
  return kroTruncate(c);
}

}  // namespace

DlyModulateKernel::DlyModulateKernel()
    : memory(static_cast<float*>(std::calloc(size_t(kChannels) * kRingSize, sizeof(float)))) {}

DlyModulateKernel::~DlyModulateKernel() { std::free(memory); }

void DlyModulateKernel::clear() {
  if (memory != nullptr)
    for (uint32_t k = 0; k < kChannels * uint32_t(kRingSize); ++k) memory[k] = 0.0f;
  lfoPhase = 0.0f;
  writeIndex = 0;
}

void DlyModulateKernel::processBlock(const float* in, float* out, uint32_t numFrames,
                                uint32_t channels, OutputScale scale, uint32_t steps) {
  if (memory == nullptr) return;
  const uint32_t numChannels = channels < kChannels ? channels : kChannels;

  // Length, kept within the ring whatever millisec, the mix rate or the step count give.
  const int32_t L = kroClamp(
      kroTruncate(double(millisec) * double(mixRate) / (double(steps) * 1000.0)), 1, kRingSize);

  const double a = kroClamp(amount, 0.0f, 1.0f);
  const double fb = kroClamp(feedback, 0.0f, 1.0f);
  const double ma = kroClamp(modAmount, 0.0f, 1.0f);
  const double da = kroClamp(dlyAmount, 0.0f, 1.0f);
  const double mf = kroClamp(modFbkAmount, 0.0f, 1.0f);
  const double oneMinusA = 1.0 - a;
  const double oneMinusMf = 1.0 - mf;

  // The LFO's move per step.
  double rate = speed;
  if (rate <= 0.0) rate = kMinRate;
  if (rate >= kMaxRate) rate = kMaxRate;
  const float inc = float(rate * kTwoPi * double(steps) / double(mixRate));

  for (uint32_t fr = 0; fr < numFrames; ++fr, in += channels, out += channels) {
    // Taps: the fixed one L cells behind the write cell, the modulated one L x depth x sin(phase)
    // cells nearer. The modulated tap's position truncates toward zero, so below cell 0 its
    // fraction is negative or zero and the tap extrapolates from m and m + 1. The whole part is
    // reduced into the ring in double, exactly, so that no far position saturates an integer and
    // leaves a fraction beyond one cell; a position that is no longer a number (infinite or NaN
    // depth) reads the fixed tap.
    const int32_t k0 = writeIndex - L;
    const float s = FloatSine::sin(double(lfoPhase), 1.0);  // float(ExactMath::sin(...)), cheaper
    const float sweep = float(double(s) * (double(depth) * double(L)));
    const float p = float(double(sweep) + double(k0));
    double whole = double(k0);
    float f = 0.0f;
    if (std::isfinite(p)) {
      whole = std::trunc(double(p));
      f = float(double(p) - whole);
    }
    const int32_t g0 = ringCell(double(k0));
    const int32_t m = ringCell(whole);
    const int32_t m1 = m + 1 < kRingSize ? m + 1 : 0;
    const double oneMinusF = 1.0 - double(f);

    for (uint32_t i = 0; i < numChannels; ++i) {
      float* D = block(i);
      const double x = in[i];
      const double g = D[g0];
      const float mod = float(double(f) * double(D[m1]) + oneMinusF * double(D[m]));
      const double dry = oneMinusA * x;
      const double wet = ma * double(mod) + da * g;
      const float H = float(a * wet + dry);
      out[i] = scale(H);
      const float P = float(dry + a * g);
      // A value that is no longer finite (an infinite or NaN input, or a loop gain above 1 run
      // past the float range) is stored as 0: NaN in a cell would otherwise stay for ever, since
      // even a feedback of 0 copies it on (0 x NaN is NaN).
      const float v = float(x + fb * oneMinusMf * double(P) + fb * mf * double(H));
      D[writeIndex] = std::isfinite(v) ? v : 0.0f;
    }

    writeIndex = writeIndex + 1 < kRingSize ? writeIndex + 1 : 0;

    lfoPhase = float(double(lfoPhase) + double(inc));
    if (lfoPhase >= kTwoPiFloat) lfoPhase = float(double(lfoPhase) - kTwoPiFloat);
    // An increment beyond 2 pi (a rate above the step rate) needs more than the one subtraction:
    // the rest of the whole turns go at once, exactly, so the phase stays below 2 pi. A phase
    // that is no longer a number (NaN speed or mix rate) restarts at 0, so the LFO recovers once
    // its inputs do.
    if (lfoPhase >= kTwoPiFloat) lfoPhase = float(std::fmod(double(lfoPhase), kTwoPiFloat));
    if (std::isnan(lfoPhase)) lfoPhase = 0.0f;
  }
}
