#include "filters/SyModuleEQ3.h"

#include <cmath>

namespace {

// name        mode            min      max       reset
constexpr PortSpec kInputs[] = {
    {"smp",     SYPORT_MODE_SE, -1.0f,   1.0f,     0.0f},
    {"freqlo",  SYPORT_MODE_BE, 5.0f,    2000.0f,  880.0f},
    {"gainlo",  SYPORT_MODE_BE, 0.0f,    4.0f,     1.0f},
    {"freqhi",  SYPORT_MODE_BE, 2000.0f, 12000.0f, 5000.0f},
    {"gainhi",  SYPORT_MODE_BE, 0.0f,    4.0f,     1.0f},
    {"gainmid", SYPORT_MODE_BE, 0.0f,    4.0f,     1.0f},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

constexpr double kPi = 3.141592653589793;
// 1 / 4294967295, added to the first pole of each cascade on every step to keep the filters away
// from denormal values.
constexpr double kTiny = 2.3283064370807974e-10;

// The module's own limits on the corner frequencies, which differ from the declared ranges.
float limit(float x, float lo, float hi) {
  if (x > hi) return hi;
  if (x < lo) return lo;
  return x;
}

// The one-pole coefficient of a corner frequency. Above half the mix rate the sine folds the
// corner back; above the mix rate it would turn negative and put the pole outside the unit
// circle, so that the equaliser grows without bound (a high corner of 12000 Hz at 8000 Hz). Its
// magnitude is the coefficient of the corner folded back once more, as below the mix rate.
double poleCoefficient(float freq, float mixRate) {
  return 2.0 * std::fabs(std::sin(double(freq) * kPi / double(mixRate)));
}

// Four one-pole lowpasses in a row; the first also takes the tiny term. Answers the last pole.
double cascade(double (&poles)[SyModuleEQ3::kNumPoles], double x, double k) {
  poles[0] = ((x - poles[0]) * k + kTiny) + poles[0];
  for (uint32_t j = 1; j < SyModuleEQ3::kNumPoles; ++j)
    poles[j] = (poles[j - 1] - poles[j]) * k + poles[j];
  return poles[SyModuleEQ3::kNumPoles - 1];
}

}  // namespace

void SyModuleEQ3::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kFreqLo, "freqlo"}, {kGainLo, "gainlo"},
                                     {kFreqHi, "freqhi"}, {kGainHi, "gainhi"},
                                     {kGainMid, "gainmid"}}));
  declareInputs(kInputs);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
  for (Channel& c : channels) c = Channel{};
}

// The input history restarts; the poles carry on.
void SyModuleEQ3::reset() {
  SyModule::reset();
  for (Channel& c : channels)
    for (double& h : c.inputHistory) h = 0.0;
}

SyModuleEQ3::Coefficients SyModuleEQ3::coefficients(float freqLo, float freqHi, float gainLo,
                                                    float gainMid, float gainHi) const {
  const float fLo = limit(freqLo, 20.0f, 1000.0f);
  const float fHi = limit(freqHi, 1100.0f, 16000.0f);
  const SyOutput* out = outputs[kOutSmp];
  return {poleCoefficient(fLo, mixRate), poleCoefficient(fHi, mixRate), gainLo, gainMid, gainHi,
          out->level, out->offset};
}

float SyModuleEQ3::step(Channel& c, const Coefficients& k, double x) {
  const double low = cascade(c.lowPoles, x, k.lf);
  const double highCut = cascade(c.highPoles, x, k.hf);
  const double delayed = c.inputHistory[2];
  const double high = delayed - highCut;
  const double mid = delayed - (high + low);
  const float y = float((low * k.gainLo + mid * k.gainMid + high * k.gainHi) * k.level + k.offset);

  c.inputHistory[2] = c.inputHistory[1];
  c.inputHistory[1] = c.inputHistory[0];
  c.inputHistory[0] = x;
  // A NaN or infinity in a cascade (from the input or a NaN mix rate) would stay there for good,
  // since reset keeps the poles: this sample carries it out, the cascades restart.
  if (!std::isfinite(low) || !std::isfinite(highCut)) {
    for (double& p : c.lowPoles) p = 0.0;
    for (double& p : c.highPoles) p = 0.0;
  }
  return y;
}

// The equaliser keeps no time: `steps` is not used.
void SyModuleEQ3::doCalc(uint32_t) {
  const SyInput* smp = inputs[kSmp];
  const Coefficients k = coefficients(inputs[kFreqLo]->value[0], inputs[kFreqHi]->value[0],
                                      inputs[kGainLo]->value[0], inputs[kGainMid]->value[0],
                                      inputs[kGainHi]->value[0]);
  SyOutput* out = outputs[kOutSmp];
  for (uint32_t i = 0; i < smp->numChannels; ++i)
    out->value[i] = step(channels[i], k, double(smp->value[i]));
}

void SyModuleEQ3::doCalcBlock(uint32_t numFrames) {
  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[kOutSmp];
  const uint32_t nc = smp->numChannels;
  if (nc != out->numChannels) {
    SyModule::doCalcBlock(numFrames);
    return;
  }
  // Each parameter once per block, from the start of its buffer whatever its mode.
  const Coefficients k = coefficients(inputs[kFreqLo]->buffer[0], inputs[kFreqHi]->buffer[0],
                                      inputs[kGainLo]->buffer[0], inputs[kGainMid]->buffer[0],
                                      inputs[kGainHi]->buffer[0]);
  Channel c[2] = {channels[0], channels[1]};
  const float* in = smp->buffer;
  float* y = out->buffer;
  for (uint32_t f = 0; f < numFrames; ++f)
    for (uint32_t ch = 0; ch < nc; ++ch) {
      const uint32_t at = f * nc + ch;
      y[at] = step(c[ch], k, double(in[at]));
    }
  channels[0] = c[0];
  channels[1] = c[1];
}

PLEXA_CLASS_INFO(SyModuleEQ3, plexa::methodTable(), plexa::constantTable())
