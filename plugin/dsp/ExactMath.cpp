#include "dsp/ExactMath.h"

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
  const double k = std::nearbyint(ax * kTwoByPi);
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
  const double n = std::nearbyint(x.hi * k64ByLn2);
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

// ln x for finite x > 0: x = 2^e m with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with
// s = (m - 1)/(m + 1), |s| <= 0.1716, by its series to s^45 (what is left is below 2^-110).
DD logOf(double x) {
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < 0x1.6a09e667f3bcdp-1) {  // sqrt(1/2)
    m *= 2.0;
    e -= 1;
  }
  const DD s = div(DD{m - 1.0, 0.0}, twoSum(m, 1.0));  // m - 1 is exact here
  const DD w = mul(s, s);
  DD p = kInverseOdd[22];
  for (int k = 21; k >= 1; --k) p = add(mul(p, w), kInverseOdd[k]);
  DD lnm = add(s, mul(mul(s, w), p));
  lnm = {2.0 * lnm.hi, 2.0 * lnm.lo};
  const double de = e;
  const DD eln2 = add(fastTwoSum(de * kLn2[0], de * kLn2[1]), de * kLn2[2]);
  return add(eln2, lnm);
}

}  // namespace

double ExactMath::sin(double x) {
  const double ax = std::fabs(x);
  if (!(ax < kInfinity)) return x - x;  // NaN for an infinity or a NaN
  if (ax < 0x1p-26) return x;           // sin x = x (1 - x^2/6 ...) rounds to x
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
  const DD l = logOf(x);
  const double estimate = y * l.hi;
  if (estimate > 710.0) return sign * kInfinity;
  if (estimate < -746.0) return sign * 0.0;
  int m = 0;
  const DD e = expOf(mul(l, y), m);
  return sign * std::ldexp(e.hi, m);
}
