// A stereo reverb: the Freeverb model fed its six parameters from block-rate inputs and run on
// `smp` (mono or stereo). Its own block compute walks interleaved stereo buffers in one go when
// the ports allow it, and falls back to frame-by-frame evaluation otherwise.
#pragma once

#include "effects/ReverbModel.h"
#include "graph/SyModule.h"

class SyModuleRevFreeverb : public plexa::ScriptClass<SyModuleRevFreeverb, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleRevFreeverb>);

  enum : uint32_t { kSmp, kRoomSize, kDamp, kWet, kDry, kWidth, kMode };
  enum : uint32_t { kOutSmp = 0 };

  SyModuleRevFreeverb();
  ~SyModuleRevFreeverb() override;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  ReverbModel* model = nullptr;  // owned; the reverb's one allocation

 private:
  // The six parameters, in the order the model takes them. The model's settings follow from the
  // six values alone, so the same six bits again leave it as it is: the setters run only when an
  // input has changed, not at every sample of a per-sample render.
  void feedModel(float roomSize, float damp, float wet, float dry, float width, float mode);
  bool blockFastPathApplies() const;

  // The bits last fed to the model; none before the first feed.
  uint32_t fedBits[6] = {};
  bool fed = false;
};
