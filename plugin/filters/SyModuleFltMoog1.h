// A four-pole ladder low-pass: four one-pole stages with resonance feedback from the last one,
// which is softly clipped by a cubic. A gain compensation lifts resonant low-cutoff settings;
// three output modes give the low-pass, the input minus it, and twice it minus the input.
#pragma once

#include <cstdint>

#include "filters/FltMoog1Kernel.h"
#include "graph/SyModule.h"

class SyModuleFltMoog1 : public plexa::ScriptClass<SyModuleFltMoog1, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFltMoog1>);

  enum : uint32_t { kSmp, kType, kFreq, kQ };

  SyModuleFltMoog1() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  FltMoog1Kernel kernel;

 private:
  // Ladders side by side (graph/SideBySide.h): the direct block path's test, and its loop over
  // a group of ladders.
  static bool readyBesideOthers(SyModule* m);
  static void runBesideOthers(SyModule* const* group, uint32_t count, uint32_t numFrames);
  static const SideBySide kSideBySide;
};
