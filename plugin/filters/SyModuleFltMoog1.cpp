#include "filters/SyModuleFltMoog1.h"

#include "graph/SyBlockPath.h"

namespace {

// name     mode            min    max    reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"type", SYPORT_MODE_BE, 0.0f, 2.0f, 0.0f},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
};

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

}  // namespace

void SyModuleFltMoog1::init() {
  SyModule::init();
  randomDrawsPerFrame = 2;  // the cutoff's jitter, then the resonance's
  sideBySide = &kSideBySide;
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kType, "type"}, {kFreq, "freq"}, {kQ, "q"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleFltMoog1::reset() {
  SyModule::reset();
  kernel.reset();
}

inline void SyModuleFltMoog1::setParameters(bool block) {
  auto read = [&](uint32_t i) { return block ? inputs[i]->buffer[0] : inputs[i]->value[0]; };
  kernel.setType(read(kType));
  kernel.setFreq(read(kFreq));
  kernel.setQ(read(kQ));
}

void SyModuleFltMoog1::doCalc(uint32_t) {
  setParameters(false);
  SyOutput* out = outputs[0];
  kernel.processBlock(inputs[kSmp]->value, out->value, 1, inputs[kSmp]->numChannels, syScale(out));
}

void SyModuleFltMoog1::doCalcBlock(uint32_t numFrames) {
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

const SideBySide SyModuleFltMoog1::kSideBySide = {readyBesideOthers, runBesideOthers};

bool SyModuleFltMoog1::readyBesideOthers(SyModule* m) {
  // The direct block path of doCalcBlock, for one or two channels.
  const SyInput* smp = m->inputs[kSmp];
  const uint32_t nc = smp->numChannels;
  return (nc == 1 || nc == 2) && sySameFrames(smp, m->outputs[0]) &&
         syOneValuePerBlock(*m, kType, kQ);
}

void SyModuleFltMoog1::runBesideOthers(SyModule* const* group, uint32_t count,
                                       uint32_t numFrames) {
  // Mono and stereo ladders in two loops.
  FltMoog1Kernel::Lane lanes[2][SideBySide::kMaxGroup];
  uint32_t counts[2] = {0, 0};
  for (uint32_t i = 0; i < count && i < SideBySide::kMaxGroup; ++i) {
    auto* m = static_cast<SyModuleFltMoog1*>(group[i]);
    m->setParameters(true);
    const SyInput* smp = m->inputs[kSmp];
    SyOutput* out = m->outputs[0];
    const uint32_t c = smp->numChannels - 1;
    lanes[c][counts[c]++] = {&m->kernel, smp->buffer,           out->buffer,
                             syScale(out), &m->plan.randState, m->plan.randJumpMul,
                             m->plan.randJumpAdd};
  }
  for (uint32_t c = 0; c < 2; ++c)
    FltMoog1Kernel::processBlocks(lanes[c], counts[c], numFrames, c + 1);
  for (uint32_t i = 0; i < count && i < SideBySide::kMaxGroup; ++i) syLeaveLastFrame(*group[i], numFrames);
}

PLEXA_CLASS_INFO(SyModuleFltMoog1, plexa::methodTable(), plexa::constantTable())
