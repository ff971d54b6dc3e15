// The unity test of the block fast paths: a gain within 1e-6 of 1 and an offset within 1e-6 of 0
// count as exactly 1 and 0, so that a plain copy or add can stand in for the scaled one.
#pragma once

// The single-precision value of 1e-6; the comparisons run in double.
inline constexpr float kSyUnityEpsilon = 1e-6f;

inline bool syIsUnityGain(float gain) {
  return double(gain) - double(kSyUnityEpsilon) <= 1.0 && double(gain) + double(kSyUnityEpsilon) >= 1.0;
}

inline bool syIsZeroOffset(float offset) {
  return double(offset) - double(kSyUnityEpsilon) <= 0.0 &&
         double(offset) + double(kSyUnityEpsilon) >= 0.0;
}
