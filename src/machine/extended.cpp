/*
 * Finishes the extended operations that the inline code hands over. Operands arrive packed as
 * 128-bit words and are sorted by kind; finite ones get normalised significands and go back
 * through the inline add_finite, multiply_finite and divide_finite. Those may return here to round
 * a result below the normal range, and round_wide does that rounding as well as the narrowing to
 * double and float.
 */
#include "machine/extended.h"
#include "machine/extended_parts.h"

#include <bit>
#include <cstdint>

namespace treize {

using namespace extended_parts;

namespace {

struct Rounded {
    // When set, callers use the flag alone and build an infinity.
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
            // Shifting a 128-bit value by 128 or more is undefined, so what remains is just a
            // sticky bit: 1 for a nonzero value.
            mant = mant != 0;
        } else {
            // Bits shifted out survive in bit 0; without them a value just above a tie would look
            // like an exact tie and could round down.
            const bool lost = (mant & ((static_cast<u128>(1) << shift) - 1)) != 0;
            mant = (mant >> shift) | static_cast<u128>(lost);
        }
        exponent = lowest;
    }
    const int dropped = 128 - precision;
    u128 kept = mant >> dropped;
    const u128 rest = mant & ((static_cast<u128>(1) << dropped) - 1);
    const u128 half = static_cast<u128>(1) << (dropped - 1);
    // On a tie an odd `kept` goes up and an even one stays: 5 becomes 6, 4 stays 4.
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    // Only all ones can carry out: with 24 bits 0xffffff becomes 0x1000000, halved to 0x800000 one
    // exponent higher, with no bit lost.
    if ((kept >> precision) != 0) {
        kept >>= 1;
        ++exponent;
    }
    return Rounded{exponent > highest, exponent, static_cast<std::uint64_t>(kept)};
}

// to_double and to_float share this: an IEEE binary format with `precision`
// significand bits (the leading one implicit) and `exponent_bits`.
template <int precision, int exponent_bits>
std::uint64_t round_to_binary(Extended x) {
    // The sign is the format's top bit: 53 + 11 - 1 = 63 for double, 24 + 8 - 1 = 31 for float.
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
    // Tested after rounding, so a value rounded up to the smallest normal has its leading bit set
    // and takes the path below with biased exponent 1.
    if ((r.significand >> fraction_bits) == 0) return sign | r.significand;  // below normal, or zero
    const auto biased = static_cast<std::uint64_t>(r.exponent + bias);
    return sign | (biased << fraction_bits) | (r.significand & ((std::uint64_t{1} << fraction_bits) - 1));
}

// to_extended of a zero, an infinity, NaN or a value below double's normal
// range.
Extended from_special_double(double value) {
    const auto bits = bits_as<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) return fraction != 0 ? make_nan() : make_infinity(negative);
    if (biased == 0) {
        if (fraction == 0) return make_zero(negative);
        // below double's normal range: value = fraction * 2^-1074
        const int shift = std::countl_zero(fraction);
        // Matching significand * 2^(exponent - 63) gives exponent 63 - 1074 - shift. For fraction
        // 1 the shift is 63, so the exponent is -1074 and the significand 2^63.
        return Extended{Kind::finite, negative, -1011 - shift, fraction << shift};
    }
    return Extended{Kind::finite, negative, biased - 1023, (fraction | (std::uint64_t{1} << 52)) << 11};
}

}  // namespace

u128 extended_parts::round_to_extended_generally(bool negative, int exponent, u128 mant) {
    const Rounded r = round_wide<64, min_exponent, max_exponent>(Wide{negative, exponent, mant});
    if (r.overflow) return as_word(make_infinity(negative));
    // An underflow to nothing must become Kind::zero, since a finite value needs a nonzero
    // significand. 2^-16446, half the smallest step, ties to even and lands here.
    if (r.significand == 0) return as_word(make_zero(negative));
    return as_word(Extended{Kind::finite, negative, r.exponent, r.significand});
}

u128 extended_parts::to_extended_special(double value) { return as_word(from_special_double(value)); }

std::uint64_t extended_parts::to_double_bits_generally(Extended x) { return round_to_binary<53, 11>(x); }
// Goes straight from 64 bits to 24; passing through double would round twice. The result fills the
// low 32 bits.
std::uint64_t extended_parts::to_float_bits_generally(u128 x) { return round_to_binary<24, 8>(from_word(x)); }

// The cases of the four operations that the inline ones leave.

namespace {

Extended add_of_specials(Extended a, Extended b) {
    if (a.kind == Kind::nan || b.kind == Kind::nan) return make_nan();
    if (a.kind == Kind::infinity) {
        if (b.kind == Kind::infinity && a.negative != b.negative) return make_nan();
        return a;
    }
    if (b.kind == Kind::infinity) return b;
    // Two zeros sum to -0 only when both are negative.
    if (a.kind == Kind::zero) return b.kind == Kind::zero ? make_zero(a.negative && b.negative) : b;
    if (b.kind == Kind::zero) return a;
    // Both are finite here, and unpack_significand shifts the top bit into place, as add_finite
    // expects, letting the exponent drop below -16382.
    return add_finite(unpack_significand(a), a.negative, unpack_significand(b), b.negative);
}

Extended multiply_of_specials(Extended a, Extended b) {
    const bool negative = a.negative != b.negative;
    if (a.kind == Kind::nan || b.kind == Kind::nan) return make_nan();
    if (a.kind == Kind::infinity || b.kind == Kind::infinity) {
        // Must precede the infinite result, because zero times infinity is NaN.
        if (a.kind == Kind::zero || b.kind == Kind::zero) return make_nan();
        return make_infinity(negative);
    }
    if (a.kind == Kind::zero || b.kind == Kind::zero) return make_zero(negative);
    return multiply_finite(unpack_significand(a), unpack_significand(b), negative);
}

Extended divide_of_specials(Extended a, Extended b) {
    const bool negative = a.negative != b.negative;
    if (a.kind == Kind::nan || b.kind == Kind::nan) return make_nan();
    // An infinite dividend is settled before the zero divisor, so infinity / 0 stays an infinity.
    if (a.kind == Kind::infinity) return b.kind == Kind::infinity ? make_nan() : make_infinity(negative);
    if (b.kind == Kind::infinity) return make_zero(negative);
    if (b.kind == Kind::zero) return a.kind == Kind::zero ? make_nan() : make_infinity(negative);
    if (a.kind == Kind::zero) return make_zero(negative);
    // Normalised significands keep the scaled dividend below the divisor, so the quotient fits the
    // one word divide_words returns.
    return divide_finite(unpack_significand(a), unpack_significand(b), negative);
}

}  // namespace

// Subtraction also arrives here, with the sign of `b` already flipped.
u128 extended_parts::add_special(u128 a, u128 b) { return as_word(add_of_specials(from_word(a), from_word(b))); }
u128 extended_parts::multiply_special(u128 a, u128 b) {
    return as_word(multiply_of_specials(from_word(a), from_word(b)));
}
u128 extended_parts::divide_special(u128 a, u128 b) {
    return as_word(divide_of_specials(from_word(a), from_word(b)));
}

Extended degrees_to_radians(std::int32_t degrees) {
    // Both conversions are exact, so the product is the only rounding.
    return to_extended(degrees) * to_extended(0.017453292519943295);
}

}  // namespace treize
