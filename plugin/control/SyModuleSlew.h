// A slew limiter for a patch: the output follows `smp` no faster than the rise and fall times
// allow, linearly or exponentially; a glide on a pitch, a smoother for steps, one or two channels.
// The arithmetic is SlewKernel's.
#pragma once

#include <cstdint>

#include "control/SlewKernel.h"
#include "graph/SyModule.h"

class SyModuleSlew : public plexa::ScriptClass<SyModuleSlew, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleSlew>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kSmp, kRise, kFall, kResponse };
  enum : uint32_t { kOut };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record has no settings, only its version: the slew's settings are its inputs.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  SlewKernel kernel;
};
