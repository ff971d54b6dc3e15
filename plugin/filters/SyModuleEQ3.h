// A three-band equaliser: two cascades of four one-pole lowpass filters split the signal at a low
// and a high corner; the low band is the first cascade, the high band the input less the second,
// the middle what is left, each against the input of three steps ago to line up with the
// cascades' delay. The bands are weighted by three gains and summed.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleEQ3 : public plexa::ScriptClass<SyModuleEQ3, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleEQ3>);

  enum : uint32_t { kSmp, kFreqLo, kGainLo, kFreqHi, kGainHi, kGainMid };
  enum : uint32_t { kOutSmp };
  static constexpr uint32_t kNumPoles = 4;
  static constexpr uint32_t kHistory = 3;

  // The history of one channel, in double precision.
  struct Channel {
    double lowPoles[kNumPoles] = {};
    double highPoles[kNumPoles] = {};
    double inputHistory[kHistory] = {};  // the input of one, two and three steps ago
  };

  // What one step shares among the channels.
  struct Coefficients {
    double lf;  // low cascade
    double hf;  // high cascade
    double gainLo;
    double gainMid;
    double gainHi;
    double level;   // the output's
    double offset;  // the output's
  };

  SyModuleEQ3() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  // --- state -------------------------------------------------------------------------------------
  Channel channels[2];  // per channel of `smp`

 private:
  Coefficients coefficients(float freqLo, float freqHi, float gainLo, float gainMid,
                            float gainHi) const;
  // One sample of one channel: the weighted bands, the output's level and offset applied, and
  // the history moved on.
  static float step(Channel& c, const Coefficients& k, double x);
};
