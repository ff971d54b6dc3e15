#include "filters/FltMoog1Kernel.h"

#include "dsp/Numeric.h"
#include "dsp/SyFltJitter.h"

namespace {

// The tuning constants are 32-bit values.
constexpr double kFreqJitter = double(0.2f);
constexpr double kQJitter = double(0.01f);
constexpr double kTuneA = double(1.8f);
constexpr double kTuneB = double(0.8f);
constexpr double kTuneC = double(1.386249f);
// Below this cutoff the gain compensation sets in.
constexpr double kCompensationCutoff = 0.4;
constexpr double kCompensationGain = double(1.13f);
constexpr double kCompensationShape = double(3.02f);
// A last stage beyond this has left the soft clip for good: the loop is running away.
constexpr float kRunaway = 10.0f;

}  // namespace

void FltMoog1Kernel::reset() {
  p = 0.0f;
  k = 0.0f;
  r = 0.0f;
  ladder[0] = Ladder{};
  ladder[1] = Ladder{};
}

inline double FltMoog1Kernel::jitterCoefficients() {
  // Two draws per sample, frequency first.
  const float u = syFltJitter();
  const float f = kroClamp(float(double(freq) * (1.0 + kFreqJitter * double(u))), kSyFltMinFreq,
                           1.0f);
  const float u2 = syFltJitter();
  const float qj = kroClamp(float(double(q) + kQJitter * double(u2)), 0.0f, 1.0f);

  p = float(double(f) * (kTuneA - kTuneB * double(f)));
  k = float(2.0 * double(p) - 1.0);
  const float t1 = float((1.0 - double(p)) * kTuneC);
  const float t2 = float(double(t1) * double(t1) + 12.0);
  r = float(double(qj) * (double(t2) + 6.0 * double(t1)) / (double(t2) - 6.0 * double(t1)));

  if (double(f) > kCompensationCutoff) return 1.0;
  const float a = float(double(f) / kCompensationCutoff);
  const float h = float((1.0 - double(a)) * double(qj));
  const double hd = h;
  return 1.0 + kCompensationGain * double(float((kCompensationShape - 2.0 * hd) * (hd * hd)));
}

void FltMoog1Kernel::processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
                             OutputScale scale) {
  const uint32_t nc = channels < 2 ? channels : 2;
  for (uint32_t f = 0; f < numFrames; ++f, in += channels, out += channels) {
    const double gain = jitterCoefficients();
    const double P = p, K = k, Rf = r;
    for (uint32_t ch = 0; ch < nc; ++ch) {
      Ladder& s = ladder[ch];
      const float l = kroDenormalGuard(in[ch]);
      s.x = kroDenormalGuard(double(l) - Rf * double(s.y4));
      s.y1 = float(double(s.oldx) * P + double(s.x) * P - K * double(s.y1));
      s.y2 = float(double(s.oldy1) * P + double(s.y1) * P - K * double(s.y2));
      s.y3 = float(double(s.oldy2) * P + double(s.y2) * P - K * double(s.y3));
      const double v = double(s.oldy3) * P + double(s.y3) * P - K * double(s.y4);
      s.y1 = kroDenormalGuard(s.y1);
      s.y2 = kroDenormalGuard(s.y2);
      s.y3 = kroDenormalGuard(s.y3);
      const double z = kroDenormalGuard(v);
      s.y4new = float(z - (z * z) * z / 6.0);
      // The cubic clips softly only up to |z| = sqrt 2; far beyond it turns over and, fed back,
      // grows without bound (high cutoff and resonance with a full-scale signal get there). A
      // last stage beyond any bounded value restarts this channel's ladder from silence.
      if (!(s.y4new >= -kRunaway && s.y4new <= kRunaway)) s = Ladder{};

      double w = gain * double(s.y4new);
      if (type == kHighPass) w = double(l) - w;
      if (type == kMix) w = w - (double(l) - w);
      out[ch] = scale(double(kroDenormalGuard(w)));

      // The step's values become the next step's previous ones.
      s.oldx = s.x;
      s.oldy1 = s.y1;
      s.oldy2 = s.y2;
      s.oldy3 = s.y3;
      s.y4 = s.y4new;
    }
  }
}
