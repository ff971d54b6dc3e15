#include "dsp/ExactMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A double-double: the value hi + lo, with |lo| at most half an ulp of hi.
struct DD {
  double hi;
  double lo;
};

#include "dsp/ExactMathTables.inc"

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// a + b exactly, as s + e (Knuth).
inline DD twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// The same where |a| >= |b| or a is 0 (Dekker).
inline DD fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
// a * b exactly, as p + e: Dekker's product over Veltkamp's halves of 26 bits (no fused
// multiply-add, which not every machine has). For |a|, |b| below 2^995.
inline void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}
inline DD twoProd(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DD neg(DD a) { return {-a.hi, -a.lo}; }
inline DD add(DD a, DD b) {
  DD s = twoSum(a.hi, b.hi);
  const DD t = twoSum(a.lo, b.lo);
  s = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(s.hi, s.lo + t.lo);
}
inline DD add(DD a, double b) {
  const DD s = twoSum(a.hi, b);
  return fastTwoSum(s.hi, s.lo + a.lo);
}
inline DD mul(DD a, DD b) {
  const DD p = twoProd(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
inline DD mul(DD a, double b) {
  const DD p = twoProd(a.hi, b);
  return fastTwoSum(p.hi, p.lo + a.lo * b);
}
inline DD div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = add(a, neg(mul(b, q1)));
  const double q2 = r.hi / b.hi;
  r = add(r, neg(mul(b, q2)));
  const double q3 = r.hi / b.hi;
  return add(fastTwoSum(q1, q2), q3);
}
// x rounded to the nearest integer (ties to even), for |x| < 2^51: adding 1.5 x 2^52 leaves no
// bits below the point. (libm's nearbyint would do the same, at the cost of a call.)
inline double nearestInteger(double x) {
  constexpr double kRound = 0x1.8p52;
  return (x + kRound) - kRound;
}
// 2^m for -1022 <= m <= 1023, from its bits (an exact power of two: multiplying by it is exact
// while the product stays normal).
inline double powerOfTwo(int m) { return std::bit_cast<double>(uint64_t(1023 + m) << 52); }
// x = 2^e m with m in [0.5, 1), for x > 0 finite: frexp from the bits where x is normal.
inline double splitExponent(double x, int& e) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = int(bits >> 52);
  if (biased == 0) return std::frexp(x, &e);  // subnormal
  e = biased - 1022;
  return std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3fe0000000000000ull);
}
// (-1)^k c.
inline DD alternate(DD c, int k) { return (k & 1) != 0 ? neg(c) : c; }

// --- sin and cos --------------------------------------------------------------------------------

// sin r and cos r for |r| <= pi/4 (a little more does no harm): Taylor polynomials in z = r^2 to
// r^29 and r^30, whose first terms left out stay below 2^-110 relative there.
DD sinOf(DD r) {
  const DD z = mul(r, r);
  DD p = alternate(kInverseFactorial[29], 14);
  for (int k = 13; k >= 1; --k) p = add(mul(p, z), alternate(kInverseFactorial[2 * k + 1], k));
  return add(r, mul(mul(r, z), p));  // r (1 - z/3! + z^2/5! - ...)
}
DD cosOf(DD r) {
  const DD z = mul(r, r);
  DD p = alternate(kInverseFactorial[30], 15);
  for (int k = 14; k >= 1; --k) p = add(mul(p, z), alternate(kInverseFactorial[2 * k], k));
  return add(mul(z, p), 1.0);  // 1 - z/2! + z^2/4! - ...
}

// ax = k pi/2 + r with |r| <= pi/4 (about): r and k's lowest two bits.
struct Reduced {
  DD r;
  int quadrant;
};

