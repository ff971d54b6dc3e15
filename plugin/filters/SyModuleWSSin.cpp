/*
 * Runs a signal and its drive through the stateless sine kernel, using the shared shaper adapter
 * for single frames and for blocks.
 */
#include "filters/SyModuleWSSin.h"

#include "filters/SyShaper.h"
#include "graph/PortNotes.h"

namespace {

// name      mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f, syshaper::kDriveNote},
};

}  // namespace

void SyModuleWSSin::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(syshaper::kOutputs);
}

// At drive 2 a sample of 0.25 becomes 0.5, which lies at 0.75 of the quarter sine and gives 2 *
// 0.9239 - 1, about 0.848, before the output scale.
void SyModuleWSSin::doCalc(uint32_t) { syshaper::shapeFrame(*this, kernel, kDrive); }

// Falls back to frame-by-frame work when the signal's frames do not line up with the output's or
// the drive has no channel.
void SyModuleWSSin::doCalcBlock(uint32_t numFrames) {
  syshaper::shapeBlock(*this, kernel, kDrive, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "sine-shaped curve from -1 to 1; not symmetric (0 gives 0.414)",
     .flags = KRO_NOTES_MEMORYLESS,
     .picture = "transfer"},
    kInputs, syshaper::kOutputs);

PLEXA_CLASS_INFO(SyModuleWSSin, plexa::methodTable(), plexa::constantTable(), kNotes)
