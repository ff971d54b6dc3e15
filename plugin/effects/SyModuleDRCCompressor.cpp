#include "effects/SyModuleDRCCompressor.h"

#include "graph/SyBlockPath.h"

namespace {

// name           mode            min      max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"smpctl", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"threshold", SYPORT_MODE_BE, 0.001f, 1.0f, 0.5f},
    {"ratio", SYPORT_MODE_BE, 1.0f, 100.0f, 4.0f},
    {"attackspd", SYPORT_MODE_BE, 0.1f, 500.0f, 2.0f},
    {"releasespd", SYPORT_MODE_BE, 0.1f, 500.0f, 2.0f},
    {"amount", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
    {"env", SYPORT_MODE_SE},
    {"gain", SYPORT_MODE_SE},
};

}  // namespace

void SyModuleDRCCompressor::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kSmpCtl, "smpctl"}, {kThreshold, "threshold"},
                                     {kRatio, "ratio"}, {kAttackSpd, "attackspd"},
                                     {kReleaseSpd, "releasespd"}, {kAmount, "amount"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}, {kOutEnv, "env"}, {kOutGain, "gain"}}));
  declareOutputs(kOutputs);
  DRCCompressorKernel::buildRmsWindow();
  kernel.clear();
}

void SyModuleDRCCompressor::reset() {
  SyModule::reset();
  kernel.reset();
}

inline void SyModuleDRCCompressor::setParameters(bool block) {
  auto read = [&](uint32_t i) { return block ? inputs[i]->buffer[0] : inputs[i]->value[0]; };
  kernel.setRate(mixRate);
  kernel.setThreshold(read(kThreshold));
  kernel.setRatio(read(kRatio));
  kernel.setAttack(read(kAttackSpd));
  kernel.setRelease(read(kReleaseSpd));
  kernel.setAmount(read(kAmount));
}

void SyModuleDRCCompressor::doCalc(uint32_t) {
  setParameters(false);
  const SyInput* smp = inputs[kSmp];
  const SyInput* ctl = inputs[kSmpCtl];
  SyOutput* out = outputs[kOutSmp];
  SyOutput* env = outputs[kOutEnv];
  SyOutput* gain = outputs[kOutGain];
  kernel.processBlock(smp->value, smp->numChannels, ctl->value, ctl->numChannels, out->value,
                 env->value, gain->value, 1, syScale(out), syScale(env), syScale(gain));
}

void SyModuleDRCCompressor::doCalcBlock(uint32_t numFrames) {
  const SyInput* smp = inputs[kSmp];
  const SyInput* ctl = inputs[kSmpCtl];
  SyOutput* out = outputs[kOutSmp];
  SyOutput* env = outputs[kOutEnv];
  SyOutput* gain = outputs[kOutGain];
  // The level and the gain are written to channel 0 alone: the direct path needs them mono.
  if (!sySameFrames(smp, out) || !syPerFrame(ctl) || env->numChannels != 1 ||
      gain->numChannels != 1 || !syOneValuePerBlock(*this, kThreshold, kAmount)) {
    defaultBlockCompute(numFrames);
    return;
  }
  setParameters(true);
  kernel.processBlock(smp->buffer, smp->numChannels, ctl->buffer, ctl->numChannels, out->buffer,
                 env->buffer, gain->buffer, numFrames, syScale(out), syScale(env), syScale(gain));
  syLeaveLastFrame(*this, numFrames);
}

PLEXA_CLASS_INFO(SyModuleDRCCompressor, plexa::methodTable(), plexa::constantTable())