// For ax < 2^20: k pi/2 subtracted in five parts (Cody and Waite); k times each of the first four
// is exact, and so is the first subtraction. The closest a double below 2^20 comes to a multiple
// of pi/2 is about 2^-60: the 2^-175 left of pi/2 keeps r's relative error below 2^-100.
Reduced reduceSmall(double ax) {
  const double k = nearestInteger(ax * kTwoByPi);
  DD r = twoSum(ax - k * kPiBy2Parts[0], -(k * kPiBy2Parts[1]));
  r = add(r, -(k * kPiBy2Parts[2]));
  r = add(r, -(k * kPiBy2Parts[3]));
  r = add(r, -(k * kPiBy2Parts[4]));
  return {r, int(int64_t(k) & 3)};
}

// For 2^20 <= ax < infinity (Payne and Hanek): ax = M 2^E with M an integer of 53 bits, and
// ax 2/pi = M (2/pi) 2^E, whose bits of weight 4 and more do not matter. So only a window of 256
// bits of 2/pi from the one of weight 2 on is multiplied by M, in integers: its two lowest integer
// bits are the quadrant, 192 bits of its fraction make r.
Reduced reduceLarge(double ax) {
  int e = 0;
  const double m = std::frexp(ax, &e);
  const uint64_t M = uint64_t(std::ldexp(m, 53));
  const int E = e - 53;
  // The window: bits s ... s + 255 of 2/pi after the point (bit 1 the first).
  const int s = E - 1 > 1 ? E - 1 : 1;
  const int word = (s - 1) / 64, shift = (s - 1) % 64;
  uint64_t f[4];
  for (int t = 0; t < 4; ++t) {
    f[t] = kTwoByPiBits[word + t] << shift;
    if (shift != 0) f[t] |= kTwoByPiBits[word + t + 1] >> (64 - shift);
  }
  // p = M f, 320 bits, p[0] the highest word.
  uint64_t p[5];
  unsigned __int128 carry = 0;
  for (int t = 3; t >= 0; --t) {
    const unsigned __int128 product = static_cast<unsigned __int128>(M) * f[t] + carry;
    p[t + 1] = uint64_t(product);
    carry = product >> 64;
  }
  p[0] = uint64_t(carry);
  // ax 2/pi = p 2^(E - s - 255) (mod 4): the point lies below bit b of p.
  const int b = s + 255 - E;
  const auto bitsFrom = [&p](int pos) {  // the 64 bits of p from bit pos up
    const int w = 4 - pos / 64, sh = pos % 64;
    uint64_t v = p[w] >> sh;
    if (sh != 0 && w > 0) v |= p[w - 1] << (64 - sh);
    return v;
  };
  int quadrant = int(bitsFrom(b) & 3);
  uint64_t frac[3] = {bitsFrom(b - 64), bitsFrom(b - 128), bitsFrom(b - 192)};
  // A fraction of a half or more is 1 less that, in the next quadrant: negated in integers, so
  // that a fraction close to 1 keeps its bits.
  const bool negative = (frac[0] >> 63) != 0;
  if (negative) {
    quadrant = (quadrant + 1) & 3;
    uint64_t c = 1;
    for (int t = 2; t >= 0; --t) {
      frac[t] = ~frac[t] + c;
      c = (c != 0 && frac[t] == 0) ? 1 : 0;
    }
  }
  // The fraction as a double-double: its six halves of 32 bits are exact doubles, added from the
  // smallest.
  DD d{0.0, 0.0};
  for (int h = 5; h >= 0; --h) {
    const uint64_t half = (h % 2 == 0) ? frac[h / 2] >> 32 : frac[h / 2] & 0xffffffffu;
    d = add(d, std::ldexp(double(half), -32 * (h + 1)));
  }
  const DD r = mul(d, kPiBy2);
  return {negative ? neg(r) : r, quadrant};
}

Reduced reduce(double ax) { return ax < 0x1p20 ? reduceSmall(ax) : reduceLarge(ax); }

// --- exp ----------------------------------------------------------------------------------------

