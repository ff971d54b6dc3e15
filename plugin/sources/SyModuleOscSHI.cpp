/*
 * Produces a wandering random value for modulation by feeding four limits into a glide kernel.
 * loadControls hands the kernel its limits and the mix rate, and has to run before the kernel is
 * asked for output. Single steps and blocks advance the same kernel, so a glide can span several
 * calls.
 */
#include "sources/SyModuleOscSHI.h"

#include "graph/PortNotes.h"

namespace {

// name       mode            min          max       reset
constexpr PortSpec kInputs[] = {
    {"minamp", SYPORT_MODE_BE, -10000.0f, 10000.0f, -1.0f,
     {.meaning = "one limit of the random values (either order)", .unit = "value",
      .outside = syAccepted()}},
    {"maxamp", SYPORT_MODE_BE, -10000.0f, 10000.0f, 1.0f,
     {.meaning = "the other limit of the random values", .unit = "value",
      .outside = syAccepted()}},
    {"minspd", SYPORT_MODE_BE, 0.000001f, 10000.0f, 1.0f,
     {.meaning = "one limit of a glide's duration (either order)", .unit = "ms",
      .outside = syAccepted("a duration drawn below one sample lasts one sample")}},
    {"maxspd", SYPORT_MODE_BE, 0.000001f, 10000.0f, 100.0f,
     {.meaning = "the other limit of a glide's duration", .unit = "ms",
      .outside = syAccepted("a duration drawn below one sample lasts one sample")}},
};

// name    mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"the gliding random value, for modulation", "value"}},
};

}  // namespace

void SyModuleOscSHI::init() {
  SyModuleOsc::init();
  // Two draws at the start of every glide, whose length the drawn duration decides.
  randomDrawsPerFrame = kUnknownDraws;
  static_assert(syPortsAre(kInputs, {{kMinAmp, "minamp"}, {kMaxAmp, "maxamp"}, {kMinSpd, "minspd"},
                                     {kMaxSpd, "maxspd"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
}

void SyModuleOscSHI::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

void SyModuleOscSHI::loadControls() {
  // The two limits may come in either order: minamp 1 with maxamp -1 spans the same range as the
  // reset values -1 and 1.
  kernel.setAmplitudeLimits(inputs[kMinAmp]->value[0], inputs[kMaxAmp]->value[0]);
  kernel.setDurationLimits(inputs[kMinSpd]->value[0], inputs[kMaxSpd]->value[0]);
  kernel.setMixRate(mixRate);
}

void SyModuleOscSHI::doCalc(uint32_t steps) {
  loadControls();
  writeOutput(kOutSmp, kernel.process(steps));
}

// The four limits are block-rate inputs: the loop holds them for the block. Where a script made
// one of them sample-exact, or changed the output's channels, frame-by-frame compute runs instead.
void SyModuleOscSHI::doCalcBlock(uint32_t numFrames) {
  // The loop below writes one float per frame and holds the limits, so it needs exactly the
  // declared ports, a mono output and one value per block on each input from kMinAmp to kMaxSpd, a
  // range that relies on the enum's order.
  const bool ready = numInputs == 4 && getNumInputs() == 4 && numOutputs == 1 &&
                     getNumOutputs() == 1 && outputs[kOutSmp]->numChannels == 1 &&
                     syOneValuePerBlock(*this, kMinAmp, kMaxSpd);
  if (!ready) {
    defaultBlockCompute(numFrames);
    return;
  }
  // An empty block leaves before buffer[0] is read, and the glide does not move.
  if (numFrames == 0) return;
  // loadControls reads value[0], but in a block the held limit sits in the first buffer slot, so
  // it is copied over first. Without this the kernel would work with the limits of an earlier
  // step.
  for (uint32_t i = 0; i < numInputs; ++i) inputs[i]->value[0] = inputs[i]->buffer[0];
  loadControls();
  SyOutput* out = outputs[kOutSmp];
  kernel.processBlock(out->buffer, syScale(out), numFrames);
  syLeaveLastFrame(*this, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "smoothed random sample-and-hold: glides along a smooth curve from one random "
                "value to the next",
     .flags = KRO_NOTES_DRAWS_RANDOM},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleOscSHI, plexa::methodTable(), plexa::constantTable(), kNotes)
