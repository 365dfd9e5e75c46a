#include "machine/extended.h"

#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

#include "machine/clock.h"
#include "machine/machine.h"

namespace treize {
namespace {

// std::bit_cast, which the libc++ of Debian's Emscripten (3.1.6) lacks.
template <typename To, typename From>
To bits_as(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

using u128 = unsigned __int128;
using Kind = Extended::Kind;

constexpr int min_exponent = -16382;
constexpr int max_exponent = 16383;

Extended make_zero(bool negative) { return Extended{Kind::zero, negative, 0, 0}; }
Extended make_infinity(bool negative) { return Extended{Kind::infinity, negative, 0, 0}; }
Extended make_nan() { return Extended{Kind::nan, false, 0, 0}; }

// An exact or nearly exact intermediate before its one rounding:
// value = mant * 2^(exponent - 127), top bit of mant set. Bits that a step
// shifts out are folded into bit 0, far below any rounding position.
struct Wide {
    bool negative;
    int exponent;
    u128 mant;
};

int leading_zeros(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) return std::countl_zero(high);
    return 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

Wide normalised(bool negative, int exponent, u128 mant) {
    const int shift = leading_zeros(mant);
    return Wide{negative, exponent - shift, mant << shift};
}

// For finite values: the significand normalised to bit 63 (values below the
// normal range are brought up too, with a smaller exponent).
Wide unpack(Extended x) {
    const int shift = std::countl_zero(x.significand);
    return Wide{x.negative, x.exponent - shift, static_cast<u128>(x.significand << shift) << 64};
}

// The same for the operations that work on the 64-bit significand alone.
struct Unpacked {
    int exponent;
    std::uint64_t significand;  // top bit set
};

Unpacked unpack_significand(Extended x) {
    if ((x.significand >> 63) != 0) return Unpacked{x.exponent, x.significand};
    const int shift = std::countl_zero(x.significand);
    return Unpacked{x.exponent - shift, x.significand << shift};
}

struct Rounded {
    bool overflow;
    int exponent;
    std::uint64_t significand;  // value = significand * 2^(exponent - precision + 1)
};

// Round to nearest even with `precision` bits; below `lowest` the format has
// fewer bits (gradual underflow), so the value is shifted down first and
// rounded once at the format's last place.
template <int precision, int lowest, int highest>
Rounded round_wide(Wide w) {
    u128 mant = w.mant;
    int exponent = w.exponent;
    if (exponent < lowest) {
        const int shift = lowest - exponent;
        if (shift >= 128) {
            mant = mant != 0;
        } else {
            const bool lost = (mant & ((static_cast<u128>(1) << shift) - 1)) != 0;
            mant = (mant >> shift) | static_cast<u128>(lost);
        }
        exponent = lowest;
    }
    const int dropped = 128 - precision;
    u128 kept = mant >> dropped;
    const u128 rest = mant & ((static_cast<u128>(1) << dropped) - 1);
    const u128 half = static_cast<u128>(1) << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    if ((kept >> precision) != 0) {
        kept >>= 1;
        ++exponent;
    }
    return Rounded{exponent > highest, exponent, static_cast<std::uint64_t>(kept)};
}

Extended round_to_extended_generally(Wide w) {
    const Rounded r = round_wide<64, min_exponent, max_exponent>(w);
    if (r.overflow) return make_infinity(w.negative);
    if (r.significand == 0) return make_zero(w.negative);
    return Extended{Kind::finite, w.negative, r.exponent, r.significand};
}

// Inlined into each operation: the common case is a few instructions.
[[gnu::always_inline]] inline Extended round_to_extended(Wide w) {
    if (w.exponent >= min_exponent && (w.mant >> 127) != 0) [[likely]] {
        // Within the normal range the significand is the high word, rounded
        // on the low one: the general rounding without its 128-bit shifts.
        auto kept = static_cast<std::uint64_t>(w.mant >> 64);
        const auto rest = static_cast<std::uint64_t>(w.mant);
        constexpr std::uint64_t half = std::uint64_t{1} << 63;
        int exponent = w.exponent;
        if (rest > half || (rest == half && (kept & 1) != 0)) {
            if (++kept == 0) {
                kept = half;
                ++exponent;
            }
        }
        if (exponent > max_exponent) return make_infinity(w.negative);
        return Extended{Kind::finite, w.negative, exponent, kept};
    }
    return round_to_extended_generally(w);
}

// (high * 2^64 + low) / divisor and its remainder, for high < divisor, so
// that the quotient fits one word. x86-64 divides a double word by a word in
// one instruction; elsewhere the compiler's 128-bit division does it.
std::uint64_t divide_words(std::uint64_t high, std::uint64_t low, std::uint64_t divisor, std::uint64_t& remainder) {
#if defined(__x86_64__) && defined(__GNUC__)
    std::uint64_t quotient = 0;
    __asm__("divq %[divisor]" : "=a"(quotient), "=d"(remainder) : [divisor] "r"(divisor), "a"(low), "d"(high));
    return quotient;
#else
    const u128 numerator = (static_cast<u128>(high) << 64) | low;
    remainder = static_cast<std::uint64_t>(numerator % divisor);
    return static_cast<std::uint64_t>(numerator / divisor);
#endif
}

// to_double and to_float share this: an IEEE binary format with `precision`
// significand bits (the leading one implicit) and `exponent_bits`.
template <int precision, int exponent_bits>
std::uint64_t round_to_binary(Extended x) {
    const std::uint64_t sign = static_cast<std::uint64_t>(x.negative) << (precision + exponent_bits - 1);
    constexpr std::uint64_t all_ones = (std::uint64_t{1} << exponent_bits) - 1;
    constexpr int bias = static_cast<int>(all_ones >> 1);
    const int fraction_bits = precision - 1;
    switch (x.kind) {
    case Kind::zero: return sign;
    case Kind::infinity: return sign | (all_ones << fraction_bits);
    case Kind::nan: return (all_ones << fraction_bits) | (std::uint64_t{1} << (fraction_bits - 1));
    case Kind::finite: break;
    }
    const Rounded r = round_wide<precision, 1 - bias, bias>(unpack(x));
    if (r.overflow) return sign | (all_ones << fraction_bits);
    if ((r.significand >> fraction_bits) == 0) return sign | r.significand;  // below normal, or zero
    const auto biased = static_cast<std::uint64_t>(r.exponent + bias);
    return sign | (biased << fraction_bits) | (r.significand & ((std::uint64_t{1} << fraction_bits) - 1));
}

}  // namespace

Extended to_extended(double value) {
    const auto bits = bits_as<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) return fraction != 0 ? make_nan() : make_infinity(negative);
    if (biased == 0) {
        if (fraction == 0) return make_zero(negative);
        // below double's normal range: value = fraction * 2^-1074
        const int shift = std::countl_zero(fraction);
        return Extended{Kind::finite, negative, -1011 - shift, fraction << shift};
    }
    return Extended{Kind::finite, negative, biased - 1023, (fraction | (std::uint64_t{1} << 52)) << 11};
}

Extended to_extended(std::int32_t value) {
    if (value == 0) return make_zero(false);
    const bool negative = value < 0;
    const auto magnitude = static_cast<std::uint64_t>(negative ? -static_cast<std::int64_t>(value) : value);
    const int shift = std::countl_zero(magnitude);
    return Extended{Kind::finite, negative, 63 - shift, magnitude << shift};
}

double to_double(Extended value) { return bits_as<double>(round_to_binary<53, 11>(value)); }

float to_float(Extended value) {
    return bits_as<float>(static_cast<std::uint32_t>(round_to_binary<24, 8>(value)));
}

namespace extended_software {

Extended add(Extended a, Extended b) {
    if (a.kind == Kind::nan || b.kind == Kind::nan) return make_nan();
    if (a.kind == Kind::infinity) {
        if (b.kind == Kind::infinity && a.negative != b.negative) return make_nan();
        return a;
    }
    if (b.kind == Kind::infinity) return b;
    if (a.kind == Kind::zero) return b.kind == Kind::zero ? make_zero(a.negative && b.negative) : b;
    if (b.kind == Kind::zero) return a;

    Unpacked x = unpack_significand(a);
    Unpacked y = unpack_significand(b);
    bool negative = a.negative;
    const bool same_sign = a.negative == b.negative;
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
        std::swap(x, y);
        negative = b.negative;
    }
    // Both significands placed at bit 126 of 128, one bit of headroom for the
    // carry; the smaller one shifted by the distance, the bits that fall off
    // its end kept as a sticky bit 0.
    const u128 larger = static_cast<u128>(x.significand) << 63;
    const int distance = x.exponent - y.exponent;
    u128 smaller = 1;
    if (distance <= 63) {
        smaller = static_cast<u128>(y.significand) << (63 - distance);
    } else if (distance < 127) {
        const int shift = distance - 63;
        const bool lost = (y.significand & ((std::uint64_t{1} << shift) - 1)) != 0;
        smaller = (y.significand >> shift) | std::uint64_t{lost};
    }
    const u128 sum = same_sign ? larger + smaller : larger - smaller;
    if (sum == 0) return make_zero(false);  // exact cancellation is +0 when rounding to nearest
    return round_to_extended(normalised(negative, x.exponent + 1, sum));
}

Extended subtract(Extended a, Extended b) {
    b.negative = !b.negative;
    return add(a, b);
}

Extended multiply(Extended a, Extended b) {
    const bool negative = a.negative != b.negative;
    if (a.kind == Kind::nan || b.kind == Kind::nan) return make_nan();
    if (a.kind == Kind::infinity || b.kind == Kind::infinity) {
        if (a.kind == Kind::zero || b.kind == Kind::zero) return make_nan();
        return make_infinity(negative);
    }
    if (a.kind == Kind::zero || b.kind == Kind::zero) return make_zero(negative);
    const Unpacked x = unpack_significand(a);
    const Unpacked y = unpack_significand(b);
    // 64 x 64 bits: the product is exact in 128, and with both factors in
    // [2^63, 2^64) its top bit is bit 127 or bit 126.
    u128 product = static_cast<u128>(x.significand) * y.significand;
    int exponent = x.exponent + y.exponent + 1;
    if ((product >> 127) == 0) {
        product <<= 1;
        --exponent;
    }
    return round_to_extended(Wide{negative, exponent, product});
}

Extended divide(Extended a, Extended b) {
    const bool negative = a.negative != b.negative;
    if (a.kind == Kind::nan || b.kind == Kind::nan) return make_nan();
    if (a.kind == Kind::infinity) return b.kind == Kind::infinity ? make_nan() : make_infinity(negative);
    if (b.kind == Kind::infinity) return make_zero(negative);
    if (b.kind == Kind::zero) return a.kind == Kind::zero ? make_nan() : make_infinity(negative);
    if (a.kind == Kind::zero) return make_zero(negative);
    const Unpacked x = unpack_significand(a);
    const Unpacked y = unpack_significand(b);
    const std::uint64_t dividend = x.significand, divisor = y.significand;
    // Scale the dividend so that the quotient word has exactly 64 bits.
    const bool at_least = dividend >= divisor;
    std::uint64_t remainder = 0;
    const std::uint64_t high = at_least ? divide_words(dividend >> 1, dividend << 63, divisor, remainder)
                                        : divide_words(dividend, 0, divisor, remainder);
    const int exponent = x.exponent - y.exponent - (at_least ? 0 : 1);
    std::uint64_t low = 0;
    if (exponent >= min_exponent) {
        // A normal result rounds on the high word alone, and the low word only
        // has to say whether the rest is below, at or above half a unit: where
        // the remainder lies beside half the divisor.
        constexpr std::uint64_t half = std::uint64_t{1} << 63;
        const std::uint64_t other = divisor - remainder;
        low = remainder > other ? half + 1 : remainder == other ? half : 0;
    } else {
        // Below it the rounding shifts first: 64 more bits and a sticky bit.
        low = divide_words(remainder, 0, divisor, remainder);
        low |= remainder != 0;
    }
    const u128 quotient = (static_cast<u128>(high) << 64) | low;
    return round_to_extended(Wide{negative, exponent, quotient});
}

}  // namespace extended_software

