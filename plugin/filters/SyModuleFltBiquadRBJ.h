// A second-order filter with seven responses after the RBJ audio-EQ cookbook in its bandwidth
// form. Cutoff and bandwidth are jittered by the shared random source at every sample, so the
// coefficients are rebuilt at every sample; a runaway output sample is replaced by silence.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleFltBiquadRBJ : public plexa::ScriptClass<SyModuleFltBiquadRBJ, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFltBiquadRBJ>);

  enum : uint32_t { kSmp, kType, kDbGain, kFreq, kQ };
  enum : int32_t { kLowPass, kHighPass, kBandPass, kNotch, kPeaking, kLowShelf, kHighShelf };

  SyModuleFltBiquadRBJ() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // Normalised coefficients of the current step: b0/a0, b1/a0, b2/a0, a1/a0, a2/a0.
  float c0 = 0.0f;
  float c1 = 0.0f;
  float c2 = 0.0f;
  float c3 = 0.0f;
  float c4 = 0.0f;

  // Filter history of one channel: the previous two inputs and outputs.
  struct History {
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
  };
  History history[2];

 private:
  void computeCoefficients(int32_t type, double gain, float f, double bw);
};
