// Logic for a patch: and, or, xor, not of gates, a comparator with hysteresis, and a gate made a
// trigger, chosen by the `op` input; the output is 0 or 1. The arithmetic is LogicKernel's.
#pragma once

#include <cstdint>

#include "control/LogicKernel.h"
#include "graph/SyModule.h"

class SyModuleLogic : public plexa::ScriptClass<SyModuleLogic, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleLogic>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kA, kB, kOp, kThreshold, kHyst };
  enum : uint32_t { kOut };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record has no settings, only its version: the settings are its inputs.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  LogicKernel kernel;
};
