// A four-input mixer for a patch: each input (mono or stereo) with its own level, a master level,
// one stereo output. A mono input goes to both channels; the output's channel count decides how
// many channels are mixed. The arithmetic is Mix4Kernel's.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"
#include "mixing/Mix4Kernel.h"

class SyModuleMix4 : public plexa::ScriptClass<SyModuleMix4, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleMix4>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kSmp1, kSmp2, kSmp3, kSmp4, kLevel1, kLevel2, kLevel3, kLevel4, kMaster };
  enum : uint32_t { kOut };

  void init() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record has no settings yet, only its version: the mixer's settings are its inputs.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  Mix4Kernel kernel;

 private:
  void setLevels(bool fromBuffers);
};
