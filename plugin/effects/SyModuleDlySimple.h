// An echo: a ring of up to 48000 cells per channel, written at a position that moves 1/speed
// cells a step and read one cell ahead of it (less a time shift), with wet/dry mix, feedback of
// the mixed output, tempo sync through the tick duration, a freeze that loops the memory, and a
// periodic two-tap smoothing of the whole ring ("dampen").
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleDlySimple : public plexa::ScriptClass<SyModuleDlySimple, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleDlySimple>);

  enum : uint32_t {
    kSmp, kAmount, kMillisec, kFeedback, kTimeshift, kSync, kDampen, kFreeze, kSpeed
  };

  // Cells of the ring per channel, and the two cells after it: this step's input (after freeze)
  // and this step's output before the output's level and offset.
  static constexpr uint32_t kRingSize = 48000;
  static constexpr uint32_t kInputCell = kRingSize;
  static constexpr uint32_t kOutputCell = kRingSize + 1;
  static constexpr uint32_t kBlockSize = kRingSize + 2;
  static constexpr uint32_t kChannels = 2;
  // Steps between two smoothing passes.
  static constexpr int32_t kDampPeriod = 2048;
  // The most cells the position moves in one step, either way.
  static constexpr float kMaxIncrement = 32.0f;

  SyModuleDlySimple();
  ~SyModuleDlySimple() override;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void setTickDuration(float duration) override { tickDuration = duration; }

  // --- fields ------------------------------------------------------------------------------------
  float position = 0.0f;      // write position in cells, in [0, L); its integer part is written
  float* memory = nullptr;    // kChannels blocks of kBlockSize floats, owned
  float tickDuration = 1.0f;  // multiplies millisec under sync; 1 until set: millisec as it is
  int32_t dampCounter = 0;    // steps counted towards the next smoothing pass

 private:
  float* block(uint32_t channel) { return memory + channel * kBlockSize; }
  void dampen(float d, int32_t L, uint32_t numChannels);
};
