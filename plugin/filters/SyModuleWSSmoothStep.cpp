/*
 * Shapes each driven sample with a smoothstep polynomial written out in doCalc, with ports laid
 * out as in the other drive-only shapers.
 */
#include "filters/SyModuleWSSmoothStep.h"

#include "filters/SyShaper.h"

namespace {

// name      mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f},
};

}  // namespace

void SyModuleWSSmoothStep::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
  declareInputs(kInputs);
  declareOutputs(syshaper::kOutputs);
}

// One drive value, the input's first, serves the whole frame.
void SyModuleWSSmoothStep::doCalc(uint32_t) {
  const double drive = inputs[kDrive]->value[0];
  syshaper::shapeChannels(*this, drive, [](double x, uint32_t) {
    // d runs over [0, 1]; the polynomial's values 0 ... 1 are spread back onto [-1, 1].
    const double d = 0.5 * syshaper::clampUnit(x) + 0.5;
    // A driven 0.5 gives d = 0.75 and 2 * 1.5 * 0.5625 - 1 = 0.6875; -0.5 gives -0.6875, and 0
    // stays 0.
    return 2.0 * (3.0 - 2.0 * d) * (d * d) - 1.0;
  });
}

PLEXA_CLASS_INFO(SyModuleWSSmoothStep, plexa::methodTable(), plexa::constantTable())
