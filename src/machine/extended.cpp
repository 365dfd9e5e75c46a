#include "machine/extended.h"
#include "machine/extended_parts.h"

#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

#include "machine/clock.h"
#include "machine/machine.h"

namespace treize {
namespace {

using namespace extended_parts;

// std::bit_cast, which the libc++ of Debian's Emscripten (3.1.6) lacks.
template <typename To, typename From>
To bits_as(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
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

namespace extended_parts {

Extended round_to_extended_generally(Wide w) {
    const Rounded r = round_wide<64, min_exponent, max_exponent>(w);
    if (r.overflow) return make_infinity(w.negative);
    if (r.significand == 0) return make_zero(w.negative);
    return Extended{Kind::finite, w.negative, r.exponent, r.significand};
}

}  // namespace extended_parts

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

}  // namespace treize
