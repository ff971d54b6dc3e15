#include "filters/EQ3Kernel.h"

#include <cmath>

#include "dsp/ExactMath.h"

namespace {

constexpr double kPi = 3.141592653589793;
// 1 / 4294967295, added to the first pole of each cascade on every step to keep the filters away
// from denormal values.
constexpr double kTiny = 2.3283064370807974e-10;

// The one-pole coefficient of a corner frequency. Above half the mix rate the sine folds the
// corner back; above the mix rate it would turn negative and put the pole outside the unit
// circle, so that the equaliser grows without bound (a high corner of 12000 Hz at 8000 Hz). Its
// magnitude is the coefficient of the corner folded back once more, as below the mix rate.
double poleCoefficient(float freq, float mixRate) {
  return 2.0 * std::fabs(ExactMath::sin(double(freq) * kPi / double(mixRate)));
}

// Four one-pole lowpasses in a row; the first also takes the tiny term. Answers the last pole.
double cascade(double (&poles)[EQ3Kernel::kNumPoles], double x, double k) {
  poles[0] = ((x - poles[0]) * k + kTiny) + poles[0];
  for (uint32_t j = 1; j < EQ3Kernel::kNumPoles; ++j)
    poles[j] = (poles[j - 1] - poles[j]) * k + poles[j];
  return poles[EQ3Kernel::kNumPoles - 1];
}

}  // namespace

void EQ3Kernel::clear() {
  for (Channel& c : channels) c = Channel{};
}

void EQ3Kernel::clearInputHistory() {
  for (Channel& c : channels)
    for (double& h : c.inputHistory) h = 0.0;
}

void EQ3Kernel::processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
                        OutputScale scale) {
  const double lf = poleCoefficient(freqLo, mixRate);
  const double hf = poleCoefficient(freqHi, mixRate);
  const uint32_t nc = channels < 2 ? channels : 2;
  for (uint32_t f = 0; f < numFrames; ++f, in += channels, out += channels) {
    for (uint32_t ch = 0; ch < nc; ++ch) {
      Channel& c = this->channels[ch];
      const double x = in[ch];
      const double low = cascade(c.lowPoles, x, lf);
      const double highCut = cascade(c.highPoles, x, hf);
      const double delayed = c.inputHistory[2];
      const double high = delayed - highCut;
      const double mid = delayed - (high + low);
      out[ch] = scale(low * gainLo + mid * gainMid + high * gainHi);

      c.inputHistory[2] = c.inputHistory[1];
      c.inputHistory[1] = c.inputHistory[0];
      c.inputHistory[0] = x;
      // A NaN or infinity in a cascade (from the input or a NaN mix rate) would stay there for
      // good, since a reset keeps the poles: this sample carries it out, the cascades restart.
      if (!std::isfinite(low) || !std::isfinite(highCut)) {
        for (double& p : c.lowPoles) p = 0.0;
        for (double& p : c.highPoles) p = 0.0;
      }
    }
  }
}
