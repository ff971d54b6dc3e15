#include "effects/SyModuleDlyModulate.h"

#include "graph/SyBlockPath.h"

namespace {

// name             mode            min    max       reset
constexpr PortSpec kInputs[] = {
    {"smp",          SYPORT_MODE_SE, -1.0f, 1.0f,     1.0f},
    {"amount",       SYPORT_MODE_BE, 0.0f,  1.0f,     1.0f},
    {"millisec",     SYPORT_MODE_BE, 0.0f,  1000.0f,  250.0f},
    {"feedback",     SYPORT_MODE_BE, 0.0f,  1.0f,     0.6f},
    {"depth",        SYPORT_MODE_BE, 0.0f,  1.0f,     0.0f},
    {"speed",        SYPORT_MODE_BE, 0.01f, 16000.0f, 5.0f},
    {"modamount",    SYPORT_MODE_BE, 0.0f,  1.0f,     0.0f},
    {"dlyamount",    SYPORT_MODE_BE, 0.0f,  1.0f,     0.5f},
    {"modfbkamount", SYPORT_MODE_BE, 0.0f,  1.0f,     0.0f},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

}  // namespace

void SyModuleDlyModulate::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kAmount, "amount"}, {kMillisec, "millisec"},
                                     {kFeedback, "feedback"}, {kDepth, "depth"}, {kSpeed, "speed"},
                                     {kModAmount, "modamount"}, {kDlyAmount, "dlyamount"},
                                     {kModFbkAmount, "modfbkamount"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleDlyModulate::reset() {
  SyModule::reset();
  kernel.clear();
}

inline void SyModuleDlyModulate::setParameters(bool block) {
  auto read = [&](uint32_t i) { return block ? inputs[i]->buffer[0] : inputs[i]->value[0]; };
  kernel.setRate(mixRate);
  kernel.setAmount(read(kAmount));
  kernel.setMillisec(read(kMillisec));
  kernel.setFeedback(read(kFeedback));
  kernel.setDepth(read(kDepth));
  kernel.setSpeed(read(kSpeed));
  kernel.setModAmount(read(kModAmount));
  kernel.setDlyAmount(read(kDlyAmount));
  kernel.setModFbkAmount(read(kModFbkAmount));
}

void SyModuleDlyModulate::doCalc(uint32_t steps) {
  setParameters(false);
  SyOutput* out = outputs[0];
  kernel.processBlock(inputs[kSmp]->value, out->value, 1, inputs[kSmp]->numChannels, syScale(out),
                 steps);
}

void SyModuleDlyModulate::doCalcBlock(uint32_t numFrames) {
  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[0];
  if (!kernel.ready() || !sySameFrames(smp, out) ||
      !syOneValuePerBlock(*this, kAmount, kModFbkAmount)) {
    defaultBlockCompute(numFrames);
    return;
  }
  setParameters(true);
  kernel.processBlock(smp->buffer, out->buffer, numFrames, smp->numChannels, syScale(out));
  syLeaveLastFrame(*this, numFrames);
}

PLEXA_CLASS_INFO(SyModuleDlyModulate, plexa::methodTable(), plexa::constantTable())
