// What every oscillator kernel shares: the note-to-frequency lookup through a frequency table, the
// sync test, and the phase arithmetic (advance by increment x steps, wrap into one period).
#pragma once

#include <cmath>
#include <cstdint>

class OscKernel {
 public:
  // A table holds at least this many entries: notes 0 ... 127.
  static constexpr uint32_t kFreqTableSize = 128;
  // 2 pi as the sine's phase unit.
  static constexpr double kTwoPi = 6.283185307179586;

  // The piecewise-linear note-to-frequency lookup; odd in x: lookup(-x) = -lookup(x).
  static float freqTableLookup(const float* table, float x);

  // How a sync input restarts the phase: with zero-crossing sync on a change of the sign bit
  // against the value the input held before (a change between +0 and -0 counts too), otherwise
  // on any positive value.
  struct SyncTest {
    bool zeroCrossing = false;
    float previous = 0.0f;

    bool restarts(float sync) const {
      if (!zeroCrossing) return sync > 0.0f;
      return std::signbit(sync) != std::signbit(previous);
    }
  };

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

 private:
  static constexpr double kMaxWrapPeriods = 1024.0;
};
