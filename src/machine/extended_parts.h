// What the extended arithmetic and its trigonometry share: the wide
// intermediate of an operation and its one rounding to extended.
#pragma once

#include <bit>
#include <cstdint>

#include "machine/extended.h"

namespace treize::extended_parts {

using u128 = unsigned __int128;
using Kind = Extended::Kind;

constexpr int min_exponent = -16382;
constexpr int max_exponent = 16383;

inline Extended make_zero(bool negative) { return Extended{Kind::zero, negative, 0, 0}; }
inline Extended make_infinity(bool negative) { return Extended{Kind::infinity, negative, 0, 0}; }
inline Extended make_nan() { return Extended{Kind::nan, false, 0, 0}; }

// An exact or nearly exact intermediate before its one rounding:
// value = mant * 2^(exponent - 127), top bit of mant set. Bits that a step
// shifts out are folded into bit 0, far below any rounding position.
struct Wide {
    bool negative;
    int exponent;
    u128 mant;
};

inline int leading_zeros(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) return std::countl_zero(high);
    return 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

inline Wide normalised(bool negative, int exponent, u128 mant) {
    const int shift = leading_zeros(mant);
    return Wide{negative, exponent - shift, mant << shift};
}

// For finite values: the significand normalised to bit 63 (values below the
// normal range are brought up too, with a smaller exponent).
inline Wide unpack(Extended x) {
    const int shift = std::countl_zero(x.significand);
    return Wide{x.negative, x.exponent - shift, static_cast<u128>(x.significand << shift) << 64};
}

// Rounds to nearest even at the format's precision, with gradual underflow.
Extended round_to_extended_generally(Wide w);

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

}  // namespace treize::extended_parts
