#include "filters/SyModuleWSRingModulator.h"

#include "filters/SyShaper.h"
#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"

namespace {

// name       mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"smp2", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f,
     {.meaning = "the second signal, channel by channel with the first", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}},
    {"amount", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f, {.meaning = "0 passes smp, 1 gives smp x smp2", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
};

}  // namespace

void SyModuleWSRingModulator::init() {
  SyModule::init();
  blockComputeDefinesBits = true;  // its own block compute defines its blocks
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kSmp2, "smp2"}, {kAmount, "amount"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(syshaper::kOutputs);
}

void SyModuleWSRingModulator::doCalc(uint32_t) {
  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[syshaper::kOut];
  kernel.setAmount(inputs[kAmount]->value[0]);
  // The second signal's channel matches the first's, whatever its own channel count.
  kernel.processBlock(smp->value, inputs[kSmp2]->value, out->value, smp->numChannels, syScale(out));
}

void SyModuleWSRingModulator::doCalcBlock(uint32_t numFrames) {
  const SyInput* amount = inputs[kAmount];
  const SyInput* smp = inputs[kSmp];
  const SyInput* smp2 = inputs[kSmp2];
  SyOutput* out = outputs[syshaper::kOut];
  // The straight path reads what the frame-by-frame one would: one amount for the block, a
  // sample per frame and channel from both signals. Anything else goes frame by frame.
  if (!syOneValuePerBlock(amount) || !sySameFrames(smp, out) || !sySameFrames(smp2, out)) {
    defaultBlockCompute(numFrames);
    return;
  }
  kernel.setAmount(amount->buffer[0]);
  kernel.processBlock(smp->buffer, smp2->buffer, out->buffer, numFrames * smp->numChannels,
                 syScale(out));
  syLeaveLastFrame(*this, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "ring modulator: the product of two signals, cross-faded with the first",
     .flags = KRO_NOTES_MEMORYLESS},
    kInputs, syshaper::kOutputs);

PLEXA_CLASS_INFO(SyModuleWSRingModulator, plexa::methodTable(), plexa::constantTable(), kNotes)
