// An ADSR envelope for a patch: the gate starts the attack and the release, the four stage
// settings come in as block-rate inputs, and the envelope and a one-frame end-of-cycle trigger
// go out. The arithmetic is EnvADSRKernel's; the times follow the module's mix rate.
#pragma once

#include <cstdint>

#include "control/EnvADSRKernel.h"
#include "graph/SyModule.h"

class SyModuleEnvADSR : public plexa::ScriptClass<SyModuleEnvADSR, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleEnvADSR>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kGate, kAttack, kDecay, kSustain, kRelease, kCurve };
  enum : uint32_t { kOutSmp, kOutEoc };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record has no settings yet, only its version: the envelope's settings are its inputs.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  EnvADSRKernel kernel;
};
