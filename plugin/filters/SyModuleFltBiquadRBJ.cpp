#include "filters/SyModuleFltBiquadRBJ.h"

#include "graph/SyBlockPath.h"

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

}  // namespace

void SyModuleFltBiquadRBJ::init() {
  SyModule::init();
  randomDrawsPerFrame = 2;  // the cutoff's jitter, then the resonance's
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kType, "type"}, {kDbGain, "dbgain"},
                                     {kFreq, "freq"}, {kQ, "q"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
  kernel.reset();
}

void SyModuleFltBiquadRBJ::reset() {
  SyModule::reset();
  kernel.reset();
}

inline void SyModuleFltBiquadRBJ::setParameters(bool block) {
  auto read = [&](uint32_t i) { return block ? inputs[i]->buffer[0] : inputs[i]->value[0]; };
  kernel.setRate(mixRate);
  kernel.setType(read(kType));
  kernel.setGain(read(kDbGain));
  kernel.setFreq(read(kFreq));
  kernel.setQ(read(kQ));
}

void SyModuleFltBiquadRBJ::doCalc(uint32_t) {
  setParameters(false);
  SyOutput* out = outputs[0];
  kernel.processBlock(inputs[kSmp]->value, out->value, 1, inputs[kSmp]->numChannels, syScale(out));
}

void SyModuleFltBiquadRBJ::doCalcBlock(uint32_t numFrames) {
  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[0];
  if (!sySameFrames(smp, out) || !syOneValuePerBlock(*this, kType, kQ)) {
    defaultBlockCompute(numFrames);
    return;
  }
  setParameters(true);
  kernel.processBlock(smp->buffer, out->buffer, numFrames, smp->numChannels, syScale(out));
  syLeaveLastFrame(*this, numFrames);
}

PLEXA_CLASS_INFO(SyModuleFltBiquadRBJ, plexa::methodTable(), plexa::constantTable())
