/*
 * Bends the driven signal along a quarter sine, frame by frame, using the shared shaper helper to
 * visit the channels.
 */
#include "filters/SyModuleWSSin.h"

#include <cmath>

#include "filters/SyShaper.h"

namespace {

// name      mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f},
};

constexpr double kPi = 3.141592653589793;

}  // namespace

void SyModuleWSSin::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
  declareInputs(kInputs);
  declareOutputs(syshaper::kOutputs);
}

void SyModuleWSSin::doCalc(uint32_t) {
  const double drive = inputs[kDrive]->value[0];
  syshaper::shapeChannels(*this, drive, [](double x, uint32_t) {
    // [-1, 1] onto the sine's first quarter, [0, pi / 2], and its 0 ... 1 back onto [-1, 1].
    const double d = 0.5 * syshaper::clampUnit(x) + 0.5;
    // An input of -0.5 gives d = 0.25 and 2 sin(pi / 8) - 1, about -0.2346. The clamp keeps the
    // arc rising: unclamped, 3 would give d = 2 and fall back to -1.
    return 2.0 * std::sin((d * kPi) * 0.5) - 1.0;
  });
}

PLEXA_CLASS_INFO(SyModuleWSSin, plexa::methodTable(), plexa::constantTable())
