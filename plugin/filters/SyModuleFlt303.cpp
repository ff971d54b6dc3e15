#include "filters/SyModuleFlt303.h"

#include <cmath>

#include "dsp/Numeric.h"
#include "dsp/SyFltJitter.h"

namespace {

// name        mode            min    max    reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
    {"trigger", SYPORT_MODE_BE, -1.0f, 1.0f, -1.0f},
    {"envmod", SYPORT_MODE_BE, 0.0f, 1.5f, 1.0f},
    {"envdecay", SYPORT_MODE_BE, 0.0f, 1.0f, 0.1f},
};

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

constexpr double kPi = 3.141592653589793;
// The jitter depths are 32-bit values.
constexpr double kFreqJitter = double(0.2f);
constexpr double kQJitter = double(0.3f);
// Seconds per decay step: 11 samples at 8000 Hz.
constexpr double kDecayStepTime = 0.001452;

}  // namespace

void SyModuleFlt303::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kFreq, "freq"}, {kQ, "q"},
                                     {kTrigger, "trigger"}, {kEnvMod, "envmod"},
                                     {kEnvDecay, "envdecay"}}));
  declareInputs(kInputs);
  declareOutputs(kOutputs);
}

void SyModuleFlt303::reset() {
  SyModule::reset();
  envValue = 0.0;
  history[0] = History{};
  history[1] = History{};
  decayCounter = 0;
  prevTrigger = -1.0f;
}

void SyModuleFlt303::doCalc(uint32_t) {
  const SyInput* smp = inputs[kSmp];
  const float freq = inputs[kFreq]->value[0];
  const float qIn = inputs[kQ]->value[0];
  const float trigger = inputs[kTrigger]->value[0];
  const float envModIn = inputs[kEnvMod]->value[0];
  const float envDecayIn = inputs[kEnvDecay]->value[0];
  const double R = mixRate;

  // Two draws per sample, frequency first.
  const float u = syFltJitter();
  const float f = kroClamp(float(double(freq) * (1.0 + kFreqJitter * double(u))), kSyFltMinFreq,
                           1.0f);
  const float u2 = syFltJitter();
  const float q = kroClamp(float(double(qIn) + kQJitter * double(u2)), 0.0f, 1.0f);

  cut = 1.6 * double(f) - 0.2;
  reso = 1.1 * double(q);
  // A negative depth would let the envelope, and with it the pole angle, go below 0, where the
  // pole radius reaches 1 and the filter runs away; it counts as no depth.
  envMod = envModIn < 0.0f ? 0.0 : double(envModIn);
  envDecay = envDecayIn;
  resDiv = std::exp(3.455 * reso - 1.2);

  const double w = kPi / R;
  envBase = w * std::exp(5.613 - 0.8 * envMod + 2.1553 * cut - 0.7696 * (1.0 - reso));
  envPeak = w * std::exp(6.109 + 1.5876 * envMod + 2.1553 * cut - 1.2 * (1.0 - reso)) - envBase;

  decayPeriod = kroTruncate(R * kDecayStepTime);
  if (decayPeriod < 1) decayPeriod = 1;
  decayMul = std::pow(0.1, double(decayPeriod) / ((2.3 * envDecay + 0.2) * R));

  const double s = envValue + envBase;
  const double rho = std::exp(-s / resDiv);
  a1 = 2.0 * rho * std::cos(2.0 * s);
  a2 = -(rho * rho);

  // After the poles: a new envelope acts from the next step.
  if (prevTrigger <= 0.0f && trigger > 0.0f) {
    envValue = envPeak;
    decayCounter = 0;
  }

  const double g0 = 0.2 * (1.0 - a1 - a2);
  SyOutput* out = outputs[0];
  const uint32_t channels = smp->numChannels < 2 ? smp->numChannels : 2;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    History& h = history[ch];
    double y = a1 * h.d1 + a2 * h.d2 + g0 * double(smp->value[ch]);
    // A NaN or infinite input, or poles a runaway envelope made NaN, would stay in the history
    // for ever: the channel restarts from silence instead.
    if (!std::isfinite(y)) {
      h = History{};
      y = 0.0;
    }
    h.d0 = y;
    out->value[ch] = float((3.0 * y) * out->level + out->offset);
  }
  for (uint32_t ch = 0; ch < channels; ++ch) {
    History& h = history[ch];
    h.d2 = h.d1;
    h.d1 = h.d0;
  }

  // At or past the period: a mix rate lowered since the last step shortens the period below the
  // count already reached, which must still end the period rather than never match again.
  if (++decayCounter >= decayPeriod) {
    decayCounter = 0;
    envValue *= decayMul;
  }
  // The envelope as well: a non-finite one (a huge or NaN depth or decay) starts again from rest.
  if (!std::isfinite(envValue)) envValue = 0.0;
  prevTrigger = float(trigger);
}

PLEXA_CLASS_INFO(SyModuleFlt303, plexa::methodTable(), plexa::constantTable())
