// A four-pole ladder low-pass: four one-pole stages with resonance feedback from the last one,
// which is softly clipped by a cubic. A gain compensation lifts resonant low-cutoff settings;
// three output modes give the low-pass, the input minus it, and twice it minus the input.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleFltMoog1 : public plexa::ScriptClass<SyModuleFltMoog1, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFltMoog1>);

  enum : uint32_t { kSmp, kType, kFreq, kQ };
  enum : int32_t { kLowPass, kHighPass, kMix };

  SyModuleFltMoog1() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // Coefficients of the current step.
  float p = 0.0f;  // stage coefficient
  float k = 0.0f;  // stage feedback, 2p - 1
  float r = 0.0f;  // resonance feedback

  // Ladder state of one channel: the fed-back input, the four stage outputs, the previous input
  // and stage values, and the new last-stage value before it is committed.
  struct Ladder {
    float x = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float y3 = 0.0f;
    float y4 = 0.0f;
    float oldx = 0.0f;
    float oldy1 = 0.0f;
    float oldy2 = 0.0f;
    float oldy3 = 0.0f;
    float y4new = 0.0f;
  };
  Ladder ladder[2];
};