// e^x = 2^m (hi + lo), hi + lo in [0.7, 1.5), for |x.hi| <= 746: x = (64 m + j) ln2/64 + r with
// |r| <= ln2/128, e^r by its Taylor polynomial to r^12 (what is left is below 2^-130), times
// 2^(j/64) from the table.
DD expOf(DD x, int& m) {
  const double n = nearestInteger(x.hi * k64ByLn2);
  DD r = twoSum(x.hi - n * kLn2By64[0], -(n * kLn2By64[1]));
  r = add(r, -(n * kLn2By64[2]));
  r = add(r, x.lo);
  DD p = kInverseFactorial[12];
  for (int k = 11; k >= 0; --k) p = add(mul(p, r), kInverseFactorial[k]);
  const int64_t ni = int64_t(n);
  const int j = int(ni & 63);
  m = int((ni - j) / 64);
  return mul(kExp2Sixtyfourths[j], p);
}

// e^x - 1 for |x| <= 45, relative error below 2^-96: near 0 by its own Taylor polynomial (no 1 to
// cancel), elsewhere e^x less 1, which loses at most 7.5 bits.
DD expm1Of(double x) {
  if (std::fabs(x) < 0x1.62e42fefa39efp-8) {  // ln2/128
    DD p = kInverseFactorial[13];
    for (int k = 12; k >= 1; --k) p = add(mul(p, x), kInverseFactorial[k]);
    return mul(p, x);
  }
  int m = 0;
  const DD e = expOf({x, 0.0}, m);
  return add(DD{std::ldexp(e.hi, m), std::ldexp(e.lo, m)}, -1.0);
}

// --- log, for pow -------------------------------------------------------------------------------

// ln x for finite x > 0: x = 2^e m with m in [0.75, 1.5) (so that nothing cancels near x = 1),
// m = c (1 + u) with c = 1 + j/64 nearest, |u| <= 1/96: ln x = e ln2 + ln c + 2 atanh(s),
// s = (m - c)/(m + c), |s| <= 2^-7.5, by the series to s^15 (what is left is below 2^-125).
// Relative error below 2^-100.
DD logOf(double x) {
  int e = 0;
  double m = std::frexp(x, &e);  // in [0.5, 1)
  if (m < 0.75) {
    m *= 2.0;
    e -= 1;
  }
  const double j = nearestInteger((m - 1.0) * 64.0);  // -16 ... 32
  const double c = 1.0 + j * 0x1p-6;
  const DD s = div(DD{m - c, 0.0}, twoSum(m, c));  // m - c is exact
  const DD w = mul(s, s);
  DD p = kInverseOdd[7];
  for (int k = 6; k >= 1; --k) p = add(mul(p, w), kInverseOdd[k]);
  DD lnu = add(s, mul(mul(s, w), p));
  lnu = {2.0 * lnu.hi, 2.0 * lnu.lo};
  const double de = e;
  const DD eln2 = add(fastTwoSum(de * kLn2[0], de * kLn2[1]), de * kLn2[2]);
  return add(add(eln2, kLogOnePlusSixtyfourths[int(j) + 16]), lnu);
}

// --- the fast paths --------------------------------------------------------------------------
//
// Most arguments need far less than the double-double evaluation: each fast path computes the
// result as z.hi + z.lo with an error below d, and z.hi is the correctly rounded result whenever
// z.hi + (z.lo - d) and z.hi + (z.lo + d) both round to z.hi (rounding is monotonic). Where they do
// not (about one argument in a thousand), the full evaluation decides.

inline bool decided(DD z, double d) { return z.hi + (z.lo + d) == z.hi && z.hi + (z.lo - d) == z.hi; }

