// The sine, cosine and tangent of extended arguments, in fixed point.
#include "machine/extended.h"

#include <array>
#include <cstdint>

#include "machine/clock.h"
#include "machine/extended_parts.h"
#include "machine/machine.h"

namespace treize {

using namespace extended_parts;

// Trigonometry in integer arithmetic alone, so that every platform and every
// floating-point mode gives the same bits: the argument is reduced by quarter
// turns in 256-bit fixed point, and the series are summed in 128-bit fixed
// point, so the result carries about 120 good bits before its one rounding
// to extended, also where it is tiny.
namespace {

// The 256 x 256 -> 256-bit fixed point of the reduction: value = words / 2^192.
using Fixed256 = std::array<std::uint64_t, 4>;  // least significant first

// pi/2 * 2^192, rounded (tools/extended_reference.py constants)
constexpr Fixed256 half_pi = {0x52049c1114cf98e8, 0x898cc51701b839a2, 0x921fb54442d18469, 0x1};
// 2/pi * 2^128, rounded (the same tool)
constexpr u128 two_over_pi = (static_cast<u128>(0xa2f9836e4e441529) << 64) | 0xfc2757d1f534ddc1;

Fixed256 multiply_small(const Fixed256& a, std::uint64_t k) {
    Fixed256 result{};
    u128 carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 t = static_cast<u128>(a[i]) * k + carry;
        result[i] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    return result;
}

bool less_than(const Fixed256& a, const Fixed256& b) {
    for (std::size_t i = 4; i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return false;
}

Fixed256 minus(const Fixed256& a, const Fixed256& b) {
    Fixed256 result{};
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint64_t d = a[i] - b[i];
        const std::uint64_t next = (a[i] < b[i]) || (d < borrow);
        result[i] = d - borrow;
        borrow = next;
    }
    return result;
}

// The top 128 bits of a nonzero 256-bit value, as a Wide of value / 2^192.
Wide fixed_to_wide(const Fixed256& a, bool negative) {
    int top = 3;
    while (a[top] == 0) --top;
    const int shift = std::countl_zero(a[top]);
    const int bit = top * 64 + 63 - shift;  // position of the leading one
    // gather the 192 bits at and below `top` (missing words are zero), then normalise
    const std::uint64_t w2 = a[top];
    const std::uint64_t w1 = top >= 1 ? a[top - 1] : 0;
    const std::uint64_t w0 = top >= 2 ? a[top - 2] : 0;
    u128 mant = (static_cast<u128>(w2) << 64) | w1;
    if (shift != 0) mant = (mant << shift) | (w0 >> (64 - shift));
    return Wide{negative, bit - 192, mant};
}

// 128 x 128 -> 256 bits.
void multiply_full(u128 a, u128 b, u128& high, u128& low) {
    const auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    const auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    const u128 p00 = static_cast<u128>(a0) * b0;
    const u128 p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0;
    const u128 p11 = static_cast<u128>(a1) * b1;
    const u128 middle = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    low = (middle << 64) | static_cast<std::uint64_t>(p00);
    high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
}

// Unsigned fixed point with 127 fractional bits (1.0 = 2^127).
constexpr u128 fixed_one = static_cast<u128>(1) << 127;

u128 multiply_fixed(u128 a, u128 b) {
    u128 high = 0, low = 0;
    multiply_full(a, b, high, low);
    return (high << 1) | (low >> 127);
}

Wide multiply_wide(Wide a, Wide b) {
    u128 high = 0, low = 0;
    multiply_full(a.mant, b.mant, high, low);
    int exponent = a.exponent + b.exponent + 1;
    if ((high >> 127) == 0) {
        high = (high << 1) | (low >> 127);
        --exponent;
    }
    return Wide{a.negative != b.negative, exponent, high};
}

// 2^127 / (m / 2^127) for m in [2^127, 2^128): Newton's iteration from a
// start good to 63 bits, each step doubling the good bits up to the width.
u128 reciprocal_fixed(u128 m) {
    u128 y = (fixed_one / static_cast<std::uint64_t>(m >> 64)) << 63;
    for (int step = 0; step < 2; ++step) {
        const u128 product = multiply_fixed(m, y);
        if (product <= fixed_one) {
            y += multiply_fixed(y, fixed_one - product);
        } else {
            y -= multiply_fixed(y, product - fixed_one);
        }
    }
    return y;
}

Wide divide_wide(Wide a, Wide b) {
    Wide quotient = multiply_wide(a, normalised(b.negative, 0, reciprocal_fixed(b.mant)));
    quotient.exponent -= b.exponent;
    return quotient;
}

// 1/n! in fixed point, for the series terms up to z^16 / 33!, whose last term
// lies below 2^-130 for |r| <= pi/4.
constexpr int last_factorial = 33;

constexpr std::array<u128, last_factorial + 1> make_reciprocal_factorials() {
    std::array<u128, last_factorial + 1> table{};
    u128 factorial = 1;
    for (int n = 0; n <= last_factorial; ++n) {
        if (n > 0) factorial *= static_cast<u128>(n);
        table[static_cast<std::size_t>(n)] = fixed_one / factorial;
    }
    return table;
}

constexpr std::array<u128, last_factorial + 1> reciprocal_factorial = make_reciprocal_factorials();

// sum (-1)^n z^n / (2n + first)!, by Horner's rule from the smallest term;
// every partial value stays positive and below 1.
u128 alternating_series(u128 z, int first) {
    std::size_t n = 16;
    u128 t = reciprocal_factorial[2 * n + static_cast<std::size_t>(first)];
    while (n-- > 0) t = reciprocal_factorial[2 * n + static_cast<std::size_t>(first)] - multiply_fixed(z, t);
    return t;
}

Wide fixed_to_positive_wide(u128 t) { return normalised(false, 0, t); }

// sin and cos of a reduced argument |r| <= pi/4 + a little, and the quadrant.
struct Octant {
    int quadrant;
    Wide sin;  // carries the sign of r
    Wide cos;
};

Octant reduce_and_sum(Extended x) {
    // x is finite, positive, below 2^62
    std::uint64_t k = 0;
    Wide r = unpack(x);
    if (x.exponent >= -1) {
        // k = x * 2/pi rounded, from x * 2^64 (exact here) times 2/pi * 2^128
        const u128 scaled = static_cast<u128>(x.significand) << (x.exponent + 1);
        u128 high = 0, low = 0;
        multiply_full(scaled, two_over_pi, high, low);
        k = static_cast<std::uint64_t>((high + (static_cast<u128>(1) << 63)) >> 64);
    }
    if (k != 0) {
        // x >= pi/4 here, so its last bit lies at or above 2^-64 and fits 192 fractional bits
        Fixed256 exact{};
        const int shift = 129 + x.exponent;  // x = significand * 2^(exponent - 63)
        const std::size_t word = static_cast<std::size_t>(shift / 64);
        const int bit = shift % 64;
        exact[word] = x.significand << bit;
        if (bit != 0 && word + 1 < 4) exact[word + 1] = x.significand >> (64 - bit);
        const Fixed256 turns = multiply_small(half_pi, k);
        const bool below = less_than(exact, turns);
        r = fixed_to_wide(below ? minus(turns, exact) : minus(exact, turns), below);
    }
    // z = r^2 in fixed point; r < 1, so the shift is at least one place
    u128 high = 0, low = 0;
    multiply_full(r.mant, r.mant, high, low);
    const int shift = -(2 * r.exponent + 1);
    const u128 z = shift >= 128 ? 0 : high >> shift;
    const Wide sine = multiply_wide(r, fixed_to_positive_wide(alternating_series(z, 1)));
    const Wide cosine = fixed_to_positive_wide(alternating_series(z, 0));
    return Octant{static_cast<int>(k & 3), sine, cosine};
}

Wide negated(Wide w) {
    w.negative = !w.negative;
    return w;
}

enum class Trig { sin, cos, tan };

Extended trig(Trig function, Extended x) {
    if (x.kind == Kind::nan || x.kind == Kind::infinity) return make_nan();
    if (x.kind == Kind::zero) return function == Trig::cos ? to_extended(1) : x;
    if (x.exponent >= 62) return make_nan();
    const bool negative = x.negative;
    x.negative = false;
    const Octant o = reduce_and_sum(x);
    Wide result{};
    switch (function) {
    case Trig::sin: {
        const Wide quadrants[4] = {o.sin, o.cos, negated(o.sin), negated(o.cos)};
        result = quadrants[o.quadrant];
        if (negative) result = negated(result);
        break;
    }
    case Trig::cos: {
        const Wide quadrants[4] = {o.cos, negated(o.sin), negated(o.cos), o.sin};
        result = quadrants[o.quadrant];
        break;
    }
    case Trig::tan:
        result = (o.quadrant & 1) == 0 ? divide_wide(o.sin, o.cos) : negated(divide_wide(o.cos, o.sin));
        if (negative) result = negated(result);
        break;
    }
    return round_to_extended(result);
}

Extended radians_of(std::int32_t degrees) {
    return extended_software::multiply(to_extended(degrees), to_extended(0.017453292519943295));
}

// The cosine and tangent of each whole degree, as floats.
struct DegreeTrig {
    std::array<float, 360> cos;
    std::array<float, 360> tan;
};

const DegreeTrig& degree_trig() {
    static const DegreeTrig table = [] {
        DegreeTrig t{};
        for (std::int32_t d = 0; d < 360; ++d) {
            t.cos[static_cast<std::size_t>(d)] = to_float(trig(Trig::cos, radians_of(d)));
            t.tan[static_cast<std::size_t>(d)] = to_float(trig(Trig::tan, radians_of(d)));
        }
        return t;
    }();
    return table;
}

}  // namespace

Extended sin(Extended x) {
    charge(Cost::sin_cos);
    return trig(Trig::sin, x);
}

Extended cos(Extended x) {
    charge(Cost::sin_cos);
    return trig(Trig::cos, x);
}

Extended tan(Extended x) {
    charge(Cost::tan);
    return trig(Trig::tan, x);
}

float float_cos_of_degrees(std::int32_t degrees) {
    charge(Cost::extended_op);
    charge(Cost::sin_cos);
    if (degrees < 0 || degrees >= 360) return to_float(trig(Trig::cos, radians_of(degrees)));
    return degree_trig().cos[static_cast<std::size_t>(degrees)];
}

float float_tan_of_degrees(std::int32_t degrees) {
    charge(Cost::tan);
    if (degrees < 0 || degrees >= 360) return to_float(trig(Trig::tan, radians_of(degrees)));
    return degree_trig().tan[static_cast<std::size_t>(degrees)];
}

}  // namespace treize
