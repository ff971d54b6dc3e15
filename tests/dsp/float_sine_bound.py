#!/usr/bin/env python3
"""Writes FloatSineBound.inc: the constants of FloatSine's argument reduction, derived here from pi
alone, and the error bound that makes its rounding test safe, in exact rational arithmetic.

The reduction: k = nearest integer to x * 2/pi, r = ((x - k*P1) - k*P2) - k*P3 in double, where
P1 + P2 + P3 is pi/2 split into 38, 38 and 53 significant bits. For |x| <= RANGE, |k| < 2^15, so
k*P1 and k*P2 are exact doubles (15 + 38 bits), and x - k*P1 is exact (the two are within a factor
of 2). x - k*P1 - k*P2 is exact whenever it is smaller than |k*P2|/2 (again within a factor of
2), and otherwise at least 2^-40, far above |k*P3| < 2^-60, so its rounding is a relative error of
one unit u = 2^-53 of r. What is left is the absolute error of k*P3 (pi/2's tail beyond the 129
bits and the product's rounding), which matters relative to r, and r is smallest where x is the
double nearest to a multiple of pi/2: that distance is computed here for every k.

The polynomials are the Taylor series of sin to r^15 and of cos to r^16 on |r| <= pi/4 (+ slack
for k's rounding); their truncation is bounded by the first omitted term, their evaluation by
gamma_n = n u / (1 - n u) on the absolute sum of the terms, n = 2 x (number of coefficients) + 1
roundings, more than any term meets on its way through Estrin's scheme (or Horner's).

Run: python3 float_sine_bound.py > FloatSineBound.inc
"""
from fractions import Fraction
import math

U = Fraction(1, 2**53)
RANGE = 2**15
HALF_WIDTH_LOG2 = -42  # the rounding test's half width, relative (FloatSine::kHalfWidth)


