// A low-frequency oscillator for a patch: six shapes (input `shape`), a rate in Hz or synced to a
// clock input, a phase offset, a reset input, bipolar or unipolar output. The arithmetic is
// LFOKernel's; it counts its phase in integers, so the rate is exact over any render.
#pragma once

#include <cstdint>

#include "control/LFOKernel.h"
#include "graph/SyModule.h"

class SyModuleLFO : public plexa::ScriptClass<SyModuleLFO, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleLFO>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kRate, kShape, kWidth, kPhase, kPolarity, kSync, kClock, kReset };
  enum : uint32_t { kOutSmp };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record has no settings, only its version: the LFO's settings are its inputs.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  LFOKernel kernel;
};
