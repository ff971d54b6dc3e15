// A panner for a patch: a mono or stereo signal placed between the two channels of its stereo
// output by the equal-power law of PanKernel; `pan` may change from frame to frame.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"
#include "mixing/PanKernel.h"

class SyModulePan : public plexa::ScriptClass<SyModulePan, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModulePan>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kSmp, kPan };
  enum : uint32_t { kOut };

  void init() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record has no settings yet, only its version: the panner's settings are its inputs.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;
};
