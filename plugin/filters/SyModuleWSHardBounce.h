// Wave folding: the driven signal is reflected at the edges -1 and 1 until it lies between them,
// keeping the damping's fraction of its overshoot at each bounce (1: lossless, 0: onto the edge).
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleWSHardBounce : public plexa::ScriptClass<SyModuleWSHardBounce, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSHardBounce>);

  enum : uint32_t { kSmp, kDrive, kDamping };

  SyModuleWSHardBounce() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;

  // Rounds of reflection a value gets before what is still outside lands on its edge. Any value
  // a signal of ordinary size produces settles long before; the bound only keeps a huge value
  // with a damping just below 1, whose overshoot shrinks by a hair per bounce, from stalling.
  static constexpr uint32_t kMaxRounds = 1024;

  // x reflected into [-1, 1] with damping a in [0, 1] (or NaN, which passes through).
  static double bounce(double x, double a);
};
