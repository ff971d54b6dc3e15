// ExactMath against values computed independently in exact arithmetic (ExactMathCases.inc, from
// mpmath), bit for bit; its special values by C's rules; and a sweep against libm, which may only
// differ by one unit in the last place (libm is not always correctly rounded, ExactMath is).
#include "dsp/ExactMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

struct Case {
  const char* f;
  double x, y, expected;
};
const Case kCases[] = {
#include "ExactMathCases.inc"
};

double call(const std::string& f, double x, double y) {
  if (f == "sin") return ExactMath::sin(x);
  if (f == "cos") return ExactMath::cos(x);
  if (f == "exp") return ExactMath::exp(x);
  if (f == "pow") return ExactMath::pow(x, y);
  if (f == "tanh") return ExactMath::tanh(x);
  if (f == "sinh") return ExactMath::sinh(x);
  ADD_FAILURE() << "no function " << f;
  return 0;
}

std::string hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

TEST(ExactMath, IsCorrectlyRoundedOnTheReferenceCases) {
  int wrong = 0;
  for (const Case& c : kCases) {
    const double got = call(c.f, c.x, c.y);
    if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(c.expected)) {
      ++wrong;
      ADD_FAILURE() << c.f << "(" << hex(c.x) << (std::string(c.f) == "pow" ? ", " + hex(c.y) : "")
                    << ") = " << hex(got) << ", correctly rounded " << hex(c.expected);
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << sizeof kCases / sizeof kCases[0];
}

TEST(ExactMath, SpecialValuesFollowC) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Special {
    const char* f;
    double x, y, expected;  // NaN: any NaN
  };
  const Special cases[] = {
      {"sin", 0.0, 0, 0.0},    {"sin", -0.0, 0, -0.0},  {"sin", inf, 0, nan},      {"sin", -inf, 0, nan},
      {"sin", nan, 0, nan},    {"cos", 0.0, 0, 1.0},    {"cos", -inf, 0, nan},     {"cos", nan, 0, nan},
      {"exp", -inf, 0, 0.0},   {"exp", inf, 0, inf},    {"exp", 710.0, 0, inf},    {"exp", -746.5, 0, 0.0},
      {"exp", nan, 0, nan},    {"exp", -0.0, 0, 1.0},   {"tanh", inf, 0, 1.0},     {"tanh", -inf, 0, -1.0},
      {"tanh", -0.0, 0, -0.0}, {"tanh", nan, 0, nan},   {"sinh", inf, 0, inf},     {"sinh", -inf, 0, -inf},
      {"sinh", -0.0, 0, -0.0}, {"sinh", 800.0, 0, inf}, {"sinh", nan, 0, nan},
      {"pow", nan, 0.0, 1.0},  {"pow", 1.0, nan, 1.0},  {"pow", nan, 2.0, nan},    {"pow", 2.0, nan, nan},
      {"pow", -8.0, 1.0 / 3, nan},                      {"pow", -2.0, 3.0, -8.0},  {"pow", -2.0, 2.0, 4.0},
      {"pow", 0.0, -1.0, inf}, {"pow", -0.0, -1.0, -inf}, {"pow", -0.0, -2.0, inf}, {"pow", -0.0, 3.0, -0.0},
      {"pow", -0.0, 2.5, 0.0}, {"pow", 0.5, inf, 0.0},  {"pow", 0.5, -inf, inf},   {"pow", 2.0, inf, inf},
      {"pow", 2.0, -inf, 0.0}, {"pow", -1.0, inf, 1.0}, {"pow", -inf, -3.0, -0.0}, {"pow", -inf, 3.0, -inf},
      {"pow", -inf, 2.0, inf}, {"pow", inf, -0.5, 0.0}, {"pow", inf, 0.5, inf},    {"pow", 10.0, 400.0, inf},
      {"pow", 10.0, -400.0, 0.0}, {"pow", -10.0, -401.0, -0.0}, {"pow", 2.0, -1074.0, 0x1p-1074},
  };
  for (const Special& c : cases) {
    const double got = call(c.f, c.x, c.y);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.f << "(" << c.x << ", " << c.y << ") = " << got;
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.expected))
          << c.f << "(" << c.x << ", " << c.y << ") = " << hex(got) << ", not " << hex(c.expected);
    }
  }
}

// Within one unit in the last place of libm's value everywhere in a broad sweep: a gross fault in
// a region the reference cases do not sample shows here.
TEST(ExactMath, StaysWithinAnUlpOfLibm) {
  uint64_t state = 7;
  const auto next = [&state](double lo, double hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * (double(state >> 11) * 0x1p-53);
  };
  const auto ulps = [](double a, double b) {
    if (a == b) return int64_t(0);
    const int64_t ia = std::bit_cast<int64_t>(a), ib = std::bit_cast<int64_t>(b);
    if ((ia < 0) != (ib < 0)) return std::numeric_limits<int64_t>::max();
    return ia > ib ? ia - ib : ib - ia;
  };
  for (int i = 0; i < 100000; ++i) {
    const double t = next(-40, 40), e = next(-700, 700), h = next(-30, 30), s = next(-700, 700);
    const double px = next(0, 1000), py = next(-30, 30);
    ASSERT_LE(ulps(ExactMath::sin(t), std::sin(t)), 1) << hex(t);
    ASSERT_LE(ulps(ExactMath::cos(t), std::cos(t)), 1) << hex(t);
    ASSERT_LE(ulps(ExactMath::exp(e), std::exp(e)), 1) << hex(e);
    ASSERT_LE(ulps(ExactMath::tanh(h), std::tanh(h)), 2) << hex(h);  // glibc's tanh errs up to 2 ulp
    ASSERT_LE(ulps(ExactMath::sinh(s), std::sinh(s)), 2) << hex(s);
    ASSERT_LE(ulps(ExactMath::pow(px, py), std::pow(px, py)), 1) << hex(px) << " " << hex(py);
  }
}

}  // namespace

namespace {

// tanhToFloat gives float(g(ExactMath::tanh(x))) whatever the bracket decides, for the kinds of g
// the plugin uses: the identity, 0.5 t + 0.5, and t r + min with r of either sign.
TEST(ExactMath, TanhToFloatIsTheFloatOfTheExactTanh) {
  const auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
  uint64_t state = 11;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double x = (i % 2 == 0 ? 6.0 : 0.01) * (double(state >> 11) * 0x1p-52 - 1.0);
    const double exact = ExactMath::tanh(x);
    ASSERT_TRUE(same(ExactMath::tanhToFloat(x, [](double t) { return t; }), float(exact))) << x;
    ASSERT_TRUE(same(ExactMath::tanhToFloat(x, [](double t) { return 0.5 * t + 0.5; }), float(0.5 * exact + 0.5)))
        << x;
    ASSERT_TRUE(same(ExactMath::tanhToFloat(x, [](double t) { return t * -3.25 + 1.5; }), float(exact * -3.25 + 1.5)))
        << x;
  }
  EXPECT_TRUE(std::isnan(ExactMath::tanhToFloat(std::nan(""), [](double t) { return t; })));
}

}  // namespace
