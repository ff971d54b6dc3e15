// A second-order filter with seven responses after the RBJ audio-EQ cookbook in its bandwidth
// form. Cutoff and bandwidth are jittered by the shared random source at every sample, so the
// coefficients are rebuilt at every sample; a runaway output sample is replaced by silence.
#pragma once

#include <cstdint>

#include "filters/FltBiquadRBJKernel.h"
#include "graph/SyModule.h"

class SyModuleFltBiquadRBJ : public plexa::ScriptClass<SyModuleFltBiquadRBJ, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFltBiquadRBJ>);

  enum : uint32_t { kSmp, kType, kDbGain, kFreq, kQ };

  SyModuleFltBiquadRBJ() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  FltBiquadRBJKernel kernel;
};
