// A voltage-controlled amplifier for a patch: the signal (mono or stereo) times the gain times the
// control, linear or exponential (setLinear). The output's channel count decides how many
// channels are computed; a mono signal feeds both channels of a stereo output. The arithmetic
// is VCAKernel's.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"
#include "mixing/VCAKernel.h"

class SyModuleVCA : public plexa::ScriptClass<SyModuleVCA, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleVCA>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kSmp, kCv, kGain };
  enum : uint32_t { kOut };

  void init() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record: version 1, then the response as one byte (1 linear, 0 exponential).
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  // --- script methods ----------------------------------------------------------------------------
  // Non-zero: the linear response (the default); 0: the exponential one.
  void setLinear(int32_t on) { kernel.setLinear(on != 0); }
  int32_t getLinear() { return kernel.linear ? 1 : 0; }

  VCAKernel kernel;
};
