// A sine read straight from a phase accumulator in radians. Its own block compute reads its
// control inputs once per block and runs one sine per frame; that path has no hard sync.
#pragma once

#include "sources/OscSinePureKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscSinePure : public plexa::ScriptClass<SyModuleOscSinePure, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscSinePure>);

  enum : uint32_t { kVolume, kPitch, kPhase, kSync };

  SyModuleOscSinePure() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The frames of a run of the per-sample evaluation (graph/FrameRun.h), each bit as its single
  // steps give.
  void runFrames(uint32_t numFrames);

  OscSinePureKernel kernel;
};
