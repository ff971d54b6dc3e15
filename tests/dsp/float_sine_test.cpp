// FloatSine against the correctly rounded sine it stands for, bit for bit: float(ExactMath::sin(x)
// * v) and float(ExactMath::cos(x) * v) (ExactMath is checked against mpmath in exact_math_test)
// over millions of arguments (random over the whole proven range, dense around the multiples of
// pi/2 where the reduction cancels, down to the subnormals near 0, and the special values), for
// volumes from subnormal to beyond the float range, in every form the library has.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/ExactMath.h"
#include "dsp/FloatSine.h"

namespace {

#include "FloatSineBound.inc"

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

// The bits, with every NaN as one: which NaN a product of two NaNs gives depends on the order the
// compiler puts the operands in (x86 passes on the first), so it is no property of the expression.
uint32_t bitsOrNaN(float f) { return std::isnan(f) ? 0x7fc00000u : bitsOf(f); }

TEST(FloatSineTest, TheConstantsAreTheOnesTheBoundIsProvenFor) {
  EXPECT_EQ(FloatSine::kTwoOverPi, kRefTwoOverPi);
  EXPECT_EQ(FloatSine::kP1, kRefP1);
  EXPECT_EQ(FloatSine::kP2, kRefP2);
  EXPECT_EQ(FloatSine::kP3, kRefP3);
  EXPECT_EQ(FloatSine::kRange, kRefRange);
  EXPECT_EQ(FloatSine::kHalfWidth, kRefHalfWidth);
  EXPECT_GT(FloatSine::kHalfWidth, 100 * kRefApartBound);
}

// The arguments of one kind.
struct ArgumentSet {
  const char* name;
  std::vector<double> x;
};

std::vector<double> uniformOverTheRange(size_t n) {
  std::mt19937_64 gen(18);
  std::uniform_real_distribution<double> d(-FloatSine::kRange, FloatSine::kRange);
  std::vector<double> x(n);
  for (double& e : x) e = d(gen);
  return x;
}

// Magnitudes spread evenly over the exponents, from the subnormals to the range, either sign.
std::vector<double> logUniform(size_t n) {
  std::mt19937_64 gen(19);
  std::uniform_real_distribution<double> e(-1074.0, std::log2(FloatSine::kRange));
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = (i % 2 ? -1.0 : 1.0) * std::exp2(e(gen));
  return x;
}

// For every k in range: the doubles from 4 below to 4 above the one nearest to k pi/2, either
// sign. The one nearest to 29 pi/2 is the closest any double in range comes to a multiple.
std::vector<double> aroundMultiplesOfHalfPi() {
  const long double halfPi = 1.570796326794896619231321691639751442L;
  std::vector<double> x;
  for (int k = 1; double(k) * 1.5707963267948966 <= FloatSine::kRange + 1.0; ++k) {
    const double nearest = double(k * halfPi);
    double below = nearest, above = nearest;
    for (int i = 0; i < 4; ++i) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, kInf);
    }
    for (double e = below; e <= above; e = std::nextafter(e, kInf)) {
      x.push_back(e);
      x.push_back(-e);
    }
  }
  return x;
}

std::vector<double> specialValues() {
  std::vector<double> x = {0.0,
                           -0.0,
                           std::numeric_limits<double>::denorm_min(),
                           DBL_MIN,
                           1e-300,
                           0x1p-27,
                           0x1p-26,
                           0x1p-25,
                           0.7853981633974483,  // pi/4, where the quadrants meet
                           0.7853981633974484,
                           45.553093477052,  // near 29 pi/2
                           FloatSine::kRange,
                           std::nextafter(FloatSine::kRange, kInf),
                           2.0 * M_PI + 4096.0 * M_PI,  // a free-running block's largest
                           1e6,
                           1e300,
                           DBL_MAX,
                           kInf,
                           kNaN};
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) x.push_back(-x[i]);
  return x;
}

// The volumes: the usual ones, subnormal and huge floats, a double beyond the float range (whose
// product overflows to infinity), zeros of both signs, infinity and NaN.
const double kCommonVolumes[] = {0.5, 1.0, -1.0};
const double kAllVolumes[] = {0.5,     1.0,     -1.0,       double(0.75f), double(1e-40f),
                              FLT_MIN, FLT_MAX, -double(3e38f), 1e300,     0.0,
                              -0.0,    kInf,    kNaN};

