#include "filters/SyModuleWSRingModulator.h"

#include "dsp/Numeric.h"
#include "filters/SyShaper.h"

namespace {

// name       mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"smp2", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"amount", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f},
};

// The cross-fade between the product and the dry first signal.
inline double ring(double a, double s, double s2) { return a * (s2 * s) + (1.0 - a) * s; }

bool sampleExact(const SyInput* in) {
  return in->mode == SYPORT_MODE_SE || in->enableForceSampleExactMode != 0;
}

}  // namespace

void SyModuleWSRingModulator::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kSmp2, "smp2"}, {kAmount, "amount"}}));
  declareInputs(kInputs);
  declareOutputs(syshaper::kOutputs);
}

void SyModuleWSRingModulator::doCalc(uint32_t) {
  const double a = float(kroClamp(inputs[kAmount]->value[0], 0.0f, 1.0f));
  const SyInput* smp2 = inputs[kSmp2];
  // The second signal's channel matches the first's, whatever its own channel count.
  syshaper::shapeChannels(*this, 1.0, [a, smp2](double s, uint32_t ch) {
    return ring(a, s, smp2->value[ch]);
  });
}

void SyModuleWSRingModulator::doCalcBlock(uint32_t numFrames) {
  const SyInput* amount = inputs[kAmount];
  const SyInput* smp = inputs[kSmp];
  const SyInput* smp2 = inputs[kSmp2];
  SyOutput* out = outputs[syshaper::kOut];
  // The straight path reads what the frame-by-frame one would: one amount for the block, a
  // sample per frame and channel from both signals. Anything else goes frame by frame.
  const bool direct = amount->mode == SYPORT_MODE_BE && amount->enableForceSampleExactMode == 0 &&
                      sampleExact(smp) && sampleExact(smp2) && smp->numChannels == 2 &&
                      smp2->numChannels == 2 && out->numChannels == 2;
  if (!direct) {
    defaultBlockCompute(numFrames);
    return;
  }
  const double a = float(kroClamp(amount->buffer[0], 0.0f, 1.0f));
  const double level = out->level;
  const double offset = out->offset;
  const float* s = smp->buffer;
  const float* s2 = smp2->buffer;
  float* y = out->buffer;
  for (uint32_t k = 0; k < 2 * numFrames; ++k)
    y[k] = float(ring(a, s[k], s2[k]) * level + offset);
}

PLEXA_CLASS_INFO(SyModuleWSRingModulator, plexa::methodTable(), plexa::constantTable())
