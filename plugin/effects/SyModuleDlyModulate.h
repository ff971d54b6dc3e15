// A chorus/flanger delay: a ring of 48000 cells per channel written one cell a step, read by a
// fixed tap L cells behind and by a second tap whose distance a sine LFO sweeps around L, read
// with linear interpolation. Both taps mix into the output, and the feedback blends the fixed-tap
// mix with the output.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleDlyModulate : public plexa::ScriptClass<SyModuleDlyModulate, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleDlyModulate>);

  enum : uint32_t {
    kSmp, kAmount, kMillisec, kFeedback, kDepth, kSpeed, kModAmount, kDlyAmount, kModFbkAmount
  };

  static constexpr int32_t kRingSize = 48000;
  static constexpr uint32_t kChannels = 2;
  // The LFO's limits in Hz.
  static constexpr double kMinRate = 0.0001;
  static constexpr double kMaxRate = 16000.0;

  SyModuleDlyModulate();
  ~SyModuleDlyModulate() override;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // --- fields ------------------------------------------------------------------------------------
  int32_t writeIndex = 0;    // cell written this step, 0 ... kRingSize - 1
  float lfoPhase = 0.0f;     // radians, below 2 pi
  float* memory = nullptr;   // kChannels blocks of kRingSize floats, owned

 private:
  float* block(uint32_t channel) { return memory + channel * uint32_t(kRingSize); }
  void advanceLfo(float speed, uint32_t steps);
};
