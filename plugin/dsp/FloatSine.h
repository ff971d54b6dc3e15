// float(ExactMath::sin(x) * v) and float(ExactMath::cos(x) * v), bit for bit, at a fraction of
// their cost, one value or a block at a time (the block loop vectorises).
//
// Why it is exact: only the float is kept. A cheap double approximation of sin x, multiplied by v,
// lands within a tiny proven distance of the exact sine's product; both then round to the same
// float unless a float rounding boundary lies between them. So the approximation's product p is
// widened by a half width h on both sides, far more than the two can be apart, and when p - h and
// p + h round to the same float, float(p) is the exact sine's float as well (rounding is
// monotonic). Otherwise, or for an x that is not finite or beyond the proven range, it calls
// ExactMath and returns what it gives.
// That happens for about 2 h / 2^-23.5, some 5 in a million values.
//
// The bound, derived and checked in exact arithmetic by tests/dsp/float_sine_bound.py:
//   - the reduction r = x - k pi/2 (k nearest to x 2/pi) with pi/2 in three parts of 38, 38 and
//     53 bits, all positive (so that x = -0 stays -0 through the subtractions): k P1 and k P2 are
//     exact for |k| < 2^15, and so are the first subtractions wherever cancellation could hurt;
//     what is left is relative to r, and no double with |x| <= 2^15 lies closer than 2^-60.49 to
//     a multiple of pi/2. Relative error of r: 2^-52.
//   - Taylor polynomials of sin to r^15 and cos to r^16 on |r| <= pi/4: 2^-50.8 and 2^-49.6.
//   - ExactMath's sin and cos are trusted to within 1 ulp of the exact value (they are correctly
//     rounded: within half an ulp).
// With the products' roundings, the two products are within 2^-48.97 relative of each other; the
// half width is 2^-42 relative, 125 times that.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/ExactMath.h"
#include "dsp/PlainEvaluation.h"

class FloatSine {
 public:
  // float(ExactMath::sin(x) * v) and float(ExactMath::cos(x) * v); theirs in the plain evaluation.
  static float sin(double x, double v) {
    float y;
    return !syPlainEvaluation() && check(approxOne(x, 0), x, v, y) == 0 ? y : float(ExactMath::sin(x) * v);
  }
  static float cos(double x, double v) {
    float y;
    return !syPlainEvaluation() && check(approxOne(x, 1), x, v, y) == 0 ? y : float(ExactMath::cos(x) * v);
  }

  // y[i] = float(ExactMath::sin(x[i]) * v) for i < n, with the widest vectors the processor has
  // (ExactMath's, one by one, in the plain evaluation).
  static void sinBlock(const double* x, double v, float* y, uint32_t n);
  // The same for the baseline instruction set and for AVX2 (only where hasAvx2()).
  static void sinBlockBaseline(const double* x, double v, float* y, uint32_t n);
  static void sinBlockAvx2(const double* x, double v, float* y, uint32_t n);
  static bool hasAvx2();

  // The argument reduction: pi/2 in three parts, 2/pi rounded, and the range they are proven for.
  static constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
  static constexpr double kP1 = 0x1.921fb54440000p+0;
  static constexpr double kP2 = 0x1.68c234c4c0000p-39;
  static constexpr double kP3 = 0x1.98a2e03707345p-77;
  static constexpr double kRange = 32768.0;
  // The rounding test's half width, relative to the product.
  static constexpr double kHalfWidth = 0x1p-42;

  // sin(x) for quarter = 0 and cos(x) for quarter = 1, to within the bound above for finite
  // |x| <= kRange; anything for other x. Both polynomials and a choice by masks, so that a loop
  // over it has no branch and vectorises.
  static double approx(double x, uint64_t quarter) {
    double r;
    const uint64_t q = reduce(x, r) + quarter;
    const double z = r * r;
    const double s = sinOf(r, z);
    const double c = cosOf(z);
    // Quadrant q: sin, cos, -sin, -cos.
    const uint64_t useCos = uint64_t(0) - (q & 1);
    const uint64_t sign = (q & 2) << 62;
    const uint64_t bits =
        (std::bit_cast<uint64_t>(c) & useCos) | (std::bit_cast<uint64_t>(s) & ~useCos);
    return std::bit_cast<double>(bits ^ sign);
  }

