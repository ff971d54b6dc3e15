/*
 * Declares the ports and computes single frames of the lopsided curve, sample by sample in
 * doCalc's lambda.
 */
#include "filters/SyModuleWSTanhAsym.h"

#include <cmath>

#include "filters/SyShaper.h"
#include "dsp/Numeric.h"

namespace {

// name      mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"drive", SYPORT_MODE_SE, 1.0f, 16.0f, 1.0f},
};

}  // namespace

void SyModuleWSTanhAsym::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
  declareInputs(kInputs);
  declareOutputs(syshaper::kOutputs);
}

void SyModuleWSTanhAsym::doCalc(uint32_t) {
  // Read once, from the drive's first channel, and used for the whole frame.
  const double drive = inputs[kDrive]->value[0];
  syshaper::shapeChannels(*this, drive, [](double x, uint32_t) {
    // The driven value goes into the sine unrounded; sin keeps every exponent within +-5.
    const double u = std::sin(x);
    const double up = std::exp(4.0 * u);
    const double down = std::exp(-4.0 * u);
    // The divisor is never below 2, its value at u = 0, where the numerator is 1 - 1 and silence
    // stays 0. As x nears pi, u returns to 0 and so does y.
    const double y = (up - std::exp((-4.0 * u) * 1.25)) / (up + down);
    return double(kroDenormalGuard(float(y)));
  });
}

PLEXA_CLASS_INFO(SyModuleWSTanhAsym, plexa::methodTable(), plexa::constantTable())