// e^x for |x.hi| <= 700 (x.lo below 2^-40 of it; x itself in error by up to `extra` relative to
// the result): x = (64 m + j) ln2/64 + rh + rl; e^(rh + rl) - 1 = rh + rh^2 P(rh) + rl (1 + rh)
// with P to rh^5/7! (what is left is below 2^-75); 2^(j/64) (1 + rh + s) with its leading product
// exact. Error below 2^-66 relative.
// The same unrounded: e^x = 2^m (z.hi + z.lo), z in [0.7, 1.5), error below 2^-66 relative.
DD expFastParts(DD x, int& m) {
  const double n = nearestInteger(x.hi * k64ByLn2);
  const DD r0 = twoSum(x.hi - n * kLn2By64[0], -(n * kLn2By64[1]));
  const double rh = r0.hi;
  const double rl = (r0.lo - n * kLn2By64[2]) + x.lo;
  const auto f = [](int k) { return kInverseFactorial[k].hi; };
  const double p = 0.5 + rh * (f(3) + rh * (f(4) + rh * (f(5) + rh * (f(6) + rh * f(7)))));
  const double s = rl * (1.0 + rh) + (rh * rh) * p;
  const int64_t ni = int64_t(n);
  const int j = int(ni & 63);
  const DD t = kExp2Sixtyfourths[j];
  const DD a = twoProd(t.hi, rh);
  const DD y = twoSum(t.hi, a.hi);
  m = int((ni - j) / 64);
  return fastTwoSum(y.hi, y.lo + (a.lo + (t.hi * s + t.lo * (1.0 + rh + s))));
}

bool expFast(DD x, double extra, double& out) {
  int m = 0;
  const DD z = expFastParts(x, m);
  if (!decided(z, z.hi * (0x1p-63 + extra))) return false;
  out = z.hi * powerOfTwo(m);  // normal for |x| <= 700
  return true;
}

// sinh a for 2^-26 <= a < 40: below 1/8 its series, a + a^3 P(a^2) to a^13/13! (what is left is
// below 2^-80 relative), the cubic term's error below 2^-60 of a; above, (e^a - e^-a)/2 from the
// unrounded fast exponentials, which cancel by at most coth(1/8) = 8: error below 2^-63.
bool sinhFast(double a, double& out) {
  if (a < 0.125) {
    const auto f = [](int k) { return kInverseFactorial[k].hi; };
    const double a2 = a * a;
    const double t = a * a2 * (f(3) + a2 * (f(5) + a2 * (f(7) + a2 * (f(9) + a2 * (f(11) + a2 * f(13))))));
    const DD z = fastTwoSum(a, t);
    if (!decided(z, a * 0x1p-58)) return false;
    out = z.hi;
    return true;
  }
  int m1 = 0, m2 = 0;
  const DD up = expFastParts({a, 0.0}, m1), down = expFastParts({-a, 0.0}, m2);
  const double s1 = powerOfTwo(m1), s2 = powerOfTwo(m2);  // exact scalings: all normal here
  const DD d = add(DD{up.hi * s1, up.lo * s1}, DD{-down.hi * s2, -down.lo * s2});
  if (!decided(d, std::fabs(d.hi) * 0x1p-61)) return false;
  out = 0.5 * d.hi;
  return true;
}

// ln x for finite x > 0 as logOf reduces it, with the series past its first term in plain
// doubles: relative error below 2^-74.
DD logFast(double x) {
  int e = 0;
  double m = splitExponent(x, e);
  if (m < 0.75) {
    m *= 2.0;
    e -= 1;
  }
  const double j = nearestInteger((m - 1.0) * 64.0);
  const double c = 1.0 + j * 0x1p-6;
  const DD s = div(DD{m - c, 0.0}, twoSum(m, c));
  const double w = s.hi * s.hi;
  const double tail = s.hi * w * (kInverseOdd[1].hi + w * (kInverseOdd[2].hi + w * (kInverseOdd[3].hi +
                      w * (kInverseOdd[4].hi + w * kInverseOdd[5].hi))));
  const DD u = fastTwoSum(s.hi, s.lo + tail);
  const double de = e;
  const DD eln2 = add(fastTwoSum(de * kLn2[0], de * kLn2[1]), de * kLn2[2]);
  return add(add(eln2, kLogOnePlusSixtyfourths[int(j) + 16]), DD{2.0 * u.hi, 2.0 * u.lo});
}

