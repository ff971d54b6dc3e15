// A sample player for a patch: plays the interleaved stereo frames of a float array (the arrays
// SyModuleExtSample plays) from a trigger, one-shot or looped (setLoop), at a speed, between a
// start and an end given as fractions of the array, and reports where it is. The arithmetic is
// SamplerKernel's. The array is borrowed, as by SyModuleExtSample: it must outlive its use; the
// attached frames stay attached across a reset.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"
#include "sources/SamplerKernel.h"

class SyModuleSampler : public plexa::ScriptClass<SyModuleSampler, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleSampler>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kTrigger, kSpeed, kStart, kEnd };
  enum : uint32_t { kOutSmp, kOutPos };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record: version 1, then the loop switch (8 bits). The frames are the script's to attach.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  // --- script methods ----------------------------------------------------------------------------
  // A host float array of at least 2 elements attaches its frames (element count / 2); anything
  // else detaches them. Either way playback stops until the next trigger.
  void setSamples(KRO_Object* array);
  void setLoop(int32_t on) { kernel.setLoop(on != 0); }
  int32_t getLoop() { return kernel.loop ? 1 : 0; }

  SamplerKernel kernel;
};
