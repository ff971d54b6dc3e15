#include "filters/SyModuleWSTanh.h"

#include <cmath>

#include "filters/SyShaper.h"
#include "dsp/Numeric.h"

namespace {

// name      mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f},
};

}  // namespace

void SyModuleWSTanh::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
  declareInputs(kInputs);
  declareOutputs(syshaper::kOutputs);
}

void SyModuleWSTanh::doCalc(uint32_t) {
  const double drive = inputs[kDrive]->value[0];
  syshaper::shapeChannels(*this, drive, [](double x, uint32_t) {
    // The driven value and the curve are both stored as floats before the guard.
    const float y = float(std::tanh(double(float(x))));
    return double(kroDenormalGuard(y));
  });
}

PLEXA_CLASS_INFO(SyModuleWSTanh, plexa::methodTable(), plexa::constantTable())
