#include "filters/SyModuleEQ3.h"

#include "graph/PortNotes.h"
#include "graph/SyKernelAdapter.h"

namespace {

// name        mode            min      max       reset
constexpr PortSpec kInputs[] = {
    {"smp",     SYPORT_MODE_SE, -1.0f,   1.0f,     0.0f, kSignalIn},
    {"freqlo",  SYPORT_MODE_BE, 5.0f,    2000.0f,  880.0f,
     {.meaning = "corner between low and middle band (used within 20 .. 1000)", .unit = "Hz",
      .outside = syClamped(20.0, 1000.0)}},
    {"gainlo",  SYPORT_MODE_BE, 0.0f,    4.0f,     1.0f, {.meaning = "gain of the low band", .unit = "factor",
      .outside = syAccepted()}},
    {"freqhi",  SYPORT_MODE_BE, 2000.0f, 12000.0f, 5000.0f,
     {.meaning = "corner between middle and high band (used within 1100 .. 16000)", .unit = "Hz",
      .outside = syClamped(1100.0, 16000.0)}},
    {"gainhi",  SYPORT_MODE_BE, 0.0f,    4.0f,     1.0f, {.meaning = "gain of the high band", .unit = "factor",
      .outside = syAccepted()}},
    {"gainmid", SYPORT_MODE_BE, 0.0f,    4.0f,     1.0f,
     {.meaning = "gain of the middle band; all three at 1 pass the input, three samples late", .unit = "factor",
      .outside = syAccepted()}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};

// What the block compute reads once per block (the settings), and every frame (the signal),
// whatever the mode.
constexpr BlockReads kBlockReads = syBlockReads({SyModuleEQ3::kFreqLo, SyModuleEQ3::kGainLo,
                                                 SyModuleEQ3::kFreqHi, SyModuleEQ3::kGainHi,
                                                 SyModuleEQ3::kGainMid},
                                                {SyModuleEQ3::kSmp});

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<EQ3Kernel> kParameters[] = {
    {SyModuleEQ3::kFreqLo, &EQ3Kernel::setFreqLo},
    {SyModuleEQ3::kFreqHi, &EQ3Kernel::setFreqHi},
    {SyModuleEQ3::kGainLo, &EQ3Kernel::setGainLo},
    {SyModuleEQ3::kGainMid, &EQ3Kernel::setGainMid},
    {SyModuleEQ3::kGainHi, &EQ3Kernel::setGainHi},
};

}  // namespace

void SyModuleEQ3::init() {
  SyModule::init();
  blockComputeDefinesBits = true;  // its own block compute defines its blocks
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kFreqLo, "freqlo"}, {kGainLo, "gainlo"},
                                     {kFreqHi, "freqhi"}, {kGainHi, "gainhi"},
                                     {kGainMid, "gainmid"}}));
  declareInputs(kInputs, kBlockReads);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
  kernel.clear();
}

// The input history restarts; the poles carry on.
void SyModuleEQ3::reset() {
  SyModule::reset();
  kernel.clearInputHistory();
}

void SyModuleEQ3::doCalc(uint32_t steps) { sykernel::computeFrame<kParameters>(*this, kernel, steps); }

// Each parameter once per block, from the start of its buffer whatever its mode.
void SyModuleEQ3::doCalcBlock(uint32_t numFrames) {
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames, sykernel::Block::kChannelsAlike);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "three-band equaliser: the signal split at two corners into low, middle and high "
                "bands, each with a gain",
     .picture = "response",
     .reads = kBlockReads},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleEQ3, plexa::methodTable(), plexa::constantTable(), kNotes)
