// The envelope-swept filter of a bass-line synthesizer: a two-pole resonant low-pass whose pole
// angle is driven by its own exponentially decaying envelope, restarted by a rising `trigger`.
// Everything but the input, the output and the remembered trigger is computed in double.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleFlt303 : public plexa::ScriptClass<SyModuleFlt303, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFlt303>);

  enum : uint32_t { kSmp, kFreq, kQ, kTrigger, kEnvMod, kEnvDecay };

  SyModuleFlt303() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // This step's derived parameters.
  double cut = 0.0;
  double reso = 0.0;
  double envMod = 0.0;
  double envDecay = 0.0;
  double decayMul = 0.0;  // applied to the envelope once per decay period
  double resDiv = 0.0;    // divisor of the pole-radius exponent

  // Feedback coefficients.
  double a1 = 0.0;
  double a2 = 0.0;

  // Envelope, in radians per sample: it jumps to envPeak on a trigger and decays towards 0, so
  // the pole angle glides from 2 (envBase + envPeak) back down to 2 envBase.
  double envValue = 0.0;
  double envBase = 0.0;
  double envPeak = 0.0;
  int32_t decayPeriod = 1;   // samples per decay step
  int32_t decayCounter = 0;  // samples since the last decay step
  float prevTrigger = -1.0f;

  // Filter history of one channel: the last output, the one before, and the current output.
  struct History {
    double d1 = 0.0;
    double d2 = 0.0;
    double d0 = 0.0;
  };
  History history[2];
};
