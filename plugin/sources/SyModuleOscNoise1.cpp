#include "sources/SyModuleOscNoise1.h"

#include "dsp/Rand15.h"

namespace {

// name    mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

constexpr uint32_t kMultiplier = 16807;
constexpr double kScale = 4.656612873077393e-10;  // 2^-31

}  // namespace

void SyModuleOscNoise1::init() {
  SyModuleOsc::init();
  declareOutputs(kOutputs);
  // Two draws in this order; every init advances the shared sequence, so two modules differ.
  seed[0] = rand15();
  seed[1] = rand15();
}

// Only the graph's reset: the generators go on where they were.
void SyModuleOscNoise1::reset() { SyModuleOsc::reset(); }

float SyModuleOscNoise1::next(uint32_t ch) {
  // The product kept to its low 32 bits as a signed integer; unsigned, so the wrap is defined.
  seed[ch] = int32_t(uint32_t(seed[ch]) * kMultiplier);
  return float(double(seed[ch]) * kScale);
}

void SyModuleOscNoise1::doCalc(uint32_t) {
  SyOutput* out = outputs[0];
  const double level = out->level;
  const double offset = out->offset;
  for (uint32_t ch = 0; ch < out->numChannels; ++ch)
    out->value[ch] = float(double(next(ch)) * level + offset);
}

void SyModuleOscNoise1::doCalcBlock(uint32_t numFrames) {
  SyOutput* out = outputs[0];
  const double level = out->level;
  const double offset = out->offset;
  const uint32_t channels = out->numChannels;
  float* buffer = out->buffer;
  for (uint32_t k = 0; k < numFrames; ++k)
    for (uint32_t ch = 0; ch < channels; ++ch)
      buffer[k * channels + ch] = float(double(next(ch)) * level + offset);
}

PLEXA_CLASS_INFO(SyModuleOscNoise1, plexa::methodTable(), plexa::constantTable())
