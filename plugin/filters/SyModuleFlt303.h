// The envelope-swept filter of a bass-line synthesizer: a two-pole resonant low-pass whose pole
// angle is driven by its own exponentially decaying envelope, restarted by a rising `trigger`.
// Everything but the input, the output and the remembered trigger is computed in double.
#pragma once

#include <cstdint>

#include "filters/Flt303Kernel.h"
#include "graph/SyModule.h"

class SyModuleFlt303 : public plexa::ScriptClass<SyModuleFlt303, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFlt303>);

  enum : uint32_t { kSmp, kFreq, kQ, kTrigger, kEnvMod, kEnvDecay };

  SyModuleFlt303() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  Flt303Kernel kernel;
};
