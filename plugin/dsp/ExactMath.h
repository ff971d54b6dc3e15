// The plugin's own sin, cos, exp, pow, tanh and sinh: the same bits on every machine, compiler and
// libm, and correctly rounded (the double nearest to the exact value).
//
// Why they are ours: libm's forms of these functions differ between machines. glibc picks one by
// the processor, and its x86-64 form for processors without FMA rounds about one argument in 1,500
// otherwise than the form with FMA (and than 64-bit ARM's); nor is any of them correctly rounded
// everywhere (tanh is off in about 3 arguments in 100). A patch's bits would depend on the machine.
//
// How: each function is computed in double-double arithmetic (a value as the unevaluated sum of
// two doubles, about 106 bits) from IEEE additions, subtractions, multiplications and divisions
// only, which every machine rounds alike (the build forbids contraction into fused multiply-adds),
// and the high part is returned. The tables and constants are generated in exact arithmetic by
// scripts/exact_math_tables.py. The error before the last rounding stays below 2^-95 relative, so
// the result is the correctly rounded one unless the exact value lies within that of a point
// halfway between two doubles: an argument in some 2^42 (tests/dsp/exact_math_test.cpp checks
// thousands against mpmath). Whatever happens there, it happens alike on every machine.
//
// Special values follow C's rules (NaN in gives NaN, sin and cos of an infinity are NaN, exp of
// -inf is +0, pow as C99 Annex F has it). Results below 2^-1022 are rounded twice.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

class ExactMath {
 public:
  static double sin(double x);
  static double cos(double x);
  static double exp(double x);
  static double pow(double x, double y);
  static double tanh(double x);
  static double sinh(double x);

  // float(g(tanh(x))) for a g computed in doubles and monotonic in its argument (either way), bit
  // for bit as with ExactMath::tanh, at about libm's cost: libm's tanh, a few ulps from the exact
  // value on any machine, is bracketed by 2^-40 of itself; where both ends give the same float, the
  // correctly rounded tanh, which lies between them, gives it too (rounding is monotonic).
  // Elsewhere, and for NaN, ExactMath::tanh decides.
  template <class G>
  static float tanhToFloat(double x, G g) {
    const double t = std::tanh(x);
    const double h = std::fabs(t) * 0x1p-40;
    const float lo = float(g(t - h));
    if (std::bit_cast<uint32_t>(lo) == std::bit_cast<uint32_t>(float(g(t + h))) && lo == lo) return lo;
    return float(g(tanh(x)));
  }
};
