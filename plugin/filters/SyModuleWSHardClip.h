// Hard clipping: the driven signal limited to [-1, 1].
#pragma once

#include <cstdint>

#include "filters/WSHardClipKernel.h"
#include "graph/SyModule.h"

class SyModuleWSHardClip : public plexa::ScriptClass<SyModuleWSHardClip, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSHardClip>);

  enum : uint32_t { kSmp, kDrive };

  SyModuleWSHardClip() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  WSHardClipKernel kernel;
};