// Every form against ExactMath on the set for the volume v; fails at the first difference.
void expectLibmBits(const ArgumentSet& set, double v) {
  const std::vector<double>& x = set.x;
  std::vector<float> block(x.size());
  std::vector<float> baseline(x.size());
  std::vector<float> avx2(x.size());
  FloatSine::sinBlock(x.data(), v, block.data(), uint32_t(x.size()));
  FloatSine::sinBlockBaseline(x.data(), v, baseline.data(), uint32_t(x.size()));
  const bool hasAvx2 = FloatSine::hasAvx2();
  if (hasAvx2) FloatSine::sinBlockAvx2(x.data(), v, avx2.data(), uint32_t(x.size()));
  for (size_t i = 0; i < x.size(); ++i) {
    const uint32_t sinRef = bitsOrNaN(float(ExactMath::sin(x[i]) * v));
    const uint32_t cosRef = bitsOrNaN(float(ExactMath::cos(x[i]) * v));
    const uint32_t got[] = {bitsOrNaN(FloatSine::sin(x[i], v)), bitsOrNaN(block[i]),
                            bitsOrNaN(baseline[i]), hasAvx2 ? bitsOrNaN(avx2[i]) : sinRef};
    const char* form[] = {"sin", "sinBlock", "sinBlockBaseline", "sinBlockAvx2"};
    for (int f = 0; f < 4; ++f)
      ASSERT_EQ(got[f], sinRef) << form[f] << ", " << set.name << " x " << x[i] << " v " << v;
    ASSERT_EQ(bitsOrNaN(FloatSine::cos(x[i], v)), cosRef) << set.name << " x " << x[i] << " v " << v;
  }
}

TEST(FloatSineTest, GivesLibmsBitsOverTheWholeRange) {
  const ArgumentSet uniform{"uniform", uniformOverTheRange(size_t(1) << 22)};
  for (double v : kCommonVolumes) expectLibmBits(uniform, v);
  // The rarer volumes on the first stretch of it.
  const ArgumentSet part{"uniform", std::vector<double>(uniform.x.begin(),
                                                        uniform.x.begin() + (size_t(1) << 18))};
  for (double v : kAllVolumes) expectLibmBits(part, v);
}

TEST(FloatSineTest, GivesLibmsBitsWhereTheReductionCancelsNearZeroAndAtSpecialValues) {
  const ArgumentSet sets[] = {{"around k pi/2", aroundMultiplesOfHalfPi()},
                              {"log-uniform", logUniform(size_t(1) << 20)},
                              {"special", specialValues()}};
  for (const ArgumentSet& set : sets)
    for (double v : kAllVolumes) expectLibmBits(set, v);
}

// The fallback to ExactMath is taken, and rarely: about 2 x 2^-42 / 2^-23.5 of the values.
TEST(FloatSineTest, FallsBackToLibmForAFewValuesInAMillion) {
  const std::vector<double> x = uniformOverTheRange(size_t(1) << 22);
  for (double v : kCommonVolumes) {
    size_t fallbacks = 0;
    for (double e : x) {
      float y;
      fallbacks += FloatSine::check(FloatSine::approx(e, 0), e, v, y) != 0;
    }
    EXPECT_GT(fallbacks, 0u) << v;
    EXPECT_LT(double(fallbacks) / double(x.size()), 2e-5) << v;
  }
}

// The signs of zero: sin(-0) = -0, and the product's sign with a zero volume.
TEST(FloatSineTest, KeepsTheSignsOfZero) {
  struct Case {
    double x, v;
    float sin, cos;
  };
  const Case cases[] = {{0.0, 1.0, 0.0f, 1.0f},     {-0.0, 1.0, -0.0f, 1.0f},
                        {-0.0, -1.0, 0.0f, -1.0f},  {1.0, 0.0, 0.0f, 0.0f},
                        {-1.0, 0.0, -0.0f, 0.0f},   {1.0, -0.0, -0.0f, -0.0f},
                        {-2.0, 0.0, -0.0f, -0.0f},  {1e-300, 1.0, 0.0f, 1.0f},
                        {-1e-300, 1.0, -0.0f, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(FloatSine::sin(c.x, c.v)), bitsOf(c.sin)) << c.x << " " << c.v;
    EXPECT_EQ(bitsOf(FloatSine::cos(c.x, c.v)), bitsOf(c.cos)) << c.x << " " << c.v;
    float y;
    FloatSine::sinBlock(&c.x, c.v, &y, 1);
    EXPECT_EQ(bitsOf(y), bitsOf(c.sin)) << c.x << " " << c.v;
  }
}

}  // namespace
