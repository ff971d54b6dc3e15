/*
 * Runs a signal and a drive that may change every frame through the stateless asymmetric kernel,
 * by way of the shared shaper adapter.
 */
#include "filters/SyModuleWSTanhAsym.h"

#include "filters/SyShaper.h"
#include "graph/PortNotes.h"

namespace {

// name      mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"drive", SYPORT_MODE_SE, 1.0f, 16.0f, 1.0f, syshaper::kDriveNote},
};

}  // namespace

void SyModuleWSTanhAsym::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(syshaper::kOutputs);
}

// The kernel takes the sine of the driven value, so more drive can flip the sign: a sample of 1 at
// drive 16 gives sin(16), about -0.288, and comes out near -1.12 before the output scale.
void SyModuleWSTanhAsym::doCalc(uint32_t) { syshaper::shapeFrame(*this, kernel, kDrive); }

// The per-frame drive does not rule out the direct path: the adapter steps through the drive
// buffer by its channel count.
void SyModuleWSTanhAsym::doCalcBlock(uint32_t numFrames) {
  syshaper::shapeBlock(*this, kernel, kDrive, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "lopsided saturation, stronger on the negative side (drive read every sample)",
     .flags = KRO_NOTES_MEMORYLESS,
     .picture = "transfer"},
    kInputs, syshaper::kOutputs);

PLEXA_CLASS_INFO(SyModuleWSTanhAsym, plexa::methodTable(), plexa::constantTable(), kNotes)
