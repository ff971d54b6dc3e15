#include "filters/WSHardBounceKernel.h"

#include <cmath>

double WSHardBounceKernel::bounce(double x, double a) {
  // An infinite value has no place to bounce to; it stays on the edge it went past, where a
  // damping of 0 puts every overshoot (the reflection formula would give NaN or never end).
  if (std::isinf(x)) return x > 0.0 ? 1.0 : -1.0;
  // A lossless reflection repeats every 4: whole periods go first, in one exact fmod. Where the
  // rounds below are exact (|x| up to 2^53) this gives their very result, and beyond, where they
  // stop making progress, the true fold.
  if (a == 1.0) x = std::fmod(x, 4.0);
  for (uint32_t round = 0; round < kMaxRounds && (x > 1.0 || x < -1.0); ++round) {
    if (x > 1.0) x = 1.0 - a * (x - 1.0);
    if (x < -1.0) x = a * (-1.0 - x) - 1.0;
  }
  return syClampUnit(x);
}
