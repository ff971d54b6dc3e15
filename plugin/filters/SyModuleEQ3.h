// A three-band equaliser: two cascades of four one-pole lowpass filters split the signal at a low
// and a high corner; the low band is the first cascade, the high band the input less the second,
// the middle what is left, each against the input of three steps ago to line up with the
// cascades' delay. The bands are weighted by three gains and summed.
#pragma once

#include <cstdint>

#include "filters/EQ3Kernel.h"
#include "graph/SyModule.h"

class SyModuleEQ3 : public plexa::ScriptClass<SyModuleEQ3, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleEQ3>);

  enum : uint32_t { kSmp, kFreqLo, kGainLo, kFreqHi, kGainHi, kGainMid };
  enum : uint32_t { kOutSmp };

  SyModuleEQ3() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  EQ3Kernel kernel;
};