// sin x (quarter 0) or cos x (quarter 1) for 0 <= x < 2^20: x = k pi/2 + r, |r| = j/64 + delta
// with |delta| <= 1/128, and sin and cos of j/64 from the table: sin(j/64 + delta) =
// S + S (cos delta - 1) + C sin delta, cos(j/64 + delta) = C + C (cos delta - 1) - S sin delta,
// their leading products exact. Error below 2^-66 relative, and 2^-100 absolute from r.
bool trigFast(double x, int quarter, double& out) {
  const double k = nearestInteger(x * kTwoByPi);
  const DD r0 = twoSum(x - k * kPiBy2Parts[0], -(k * kPiBy2Parts[1]));
  const double rl0 = (r0.lo - k * kPiBy2Parts[2]) - k * kPiBy2Parts[3];
  const DD r = fastTwoSum(r0.hi, rl0);
  const bool negative = r.hi < 0.0;
  const double ah = negative ? -r.hi : r.hi, al = negative ? -r.lo : r.lo;
  const double j = nearestInteger(ah * 64.0);
  const int ji = int(j);
  const double dh = ah - j * 0x1p-6;  // exact
  const double d2 = dh * dh;
  // sin delta = dh + st, cos delta - 1 = cm1 (with delta = dh + al).
  const double st = al + dh * d2 * (-kInverseFactorial[3].hi + d2 * (kInverseFactorial[5].hi -
                    d2 * kInverseFactorial[7].hi));
  const double cm1 = d2 * (-0.5 + d2 * (kInverseFactorial[4].hi - d2 * (kInverseFactorial[6].hi -
                     d2 * kInverseFactorial[8].hi))) - dh * al;
  const DD S = kSinSixtyfourths[ji], C = kCosSixtyfourths[ji];
  const int q = (int(int64_t(k) & 3) + quarter) & 3;
  DD z;
  if ((q & 1) == 0) {  // sin r
    const DD p = twoProd(C.hi, dh);
    const DD y = twoSum(S.hi, p.hi);
    z = fastTwoSum(y.hi, y.lo + (p.lo + S.lo + (S.hi * cm1 + (C.hi * st + C.lo * dh))));
    if (negative) z = neg(z);
  } else {  // cos r
    const DD p = twoProd(S.hi, dh);
    const DD y = twoSum(C.hi, -p.hi);
    z = fastTwoSum(y.hi, y.lo + ((C.lo - p.lo) + (C.hi * cm1 - (S.hi * st + S.lo * dh))));
  }
  if (!decided(z, std::fabs(z.hi) * 0x1p-63 + 0x1p-98)) return false;
  out = q >= 2 ? -z.hi : z.hi;
  return true;
}

}  // namespace

double ExactMath::sin(double x) {
  const double ax = std::fabs(x);
  if (!(ax < kInfinity)) return x - x;  // NaN for an infinity or a NaN
  if (ax < 0x1p-26) return x;           // sin x = x (1 - x^2/6 ...) rounds to x
  double fast;
  if (ax < 0x1p20 && trigFast(ax, 0, fast)) return std::signbit(x) ? -fast : fast;
  const Reduced rd = reduce(ax);
  DD v;
  switch (rd.quadrant) {
    case 0: v = sinOf(rd.r); break;
    case 1: v = cosOf(rd.r); break;
    case 2: v = neg(sinOf(rd.r)); break;
    default: v = neg(cosOf(rd.r)); break;
  }
  return std::signbit(x) ? -v.hi : v.hi;
}

