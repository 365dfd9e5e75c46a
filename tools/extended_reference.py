#!/usr/bin/env python3
"""Expected values for the x87-extended arithmetic, worked out independently
of the C++ code with exact rationals (fractions) and 90-digit decimals.

  extended_reference.py constants   the fixed-point pi/2 and 2/pi of the reduction
  extended_reference.py table       a C++ table: for every whole degree 0..359,
                                    cos/sin/tan of the extended angle, correctly
                                    rounded to extended, and cos/tan to float
  extended_reference.py named       a few values spelled out, for reading
"""

import decimal
import struct
import sys
from decimal import Decimal
from fractions import Fraction

decimal.getcontext().prec = 90

DEGREE = Fraction(0.017453292519943295)  # the exact value of the double


def pi():
    """pi to the current precision (the recipe of the decimal documentation)."""
    ctx = decimal.getcontext()
    ctx.prec += 2
    three = Decimal(3)
    lasts, t, s, n, na, d, da = 0, three, 3, 1, 0, 0, 24
    while s != lasts:
        lasts = s
        n, na = n + na, na + 8
        d, da = d + da, da + 32
        t = (t * n) / d
        s += t
    ctx.prec -= 2
    return +s


def round_binary(value, precision, min_exponent):
    """value (a Fraction) rounded to nearest even with `precision` significant
    bits; returns (negative, exponent, significand) with
    value = significand * 2^(exponent - precision + 1). Values below the
    normal range keep the precision of min_exponent (gradual underflow)."""
    negative = value < 0
    magnitude = -value if negative else value
    if magnitude == 0:
        return negative, min_exponent, 0
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    while Fraction(2) ** exponent > magnitude:
        exponent -= 1
    while Fraction(2) ** (exponent + 1) <= magnitude:
        exponent += 1
    exponent = max(exponent, min_exponent)
    scaled = magnitude / Fraction(2) ** (exponent - precision + 1)
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    if whole == 1 << precision:
        whole >>= 1
        exponent += 1
    return negative, exponent, whole


def to_extended(value):
    return round_binary(value, 64, -16382)


def extended_value(parts):
    negative, exponent, significand = parts
    v = Fraction(significand) * Fraction(2) ** (exponent - 63)
    return -v if negative else v


def float_bits(value):
    negative, exponent, significand = round_binary(value, 24, -126)
    if exponent > 127:
        raise ValueError("float overflow")
    if significand >> 23:
        bits = ((exponent + 127) << 23) | (significand & 0x7FFFFF)
    else:
        bits = significand
    return (0x80000000 if negative else 0) | bits


def theta(degrees):
    return extended_value(to_extended(degrees * DEGREE))


def decimal_of(fraction):
    return Decimal(fraction.numerator) / Decimal(fraction.denominator)


def sin_cos(x):
    """sin and cos of a Decimal x, reduced by quarter turns."""
    half_pi = pi() / 2
    k = int((x / half_pi).to_integral_value(rounding=decimal.ROUND_HALF_EVEN))
    r = x - k * half_pi
    z = r * r
    s, c = Decimal(0), Decimal(0)
    term_s, term_c = r, Decimal(1)
    n = 0
    while term_c != 0 or term_s != 0:
        s += term_s
        c += term_c
        term_s = -term_s * z / ((2 * n + 2) * (2 * n + 3))
        term_c = -term_c * z / ((2 * n + 1) * (2 * n + 2))
        n += 1
        if n > 80:
            break
    return [(s, c), (c, -s), (-s, -c), (-c, s)][k % 4]


def reference_at(x):
    s, c = sin_cos(decimal_of(x))
    return Fraction(s), Fraction(c), Fraction(s) / Fraction(c)


def reference(degrees):
    return reference_at(theta(degrees))


def other_arguments():
    """Extended arguments off the whole degrees: the nearest extended values to
    multiples of pi/2 up to 5 pi/2 (the hardest reductions below 8), negative,
    tiny and near-8 values."""
    half_pi = Fraction(pi() / 2)
    near = [extended_value(to_extended(k * half_pi)) for k in (1, 2, 3, 4, 5)]
    doubles = [Fraction(v) for v in (-0.5, -3.0, 7.99, 2.0 ** -40, 1e-300, 6.283185307179586,
                                     -4.71238898038469)]
    return near + doubles


def extended_literal(value):
    negative, exponent, significand = to_extended(value)
    if significand == 0:
        return "{%s, 0, 0}" % ("true" if negative else "false")
    return "{%s, %d, 0x%016x}" % ("true" if negative else "false", exponent, significand)


def print_constants():
    fixed = Fraction(Decimal(pi()) / 2) * (1 << 192)
    words = round(fixed)
    print("pi/2 * 2^192 rounded, four words from least significant:")
    print(", ".join("0x%016x" % ((words >> (64 * i)) & (2**64 - 1)) for i in range(4)))
    inverse = round(Fraction(2 / Decimal(pi())) * (1 << 128))
    print("2/pi * 2^128 rounded, two words from least significant:")
    print(", ".join("0x%016x" % ((inverse >> (64 * i)) & (2**64 - 1)) for i in range(2)))


def print_table():
    print("// degrees 0..359: cos, sin and tan of the extended angle rounded to")
    print("// extended, then the float bits of cos and tan rounded once from the true value")
    for a in range(360):
        s, c, t = reference(a)
        print("    {%s, %s, %s, 0x%08x, 0x%08x}," % (extended_literal(c), extended_literal(s),
                                                  extended_literal(t), float_bits(c), float_bits(t)))
    print("// other arguments: x, cos, sin, tan, rounded to extended")
    for x in other_arguments():
        s, c, t = reference_at(x)
        print("    {%s, %s, %s, %s}," % (extended_literal(x), extended_literal(c), extended_literal(s),
                                       extended_literal(t)))


def print_named():
    for a in (90, 180, 270):
        s, c, t = reference(a)
        print("%3d: theta %s" % (a, extended_literal(theta(a))))
        print("     cos %s float %r" % (Decimal(c.numerator) / c.denominator,
                                      struct.unpack("<f", struct.pack("<I", float_bits(c)))[0]))
        print("     sin %s" % (Decimal(s.numerator) / s.denominator))
        print("     tan %s float %r" % (Decimal(t.numerator) / t.denominator,
                                      struct.unpack("<f", struct.pack("<I", float_bits(t)))[0]))


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else "named"
    {"constants": print_constants, "table": print_table, "named": print_named}[command]()
