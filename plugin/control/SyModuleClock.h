// A master clock for a patch: a tempo in beats per minute, beat, multiplied (with swing) and
// divided gate outputs on exact frames, run and reset inputs. The arithmetic is ClockKernel's.
#pragma once

#include <cstdint>

#include "control/ClockKernel.h"
#include "graph/SyModule.h"

class SyModuleClock : public plexa::ScriptClass<SyModuleClock, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleClock>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kBpm, kMul, kDiv, kSwing, kRun, kReset };
  enum : uint32_t { kOutBeat, kOutMul, kOutDiv };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record has no settings, only its version: the clock's settings are its inputs.
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  ClockKernel kernel;
};
