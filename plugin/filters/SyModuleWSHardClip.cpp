/*
 * Limits the driven signal to [-1, 1], one frame at a time, through the shared shaper helper.
 */
#include "filters/SyModuleWSHardClip.h"

#include "filters/SyShaper.h"

namespace {

// name      mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f},
};

}  // namespace

void SyModuleWSHardClip::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
  declareInputs(kInputs);
  declareOutputs(syshaper::kOutputs);
}

void SyModuleWSHardClip::doCalc(uint32_t) {
  const double drive = inputs[kDrive]->value[0];
  // A driven value of 2.5 comes out as 1 and -0.3 stays as it is; the second argument makes no
  // difference to the curve.
  syshaper::shapeChannels(*this, drive, [](double x, uint32_t) { return syshaper::clampUnit(x); });
}

PLEXA_CLASS_INFO(SyModuleWSHardClip, plexa::methodTable(), plexa::constantTable())
