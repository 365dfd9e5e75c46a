// Extended results formed at once, in whole numbers or in doubles, where that
// form is provably the extended one to the bit, and by the rounded extended
// operations where it is not; each is charged to the machine clock as the
// operations it stands for. The fountain runs these millions of times a run,
// where the software rounding is the dearest part of a step.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

#include "machine/extended.h"
#include "machine/machine.h"

namespace treize {

// value * value * whole * factor, as to_extended of each and three extended
// multiplications from the left, charged as those three. For a normal value,
// 0 < |whole| < 2^16 and a factor of 0 or 1 of either sign (every launched
// particle's fall) nothing rounds: the product of the 24-bit significand
// squared and |whole| is a whole number below 2^64, formed as that number.
inline Extended square_times(float value, std::int32_t whole, float factor);

// to_extended(a) + to_extended(b), charged as the one addition.
inline Extended sum_of(float a, float b);

// trunc_to_int(to_extended(a) + to_extended(b)), charged as the one addition.
inline std::int32_t trunc_to_int_of_sum(float a, std::int32_t b);

namespace extended_parts {

// Whether x + y is exact in doubles, its rounded value put in `sum`: by
// Knuth's two-sum, whose error term is exactly 0 then, and NaN for infinite
// operands. An exact double sum is the extended sum too. The two-sum holds
// only for double arithmetic without excess precision; where there is some,
// the answer is always no and the software addition serves.
inline bool double_sum_is_exact(double x, double y, double& sum) {
#if FLT_EVAL_METHOD == 0
    sum = x + y;
    const double y_part = sum - x;
    return (x - (sum - y_part)) + (y - y_part) == 0;
#else
    sum = 0;
    (void)x;
    (void)y;
    return false;
#endif
}

// Out of line, the rounded operations for what the exact forms leave.
u128 square_times_generally(float value, std::int32_t whole, float factor);  // as_word
std::int32_t trunc_to_int_of_sum_generally(float a, std::int32_t b);

}  // namespace extended_parts

inline Extended square_times(float value, std::int32_t whole, float factor) {
    using namespace extended_parts;
    const auto bits = bits_as<std::uint32_t>(value);
    const int biased = static_cast<int>((bits >> 23) & 0xff);
    const bool factor_is_zero = factor == 0.0F;
    const bool whole_fits = whole != 0 && whole > -65536 && whole < 65536;
    if (biased == 0 || biased == 0xff || !whole_fits || !(factor_is_zero || factor == 1.0F || factor == -1.0F))
        [[unlikely]]
        return from_word(square_times_generally(value, whole, factor));
    charge(Cost::extended_op);
    charge(Cost::extended_op);
    charge(Cost::extended_op);
    // The square is positive, so the sign is the whole number's and the factor's.
    const bool negative = (whole < 0) != ((bits_as<std::uint32_t>(factor) >> 31) != 0);
    if (factor_is_zero) return make_zero(negative);
    const std::uint64_t significand = (bits & 0x7fffff) | 0x800000;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(whole < 0 ? -whole : whole);
    const std::uint64_t product = significand * significand * magnitude;
    // value = significand * 2^(biased - 127 - 23), so the product stands for
    // product * 2^(2 (biased - 127) - 46); normalised, its top bit is bit 63.
    const int shift = std::countl_zero(product);
    return Extended{Kind::finite, negative, 2 * (biased - 127) - 46 + 63 - shift, product << shift};
}

inline Extended sum_of(float a, float b) {
    double sum = 0;
    if (extended_parts::double_sum_is_exact(a, b, sum)) [[likely]] {
        charge(Cost::extended_op);
        return to_extended(sum);
    }
    return to_extended(static_cast<double>(a)) + to_extended(static_cast<double>(b));
}

// Only an `a` far smaller than a nonzero `b` (a particle just off its origin)
// takes the software addition.
inline std::int32_t trunc_to_int_of_sum(float a, std::int32_t b) {
    charge(Cost::extended_op);
    double sum = 0;
    if (extended_parts::double_sum_is_exact(a, b, sum) && sum < 2147483648.0 && sum > -2147483648.0) [[likely]]
        return static_cast<std::int32_t>(sum);
    return extended_parts::trunc_to_int_of_sum_generally(a, b);
}

}  // namespace treize