  // The same with a branch to the one polynomial needed: the faster form for a single value.
  static double approxOne(double x, uint64_t quarter) {
    double r;
    const uint64_t q = reduce(x, r) + quarter;
    const double z = r * r;
    const double y = (q & 1) ? cosOf(z) : sinOf(r, z);
    return (q & 2) ? -y : y;
  }

  // r = x - k pi/2 with k nearest to x 2/pi; returns bits whose lowest two are k's, the quadrant.
  static uint64_t reduce(double x, double& r) {
    // Adding 1.5 x 2^52 rounds to an integer held in the low bits of the sum, with no conversion
    // to an integer type (which the baseline vector instructions lack).
    constexpr double kRound = 0x1.8p52;
    const double t = x * kTwoOverPi + kRound;
    const double k = t - kRound;
    r = ((x - k * kP1) - k * kP2) - k * kP3;
    return std::bit_cast<uint64_t>(t);
  }

  // The Taylor polynomials in z = r^2, in Estrin's order (shorter chains than Horner's).
  // sin r = r (1 + z Q(z)): the product keeps the sign of r = -0.
  static double sinOf(double r, double z) {
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double q = (-1.0 / 6.0 + z * (1.0 / 120.0)) +
                     z2 * (-1.0 / 5040.0 + z * (1.0 / 362880.0)) +
                     z4 * ((-1.0 / 39916800.0 + z * (1.0 / 6227020800.0)) +
                           z2 * (-1.0 / 1307674368000.0));
    return r * (1.0 + z * q);
  }
  static double cosOf(double z) {
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double q = (-1.0 / 2.0 + z * (1.0 / 24.0)) + z2 * (-1.0 / 720.0 + z * (1.0 / 40320.0)) +
                     z4 * ((-1.0 / 3628800.0 + z * (1.0 / 479001600.0)) +
                           z2 * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0)));
    return 1.0 + z * q;
  }

  // Sets y to float(s * v), s being the approximation at x, and returns 0 where that is the exact
  // float too. Integer tests on the bits, because GCC keeps a floating-point comparison (which
  // may trap on a NaN) out of a vector loop.
  static uint32_t check(double s, double x, double v, float& y) {
    const double p = s * v;
    const double h = std::fabs(p) * kHalfWidth;
    y = float(p);
    const uint32_t lo = std::bit_cast<uint32_t>(float(p - h)) & kFloatMagnitude;
    const uint32_t hi = std::bit_cast<uint32_t>(float(p + h)) & kFloatMagnitude;
    // p - h and p + h have the sign of p, and both are zeros when p is: their magnitudes decide.
    const uint32_t differ = lo ^ hi;
    // An infinite or NaN p (from v), or one beyond the float range, gives an infinite or NaN
    // float(p - h), whose magnitude could hide a difference: ExactMath decides those.
    const uint32_t notFinite = (kFloatMaxBits - lo) >> 31;
    // |x| above the range, infinite or NaN: the magnitudes' bits order as the numbers do.
    const uint64_t absX = std::bit_cast<uint64_t>(x) & kDoubleMagnitude;
    const uint32_t outOfRange = uint32_t((std::bit_cast<uint64_t>(kRange) - absX) >> 63);
    return differ | notFinite | outOfRange;
  }

 private:
  static constexpr uint32_t kFloatMagnitude = 0x7fffffffu;
  static constexpr uint32_t kFloatMaxBits = 0x7f7fffffu;
  static constexpr uint64_t kDoubleMagnitude = 0x7fffffffffffffffu;
};