def arctan_inv(n, scale):
    """arctan(1/n) * scale, to within a few units."""
    total, term, k, sign = 0, scale // n, 1, 1
    while term:
        total += sign * (term // k)
        term //= n * n
        k += 2
        sign = -sign
    return total


def pi_fraction(bits=420):
    scale = 1 << bits
    return Fraction(16 * arctan_inv(5, scale) - 4 * arctan_inv(239, scale), scale)


def round_bits(v, bits, to_nearest=True):
    """v > 0 rounded to the nearest number with `bits` significant bits, or truncated."""
    e = math.floor(math.log2(v))
    scale = Fraction(2) ** (bits - 1 - e)
    return Fraction(round(v * scale) if to_nearest else math.floor(v * scale)) / scale


def is_double(v):
    return Fraction(float(v)) == v


def double_error(v):
    """|v - v rounded to double|."""
    return abs(Fraction(float(v)) - v)


def distance_to_doubles(t):
    """The distance of t > 0 to the nearest double."""
    e = math.floor(math.log2(t))
    while Fraction(2) ** e > t:
        e -= 1
    while Fraction(2) ** (e + 1) <= t:
        e += 1
    ulp = Fraction(2) ** (e - 52)
    return abs(round(t / ulp) * ulp - t)


def gamma(n):
    return n * U / (1 - n * U)


def log2(v):
    return math.log2(v)


HALF_PI = pi_fraction() / 2
# Truncated, so that every part is positive: then x = -0 (k = +0) stays -0 through the three
# subtractions (-0 - +0 = -0, where -0 - -0 would give +0).
P1 = round_bits(HALF_PI, 38, to_nearest=False)
P2 = round_bits(HALF_PI - P1, 38, to_nearest=False)
P3 = round_bits(HALF_PI - P1 - P2, 53)
assert all(is_double(p) and p > 0 for p in (P1, P2, P3))
TAIL = abs(HALF_PI - P1 - P2 - P3)

# The reduction, k by k: its absolute error over the smallest remainder any double gives.
k_max = math.floor(Fraction(RANGE) / HALF_PI + Fraction(1, 2)) + 1
assert k_max < 2**15
# Where x - k*P1 - k*P2 is rounded it is at least |k*P2|/2, so far above k*P3 that r is that
# difference to within a relative 2^-20.
assert P2 / 2 > Fraction(1, 2**40) and k_max * P3 < Fraction(1, 2**60)
worst, worst_k, min_r = Fraction(0), 0, None
for k in range(1, k_max + 1):
    assert is_double(k * P1) and is_double(k * P2)
    m = distance_to_doubles(k * HALF_PI)
    a = k * TAIL + double_error(k * P3)
    if a / m > worst:
        worst, worst_k = a / m, k
    if min_r is None or m < min_r:
        min_r = m
eps_r = worst + 2 * U * Fraction(1001, 1000)

# The polynomials at the largest remainder: pi/4 plus what k's rounding can add (x * 2/pi is
# within 2^-38 of the exact quotient for |x| <= 2^15).
r = Fraction(7854, 10000) + Fraction(1, 2**30)
assert r > HALF_PI / 2 + Fraction(1, 2**36)
z = r * r
sin_c = [Fraction((-1) ** i, math.factorial(2 * i + 1)) for i in range(1, 8)]
cos_c = [Fraction((-1) ** i, math.factorial(2 * i)) for i in range(1, 9)]


def poly_bound(coeffs):
    """|w| = |z Q(z)| at its largest, and the relative error of w as computed: the evaluation with
    rounded coefficients, the rounding of z = r*r, and the product z * Q."""
    q = sum(c * z**i for i, c in enumerate(coeffs))
    q_abs = sum(abs(c) * z**i for i, c in enumerate(coeffs))
    dq = sum(i * abs(c) * z**i for i, c in enumerate(coeffs))  # z |Q'(z)|, for z's rounding
    eps_q = (gamma(2 * len(coeffs) + 1) * q_abs + dq * U) / abs(q)
    return abs(z * q), eps_q + 2 * U


w_s, eps_ws = poly_bound(sin_c)
w_c, eps_wc = poly_bound(cos_c)
# sin r = r (1 + w): the sum's rounding and the product with r, over 1 - |w|.
eps_sin = w_s * eps_ws / (1 - w_s) + 2 * U + r**16 / math.factorial(17) / (1 - z / 6)
# cos r = 1 + w, cos r >= 1 - r^2/2.
eps_cos = (w_c * eps_wc + U) / (1 - z / 2) + r**18 / math.factorial(18) / (1 - z / 2)
ours = (1 + eps_r) * (1 + max(eps_sin, eps_cos)) * (1 + U) - 1  # with the product's rounding
libm = (1 + Fraction(2, 2**53)) * (1 + U) - 1  # within 1 ulp, then the product's rounding
apart = ours + libm
# The test widens our product by the half width in both directions, each with a rounding.
margin = Fraction(2) ** HALF_WIDTH_LOG2 * (1 - U) - U
assert margin > 8 * apart

print("// Written by float_sine_bound.py (python3 float_sine_bound.py > FloatSineBound.inc): the")
print("// constants of the sine's argument reduction and the error bounds of its rounding test.")
print(f"constexpr double kRefTwoOverPi = {float(2 / (2 * HALF_PI)).hex()};")
print(f"constexpr double kRefP1 = {float(P1).hex()};")
print(f"constexpr double kRefP2 = {float(P2).hex()};")
print(f"constexpr double kRefP3 = {float(P3).hex()};")
print(f"constexpr double kRefRange = {float(RANGE)!r};")
print(f"constexpr double kRefHalfWidth = {2.0 ** HALF_WIDTH_LOG2!r};")
print(f"// Smallest |x - k pi/2| of a double with |x| <= {RANGE}, k != 0: 2^{log2(min_r):.2f}.")
print(f"// Reduction, relative error of r: 2^{log2(eps_r):.2f} (worst at k = {worst_k}).")
print(f"// Polynomials, relative error: sin 2^{log2(eps_sin):.2f}, cos 2^{log2(eps_cos):.2f}.")
print(f"// Ours, with the product: 2^{log2(ours):.2f}; libm's, with the product: 2^{log2(libm):.2f}.")
print(f"// The two products lie within 2^{log2(apart):.2f} of each other, relative; the test's")
print(f"// half width is 2^{HALF_WIDTH_LOG2}, {float(margin / apart):.0f} times that.")
print(f"constexpr double kRefApartBound = {float(apart)!r};")
