// The base of every oscillator and noise source. It borrows an optional frequency table through
// which `pitch` is read as a note number, holds the switch for zero-crossing hard sync, writes the
// oscillators' shared stream record, and gives the phase-driven subclasses their common steps:
// pitch to increment, the sync test, the phase wrap and the `sync` output.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "graph/SyModule.h"

class SyModuleOsc : public plexa::ScriptClass<SyModuleOsc, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOsc>);

  // A table holds at least this many entries: notes 0 ... 127.
  static constexpr uint32_t kFreqTableSize = 128;
  static constexpr uint16_t kStreamVersion = 2;
  // 2 pi as the sine's phase unit.
  static constexpr double kTwoPi = 6.283185307179586;

  SyModuleOsc() = default;

  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  // --- script methods ----------------------------------------------------------------------------
  void setFreqTable(KRO_Object* array);
  void setEnableLinear(int32_t flag) { enableLinear = flag; }
  int32_t getEnableLinear() { return enableLinear; }
  void setEnableSyncZeroX(int32_t flag) { enableSyncZeroX = flag; }
  int32_t getEnableSyncZeroX() { return enableSyncZeroX; }

  // The piecewise-linear note-to-frequency lookup; odd in x: lookup(-x) = -lookup(x).
  static float freqTableLookup(const float* table, float x);

  // --- fields ------------------------------------------------------------------------------------
  const float* freqTable = nullptr;  // a float array's elements, borrowed
  int32_t enableLinear = 0;          // nonzero: pitch is a note number looked up in freqTable
  int32_t enableSyncZeroX = 0;       // nonzero: sync restarts on a change of sign

 protected:
  // Inputs shared by the triangles and the oversampled saw, and by the two pulses.
  // name          mode            min    max      reset
  static constexpr PortSpec kPhaseOscInputs[] = {
      {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f},
      {"pitch", SYPORT_MODE_BE, 5.0f, 2000.0f, 440.0f},
      {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
      {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f},
  };
  static constexpr PortSpec kPulseOscInputs[] = {
      {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f},
      {"pitch", SYPORT_MODE_BE, 5.0f, 2000.0f, 440.0f},
      {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
      {"pulsewidth", SYPORT_MODE_BE, 0.0f, 1.0f, 0.5f},
      {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f},
  };

  // Outputs of every phase-driven oscillator.
  enum : uint32_t { kOutSmp = 0, kOutSync = 1 };
  // name     mode
  static constexpr OutputSpec kPhaseOscOutputs[] = {
      {"smp", SYPORT_MODE_SE},
      {"sync", SYPORT_MODE_SE},
  };

  // The frequency in Hz a pitch input's value stands for: looked up in the table when one is set
  // and switched on, otherwise the value itself.
  float frequency(float pitch) const;

  // The init of a phase-driven oscillator: the base init, these inputs, then smp and sync.
  void declarePhaseOscPorts(std::span<const PortSpec> inputTable) {
    static_assert(syPortsAre(kPhaseOscOutputs, {{kOutSmp, "smp"}, {kOutSync, "sync"}}));
    SyModuleOsc::init();
    declareInputs(inputTable);
    declareOutputs(kPhaseOscOutputs);
  }

  // The phase increment per sample period, in cycles, for a pitch input's value.
  double increment(float pitch) const;

  // The sync test that opens every step: a positive sync value, or with zero-crossing sync a sign
  // bit that differs from the one the input held before this sample.
  bool syncRestarts(const SyInput* sync) const;

  // phase += increment x steps, then the wrap into [0, period). Returns whether it wrapped.
  template <class Phase>
  static bool advance(Phase& phase, double increment, uint32_t steps, Phase period) {
    phase = Phase(double(phase) + increment * double(steps));
    return wrapState(phase, period);
  }

  // While phase >= period subtract it, then while phase < 0 add it, each step at the phase's own
  // width; returns whether either loop ran. Beyond kMaxWrapPeriods periods the whole periods go
  // in one exact fmod first (for a phase in cycles the same result as subtracting 1 that often,
  // since each such subtraction is exact), and an infinite phase, which no loop brings back,
  // becomes 0: a runaway value never stalls the library. NaN runs neither loop and stays.
  template <class Phase>
  static bool wrap(Phase& phase, Phase period) {
    if (!(phase >= period || phase < Phase(0))) return false;
    if (std::isinf(phase)) {
      phase = Phase(0);
      return true;
    }
    if (std::fabs(double(phase)) >= kMaxWrapPeriods * double(period))
      phase = Phase(std::fmod(double(phase), double(period)));
    while (phase >= period) phase = Phase(double(phase) - double(period));
    while (phase < Phase(0)) phase = Phase(double(phase) + double(period));
    return true;
  }

  // The wrap of a phase that is kept from step to step. A NaN there (left by a NaN pitch or mix
  // rate) restarts at 0, so the oscillator recovers once its inputs do instead of staying NaN
  // until a reset.
  template <class Phase>
  static bool wrapState(Phase& phase, Phase period) {
    const bool wrapped = wrap(phase, period);
    if (std::isnan(phase)) phase = Phase(0);
    return wrapped;
  }

  // Output value of a port: y x level + offset.
  void writeOutput(uint32_t index, double y) {
    SyOutput* out = outputs[index];
    out->value[0] = float(y * double(out->level) + double(out->offset));
  }

  // The `sync` output: 1 on a wrap, otherwise the incoming sync value passed on.
  void writeSyncOutput(bool wrapped, float sync) {
    writeOutput(kOutSync, wrapped ? 1.0 : double(sync));
  }

 private:
  static constexpr double kMaxWrapPeriods = 1024.0;
};