double ExactMath::cos(double x) {
  const double ax = std::fabs(x);
  if (!(ax < kInfinity)) return x - x;
  if (ax < 0x1p-27) return 1.0;  // 1 - x^2/2 rounds to 1
  double fast;
  if (ax < 0x1p20 && trigFast(ax, 1, fast)) return fast;
  const Reduced rd = reduce(ax);
  DD v;
  switch (rd.quadrant) {
    case 0: v = cosOf(rd.r); break;
    case 1: v = neg(sinOf(rd.r)); break;
    case 2: v = neg(cosOf(rd.r)); break;
    default: v = sinOf(rd.r); break;
  }
  return v.hi;
}

double ExactMath::exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 710.0) return kInfinity;  // above ln(DBL_MAX) = 709.78...; between, ldexp overflows
  if (x < -746.0) return 0.0;       // below ln(2^-1075)
  double fast;
  if (std::fabs(x) <= 700.0 && expFast({x, 0.0}, 0.0, fast)) return fast;
  int m = 0;
  const DD e = expOf({x, 0.0}, m);
  return std::ldexp(e.hi, m);
}

double ExactMath::tanh(double x) {
  const double ax = std::fabs(x);
  if (std::isnan(x) || ax < 0x1p-27) return x;  // tanh x = x (1 - x^2/3 ...) rounds to x
  if (ax >= 22.0) return std::copysign(1.0, x);  // 1 - 2 e^-44 rounds to 1
  const DD t = expm1Of(-2.0 * ax);              // in (-1, 0)
  const DD v = div(neg(t), add(t, 2.0));        // (1 - e^-2a) / (1 + e^-2a)
  return std::copysign(v.hi, x);
}

double ExactMath::sinh(double x) {
  const double ax = std::fabs(x);
  if (std::isnan(x) || ax < 0x1p-26) return x;  // sinh x = x (1 + x^2/6 ...) rounds to x
  if (ax > 711.0) return std::copysign(kInfinity, x);
  double fast;
  if (ax < 40.0 && sinhFast(ax, fast)) return std::copysign(fast, x);
  if (ax > 40.0) {  // e^-a / 2 is below 2^-115 of the result
    int m = 0;
    const DD e = expOf({ax, 0.0}, m);
    return std::copysign(std::ldexp(e.hi, m - 1), x);
  }
  const DD t = expm1Of(ax);  // (e^a - e^-a)/2 = (t + t/(t + 1))/2, no cancellation
  const DD v = add(t, div(t, add(t, 1.0)));
  return std::copysign(0.5 * v.hi, x);
}

double ExactMath::pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool integer = std::trunc(y) == y;
  const bool odd = integer && std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0.0;
  if (std::isinf(y)) {
    const double ax = std::fabs(x);
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y < 0.0) ? kInfinity : 0.0;
  }
  if (x == 0.0 || std::isinf(x)) {
    const double magnitude = (x == 0.0) == (y < 0.0) ? kInfinity : 0.0;
    return std::signbit(x) && odd ? -magnitude : magnitude;
  }
  double sign = 1.0;
  if (x < 0.0) {
    if (!integer) return std::numeric_limits<double>::quiet_NaN();
    if (odd) sign = -1.0;
    x = -x;
  }
  const DD lf = logFast(x);
  const double estimate = y * lf.hi;
  if (estimate > 711.0) return sign * kInfinity;
  if (estimate < -747.0) return sign * 0.0;
  if (std::fabs(estimate) < 699.0) {
    const DD t = mul(lf, y);  // in error by 2^-74 |t| at most
    double fast;
    if (expFast(t, std::fabs(t.hi) * 0x1p-73, fast)) return sign * fast;
  }
  const DD l = logOf(x);
  if (y * l.hi > 710.0) return sign * kInfinity;
  if (y * l.hi < -746.0) return sign * 0.0;
  const DD t = mul(l, y);
  int m = 0;
  const DD e = expOf(t, m);
  return sign * std::ldexp(e.hi, m);
}
