/*
 * Feeds a signal, a drive and a damping into the folding kernel. The damping is a setting stored
 * in the kernel and must be set before shaping, while the drive is handed to the shared shaper
 * adapter with each call. Blocks take the direct path only while one damping value covers them.
 */
#include "filters/SyModuleWSHardBounce.h"

#include "filters/SyShaper.h"
#include "graph/PortNotes.h"

namespace {

// name        mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f, syshaper::kDriveNote},
    {"damping", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "the share of the overshoot kept at each fold: 1 a mirror, 0 clips", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
};

}  // namespace

void SyModuleWSHardBounce::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}, {kDamping, "damping"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(syshaper::kOutputs);
}

// Damping goes first because the adapter takes the kernel as const and only reads it. With damping
// 0.5, a driven value of 2.5 folds to 1 - 0.5 * 1.5 = 0.25.
void SyModuleWSHardBounce::doCalc(uint32_t) {
  kernel.setDamping(inputs[kDamping]->value[0]);
  syshaper::shapeFrame(*this, kernel, kDrive);
}

void SyModuleWSHardBounce::doCalcBlock(uint32_t numFrames) {
  // The kernel holds a single damping, so one that changes within the block goes frame by frame,
  // where doCalc reads it anew.
  if (!syOneValuePerBlock(inputs[kDamping])) {
    defaultBlockCompute(numFrames);
    return;
  }
  kernel.setDamping(inputs[kDamping]->buffer[0]);
  syshaper::shapeBlock(*this, kernel, kDrive, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "folds what passes -1 or 1 back into the range",
     .flags = KRO_NOTES_MEMORYLESS,
     .picture = "transfer"},
    kInputs, syshaper::kOutputs);

PLEXA_CLASS_INFO(SyModuleWSHardBounce, plexa::methodTable(), plexa::constantTable(), kNotes)
