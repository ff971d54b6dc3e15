#include "effects/SyModuleDlySimple.h"

#include "graph/SyBlockPath.h"

namespace {

// name          mode            min    max      reset
constexpr PortSpec kInputs[] = {
    {"smp",       SYPORT_MODE_SE, -1.0f, 1.0f,    1.0f},
    {"amount",    SYPORT_MODE_BE, 0.0f,  1.0f,    1.0f},
    {"millisec",  SYPORT_MODE_BE, 0.0f,  1000.0f, 250.0f},
    {"feedback",  SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f},
    {"timeshift", SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f},
    {"sync",      SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f},
    {"dampen",    SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f},
    {"freeze",    SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f},
    {"speed",     SYPORT_MODE_BE, -4.0f, 4.0f,    1.0f},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

}  // namespace

void SyModuleDlySimple::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kAmount, "amount"}, {kMillisec, "millisec"},
                                     {kFeedback, "feedback"}, {kTimeshift, "timeshift"},
                                     {kSync, "sync"}, {kDampen, "dampen"}, {kFreeze, "freeze"},
                                     {kSpeed, "speed"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleDlySimple::reset() {
  SyModule::reset();
  kernel.clear();
}

inline void SyModuleDlySimple::setParameters(bool block) {
  auto read = [&](uint32_t i) { return block ? inputs[i]->buffer[0] : inputs[i]->value[0]; };
  kernel.setRate(mixRate);
  kernel.setAmount(read(kAmount));
  kernel.setMillisec(read(kMillisec));
  kernel.setFeedback(read(kFeedback));
  kernel.setTimeshift(read(kTimeshift));
  kernel.setSync(read(kSync));
  kernel.setDampen(read(kDampen));
  kernel.setFreeze(read(kFreeze));
  kernel.setSpeed(read(kSpeed));
}

void SyModuleDlySimple::doCalc(uint32_t steps) {
  setParameters(false);
  SyOutput* out = outputs[0];
  kernel.processFrame(inputs[kSmp]->value, out->value, inputs[kSmp]->numChannels, syScale(out),
                      steps);
}

void SyModuleDlySimple::doCalcBlock(uint32_t numFrames) {
  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[0];
  if (!kernel.ready() || !sySameFrames(smp, out) || !syOneValuePerBlock(*this, kAmount, kSpeed)) {
    defaultBlockCompute(numFrames);
    return;
  }
  setParameters(true);
  kernel.processBlock(smp->buffer, out->buffer, numFrames, smp->numChannels, syScale(out));
  syLeaveLastFrame(*this, numFrames);
}

PLEXA_CLASS_INFO(SyModuleDlySimple, plexa::methodTable(), plexa::constantTable())
