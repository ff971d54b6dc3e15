#include "sources/SyModuleOscNoise1.h"

#include "graph/PortNotes.h"

namespace {

// name    mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"noise, uniform in -1 .. 1", "signal"}},
};

}  // namespace

void SyModuleOscNoise1::init() {
  SyModuleOsc::init();
  blockComputeDefinesBits = true;  // its own block compute defines its blocks
  declareOutputs(kOutputs);
  kernel.init();
}

// Only the graph's reset: the generators go on where they were.
void SyModuleOscNoise1::reset() { SyModuleOsc::reset(); }

void SyModuleOscNoise1::doCalc(uint32_t) {
  SyOutput* out = outputs[0];
  kernel.process(out->value, out->numChannels, syScale(out));
}

void SyModuleOscNoise1::doCalcBlock(uint32_t numFrames) {
  SyOutput* out = outputs[0];
  kernel.processBlock(out->buffer, out->numChannels, syScale(out), numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "white noise, one independent generator per output channel (set the output's "
                "channels to 2 for stereo)",
     .flags = KRO_NOTES_DRAWS_RANDOM},
    {}, kOutputs);

PLEXA_CLASS_INFO(SyModuleOscNoise1, plexa::methodTable(), plexa::constantTable(), kNotes)
