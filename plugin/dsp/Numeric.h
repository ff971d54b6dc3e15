// Numeric helpers shared by every part of the plugin.
//
// The arithmetic model every computation follows, written out as float(double(...)): operands are
// widened to double, every intermediate is a double, and a result is rounded to a 32-bit float
// only where an explicit float(...) says so (a stored state, a port value). The build forbids
// contraction into fused multiply-adds (-ffp-contract=off) and fast-math, so each expression is
// evaluated as written, operation by operation, and gives the same bits at every optimisation
// level and on every machine with IEEE doubles.
#pragma once

#include <cmath>
#include <cstdint>

// Float-to-integer conversion truncating toward zero, defined for every input: NaN gives 0 and
// values beyond the range saturate (a plain cast would be undefined behaviour there).
inline int32_t kroTruncate(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

inline uint32_t kroTruncateUnsigned(double x) {
  if (!(x == x) || x <= 0.0) return 0;
  if (x >= 4294967295.0) return UINT32_MAX;
  return uint32_t(x);
}

// The denormal guard: (y + 10) - 10 in double, rounded to a 32-bit float. Values too small to
// change a sum with 10 become exact zeros; ordinary values come through unchanged.
inline float kroDenormalGuard(double y) { return float((y + 10.0) - 10.0); }

// x limited to [lo, hi]: above hi gives hi, below lo gives lo. A NaN fails both comparisons and
// passes unchanged, as with the input clamps; callers that need a number test for it themselves.
template <class T>
constexpr T kroClamp(T x, T lo, T hi) {
  if (x > hi) return hi;
  if (x < lo) return lo;
  return x;
}
