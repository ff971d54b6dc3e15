// The kernel of a phase-driven oscillator, once for all of them: a phase accumulator that a sync
// pulse restarts, advances by the increment per step and wraps into one period, and a waveform
// read from it. Each oscillator is this template over its own kernel class (Derived), which gives
//
//   static constexpr Phase kPeriod;                      // 1 cycle, or 2 pi for radians
//   static double shape(Phase phase, const Controls& c);  // the value before output level/offset
//
// and may scale the increment into its phase unit with stepIncrement (cycles by default).
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/OutputScale.h"
#include "sources/OscKernel.h"

template <class Derived, class Phase>
class OscPhaseKernel : public OscKernel {
 public:
  // What the ports deliver for a step: held for a whole block by the block loop.
  struct Controls {
    float volume = 1.0f;
    float phaseOffset = 0.0f;  // the phase input, added to the phase for the waveform only
    float pulseWidth = 0.5f;   // the fraction of the cycle the pulses stay high (setPulseWidth)
    double increment = 0.0;    // frequency / mix rate: cycles per sample period
  };

  void reset() { phase = Phase(0); }

  void setVolume(float v) { controls.volume = v; }
  void setPhaseOffset(float d) { controls.phaseOffset = d; }
  void setIncrement(double cyclesPerSample) {
    controls.increment = cyclesPerSample;
    heldIncrement = false;
  }
  // The increment of a frequency in Hz at a mix rate. The per-sample step sets it every sample:
  // while both hold (the same bits) the quotient is the one already there.
  void setFrequency(float hz, float rate) {
    if (std::bit_cast<uint32_t>(hz) == heldHz && std::bit_cast<uint32_t>(rate) == heldRate &&
        heldIncrement) {
      return;
    }
    heldHz = std::bit_cast<uint32_t>(hz);
    heldRate = std::bit_cast<uint32_t>(rate);
    heldIncrement = true;
    controls.increment = double(hz) / double(rate);
  }

  // One step standing for `steps` sample periods; restart is the sync test's verdict. Returns the
  // waveform value and whether the phase wrapped.
  double process(bool restart, uint32_t steps, bool& wrapped) {
    if (restart) phase = Phase(0);
    const double y = Derived::shape(phase, controls);
    wrapped = advance(phase, Derived::stepIncrement(controls.increment), steps, Derived::kPeriod);
    return y;
  }

  // numFrames single steps with the controls held: sync is read at sync[k x syncStride] (stride 0
  // for a block-rate input), smp and syncOut receive one value per frame, the sync output being 1
  // on a wrap and otherwise the sync value passed on.
  void processBlock(const float* sync, uint32_t syncStride, SyncTest test, float* smp,
                    OutputScale smpScale, float* syncOut, OutputScale syncScale,
                    uint32_t numFrames) {
    const Controls c = controls;
    const double inc = Derived::stepIncrement(c.increment);
    Phase p = phase;
    for (uint32_t k = 0; k < numFrames; ++k) {
      const float s = sync[k * syncStride];
      if (test.restarts(s)) p = Phase(0);
      smp[k] = smpScale(Derived::shape(p, c));
      const bool wrapped = advance(p, inc, 1, Derived::kPeriod);
      syncOut[k] = syncScale(wrapped ? 1.0 : double(s));
    }
    phase = p;
  }

  // The increment of the phase per sample period, in the phase's unit.
  static double stepIncrement(double cyclesPerSample) { return cyclesPerSample; }

  Phase phase = Phase(0);  // [0, kPeriod) after each step
  Controls controls;

 private:
  // The frequency and mix rate (their bits) controls.increment was last computed from.
  uint32_t heldHz = 0;
  uint32_t heldRate = 0;
  bool heldIncrement = false;
};
