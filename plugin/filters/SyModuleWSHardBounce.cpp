#include "filters/SyModuleWSHardBounce.h"

#include <cmath>

#include "dsp/Numeric.h"
#include "filters/SyShaper.h"

namespace {

// name        mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f},
    {"damping", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f},
};

}  // namespace

void SyModuleWSHardBounce::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}, {kDamping, "damping"}}));
  declareInputs(kInputs);
  declareOutputs(syshaper::kOutputs);
}

double SyModuleWSHardBounce::bounce(double x, double a) {
  // An infinite value has no place to bounce to; it stays on the edge it went past, where a
  // damping of 0 puts every overshoot (the reflection formula would give NaN or never end).
  if (std::isinf(x)) return x > 0.0 ? 1.0 : -1.0;
  // A lossless reflection repeats every 4: whole periods go first, in one exact fmod. Where the
  // rounds below are exact (|x| up to 2^53) this gives their very result, and beyond, where they
  // stop making progress, the true fold.
  if (a == 1.0) x = std::fmod(x, 4.0);
  for (uint32_t round = 0; round < kMaxRounds && (x > 1.0 || x < -1.0); ++round) {
    if (x > 1.0) x = 1.0 - a * (x - 1.0);
    if (x < -1.0) x = a * (-1.0 - x) - 1.0;
  }
  return syshaper::clampUnit(x);
}

void SyModuleWSHardBounce::doCalc(uint32_t) {
  const double drive = inputs[kDrive]->value[0];
  const double a = kroClamp(inputs[kDamping]->value[0], 0.0f, 1.0f);
  syshaper::shapeChannels(*this, drive, [a](double x, uint32_t) { return bounce(x, a); });
}

PLEXA_CLASS_INFO(SyModuleWSHardBounce, plexa::methodTable(), plexa::constantTable())