// The operators take the software path on every platform: measured here it is
// as fast as the x87 one (the register format's loads and stores cost more
// than the arithmetic), and one path means the same bits everywhere.

Extended operator+(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::add(a, b);
}

Extended operator-(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::subtract(a, b);
}

Extended operator*(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::multiply(a, b);
}

Extended operator/(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::divide(a, b);
}

namespace {

// -1, 0 or +1 for a < b, a == b, a > b; NaN has been ruled out.
int compare(Extended a, Extended b) {
    const int sign_a = a.kind == Kind::zero ? 0 : (a.negative ? -1 : 1);
    const int sign_b = b.kind == Kind::zero ? 0 : (b.negative ? -1 : 1);
    if (sign_a != sign_b) return sign_a < sign_b ? -1 : 1;
    if (sign_a == 0) return 0;
    int magnitude = 0;
    if (a.kind == Kind::infinity || b.kind == Kind::infinity) {
        magnitude = (a.kind == Kind::infinity) - (b.kind == Kind::infinity);
    } else if (a.exponent != b.exponent) {
        magnitude = a.exponent < b.exponent ? -1 : 1;
    } else if (a.significand != b.significand) {
        magnitude = a.significand < b.significand ? -1 : 1;
    }
    return sign_a * magnitude;
}

bool unordered(Extended a, Extended b) { return a.kind == Kind::nan || b.kind == Kind::nan; }

}  // namespace

bool operator==(Extended a, Extended b) { return !unordered(a, b) && compare(a, b) == 0; }
bool operator<(Extended a, Extended b) { return !unordered(a, b) && compare(a, b) < 0; }
bool operator<=(Extended a, Extended b) { return !unordered(a, b) && compare(a, b) <= 0; }
bool operator>(Extended a, Extended b) { return !unordered(a, b) && compare(a, b) > 0; }
bool operator>=(Extended a, Extended b) { return !unordered(a, b) && compare(a, b) >= 0; }

Extended degrees_to_radians(std::int32_t degrees) {
    return to_extended(degrees) * to_extended(0.017453292519943295);
}

std::int32_t trunc_to_int(Extended value) {
    if (value.kind == Kind::zero) return 0;
    if (value.kind != Kind::finite || value.exponent >= 31) return INT32_MIN;
    if (value.exponent < 0) return 0;
    const auto magnitude = static_cast<std::int32_t>(value.significand >> (63 - value.exponent));
    return value.negative ? -magnitude : magnitude;
}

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

}  // namespace treize
