// A pass-through module: input i feeds output i, scaled only by the output's level and offset. A
// fixed bank of 48 inputs and 48 outputs is declared, of which a script-selected number is active,
// so one instance can gather or hand out a group of signals (a patch's parameters set through
// reset values, say). An unconnected input in the trigger clamp mode delivers its reset value for
// one sample and then falls back to zero.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleIO : public plexa::ScriptClass<SyModuleIO, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleIO>);

  static constexpr uint32_t SYMODULEIO_MAX_IO_CHANNELS = 48;

  SyModuleIO() = default;

  uint32_t getNumInputs() override { return numIoInputs; }
  uint32_t getNumOutputs() override { return numIoOutputs; }
  void init() override;
  // reset is the module base's: the counts are settings, not state.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  // --- script methods ----------------------------------------------------------------------------
  void setNumInputs(int32_t n);
  void setNumOutputs(int32_t n);

  // --- fields ------------------------------------------------------------------------------------
  // Active counts, 1 ... the declared counts once init has run; 0 before, so that a module that
  // was never initialised touches no port.
  uint32_t numIoInputs = 0;
  uint32_t numIoOutputs = 0;

 private:
  // Pairs input i with output i: the active inputs that have a declared output.
  uint32_t numPairs() const;
};
