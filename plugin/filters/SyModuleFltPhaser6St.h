// A six-stage phaser: the signal plus some of the chain's last output runs through six identical
// first-order all-pass stages, whose shared coefficient a sine LFO sweeps between two corner
// frequencies, and the chain's output is mixed back onto the dry signal.
#pragma once

#include <cstdint>

#include "filters/FltPhaser6StKernel.h"
#include "graph/SyModule.h"

class SyModuleFltPhaser6St : public plexa::ScriptClass<SyModuleFltPhaser6St, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFltPhaser6St>);

  enum : uint32_t { kSmp, kFreqLo, kFreqHi, kFeedback, kRate, kDepth };
  enum : uint32_t { kOutSmp };

  SyModuleFltPhaser6St() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  FltPhaser6StKernel kernel;
};
