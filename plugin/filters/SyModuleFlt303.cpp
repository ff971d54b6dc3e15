#include "filters/SyModuleFlt303.h"

#include "graph/SyBlockPath.h"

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

}  // namespace

void SyModuleFlt303::init() {
  SyModule::init();
  randomDrawsPerFrame = 2;  // the cutoff's jitter, then the resonance's
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kFreq, "freq"}, {kQ, "q"},
                                     {kTrigger, "trigger"}, {kEnvMod, "envmod"},
                                     {kEnvDecay, "envdecay"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleFlt303::reset() {
  SyModule::reset();
  kernel.reset();
}

inline void SyModuleFlt303::setParameters(bool block) {
  auto read = [&](uint32_t i) { return block ? inputs[i]->buffer[0] : inputs[i]->value[0]; };
  kernel.setRate(mixRate);
  kernel.setFreq(read(kFreq));
  kernel.setQ(read(kQ));
  kernel.setTrigger(read(kTrigger));
  kernel.setEnvMod(read(kEnvMod));
  kernel.setEnvDecay(read(kEnvDecay));
}

void SyModuleFlt303::doCalc(uint32_t) {
  setParameters(false);
  SyOutput* out = outputs[0];
  kernel.processBlock(inputs[kSmp]->value, out->value, 1, inputs[kSmp]->numChannels, syScale(out));
}

void SyModuleFlt303::doCalcBlock(uint32_t numFrames) {
  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[0];
  if (!sySameFrames(smp, out) || !syOneValuePerBlock(*this, kFreq, kEnvDecay)) {
    defaultBlockCompute(numFrames);
    return;
  }
  setParameters(true);
  kernel.processBlock(smp->buffer, out->buffer, numFrames, smp->numChannels, syScale(out));
  syLeaveLastFrame(*this, numFrames);
}

PLEXA_CLASS_INFO(SyModuleFlt303, plexa::methodTable(), plexa::constantTable())
