#include "filters/SyModuleFltBiquadRBJ.h"

#include <cmath>

#include "dsp/Numeric.h"
#include "dsp/SyFltJitter.h"

namespace {

// name       mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"type", SYPORT_MODE_BE, 0.0f, 6.0f, 0.0f},
    {"dbgain", SYPORT_MODE_BE, 0.0f, 100.0f, 2.0f},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
};

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfLn2 = 0.34657359027997264;  // ln 2 / 2, of the bandwidth form of alpha
// The jitter depths and the narrowest bandwidth, as the 32-bit constants they are.
constexpr double kFreqJitter = double(0.15f);
constexpr double kQJitter = double(0.05f);
constexpr double kMinBandwidth = double(0.3f);
// Anything beyond this is a runaway: it leaves as silence and enters the history as 0.
constexpr float kRunaway = 10.0f;

}  // namespace

void SyModuleFltBiquadRBJ::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kType, "type"}, {kDbGain, "dbgain"},
                                     {kFreq, "freq"}, {kQ, "q"}}));
  declareInputs(kInputs);
  declareOutputs(kOutputs);
  history[0] = History{};
  history[1] = History{};
}

void SyModuleFltBiquadRBJ::reset() {
  SyModule::reset();
  history[0] = History{};
  history[1] = History{};
}

void SyModuleFltBiquadRBJ::computeCoefficients(int32_t type, double gain, float f, double bw) {
  const double R = mixRate;
  // The normalised frequency: 1 stands for a quarter of the mix rate.
  const float F = float(double(f) * 0.5 * 0.5 * R);
  const float A = float(std::pow(10.0, gain / 40.0));
  const float w0 = float(kTwoPi * double(F) / R);
  const float sn = float(std::sin(double(w0)));
  const float cs = float(std::cos(double(w0)));
  const float alpha = float(double(sn) * std::sinh(kHalfLn2 * bw * double(w0) / double(sn)));
  const float beta = float(std::sqrt(double(float(double(A) + double(A)))));

  // One row per type: b0, b1, b2, a0, a1, a2.
  struct Raw {
    double b0, b1, b2, a0, a1, a2;
  };
  const double a = A, s = sn, c = cs, al = alpha, be = beta;
  Raw k;
  switch (type) {
    case kLowPass:
      k = {(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kHighPass:
      k = {(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kBandPass:
      k = {al, 0.0, -al, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kNotch:
      k = {1.0, -2.0 * c, 1.0, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kPeaking:
      k = {1.0 + al * a, -2.0 * c, 1.0 - al * a, 1.0 + al / a, -2.0 * c, 1.0 - al / a};
      break;
    case kLowShelf:
      k = {a * ((a + 1.0) - (a - 1.0) * c + be * s), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
           a * ((a + 1.0) - (a - 1.0) * c - be * s), (a + 1.0) + (a - 1.0) * c + be * s,
           -2.0 * ((a - 1.0) + (a + 1.0) * c), (a + 1.0) + (a - 1.0) * c - be * s};
      break;
    default:  // kHighShelf
      k = {a * ((a + 1.0) + (a - 1.0) * c + be * s), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
           a * ((a + 1.0) + (a - 1.0) * c - be * s), (a + 1.0) - (a - 1.0) * c + be * s,
           2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - be * s};
      break;
  }
  // The raw coefficients are 32-bit values before they are normalised.
  const double rb0 = float(k.b0), rb1 = float(k.b1), rb2 = float(k.b2);
  const double ra0 = float(k.a0), ra1 = float(k.a1), ra2 = float(k.a2);
  c0 = float(rb0 / ra0);
  c1 = float(rb1 / ra0);
  c2 = float(rb2 / ra0);
  c3 = float(ra1 / ra0);
  c4 = float(ra2 / ra0);
}

void SyModuleFltBiquadRBJ::doCalc(uint32_t) {
  const SyInput* smp = inputs[kSmp];
  const float typeIn = inputs[kType]->value[0];
  const float gain = inputs[kDbGain]->value[0];
  const float freq = inputs[kFreq]->value[0];
  const float q = inputs[kQ]->value[0];

  int32_t type = kroTruncate(typeIn);
  type = type < kLowPass ? kLowPass : (type > kHighShelf ? kHighShelf : type);

  // Two draws per sample, frequency first.
  const float u = syFltJitter();
  const float f = kroClamp(float(double(freq) * (1.0 + kFreqJitter * double(u))), kSyFltMinFreq,
                           1.0f);
  const float u2 = syFltJitter();
  const float qj = kroClamp(float(double(q) + kQJitter * double(u2)), 0.0f, 1.0f);
  const double bw = (1.0 - double(qj)) * 4.0 + kMinBandwidth;  // octaves, 4.3 down to 0.3

  computeCoefficients(type, gain, f, bw);

  SyOutput* out = outputs[0];
  const uint32_t channels = smp->numChannels < 2 ? smp->numChannels : 2;
  float x[2], y[2];
  bool restart[2];
  for (uint32_t ch = 0; ch < channels; ++ch) {
    const History& h = history[ch];
    x[ch] = kroDenormalGuard(smp->value[ch]);
    y[ch] = float(double(c0) * x[ch] + double(c1) * h.x1 + double(c2) * h.x2 - double(c3) * h.y1 -
                  double(c4) * h.y2);
    // Not a number (from a NaN or infinite input, or coefficients a huge gain made NaN) would
    // stay in the history for ever: the channel restarts from silence instead.
    restart[ch] = std::isnan(y[ch]);
    if (!(y[ch] >= -kRunaway && y[ch] <= kRunaway)) y[ch] = 0.0f;
    y[ch] = kroDenormalGuard(y[ch]);
    out->value[ch] = float(double(y[ch]) * out->level + out->offset);
  }
  for (uint32_t ch = 0; ch < channels; ++ch) {
    History& h = history[ch];
    if (restart[ch]) {
      h = History{};
      continue;
    }
    h.x2 = h.x1;
    h.x1 = x[ch];
    h.y2 = h.y1;
    h.y1 = y[ch];
  }
}

PLEXA_CLASS_INFO(SyModuleFltBiquadRBJ, plexa::methodTable(), plexa::constantTable())
