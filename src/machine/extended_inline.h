// The extended arithmetic that the operators run, inline: the fountain's
// particles call it some ten million times a run, and in place each operation
// is a few dozen integer instructions beside the ones around it. Only what
// leaves the common case (zeros, infinities, NaN, values below the normal
// range) goes out of line, to extended.cpp. Included by extended.h alone.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "machine/machine.h"

namespace treize {

namespace extended_parts {

using u128 = unsigned __int128;
using Kind = Extended::Kind;

inline constexpr int min_exponent = -16382;
inline constexpr int max_exponent = 16383;

constexpr Extended make_zero(bool negative) { return Extended{Kind::zero, negative, 0, 0}; }
constexpr Extended make_infinity(bool negative) { return Extended{Kind::infinity, negative, 0, 0}; }
constexpr Extended make_nan() { return Extended{Kind::nan, false, 0, 0}; }

// std::bit_cast, which the libc++ of Debian's Emscripten (3.1.6) lacks.
template <typename To, typename From>
To bits_as(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// A finite value whose significand has its top bit set: every case but
// zeros, infinities, NaN and the values below the normal range.
inline bool is_normal(Extended x) { return x.kind == Kind::finite && (x.significand >> 63) != 0; }

// Both normal, in one test: the common case of every operation takes a
// single branch, whichever operand would have failed.
inline bool both_normal(Extended a, Extended b) {
    return ((a.kind == Kind::finite) & (b.kind == Kind::finite) & ((a.significand & b.significand) >> 63)) != 0;
}

// Whether a value cut at a rounding position goes up to the next one, to
// nearest even: `rest` is what lies below the position as a fraction of a
// unit scaled to 2^64 (so half a unit is 2^63), `odd` the kept part's last
// bit. Without a branch: the rest is as likely above half as below.
inline std::uint64_t rounds_up(std::uint64_t rest, std::uint64_t odd) {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    return rest > half - odd;
}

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

// v << n for n in 0..127, by words: WebAssembly has no 128-bit shift, and
// Clang's by a variable amount there is a call to a general routine.
inline u128 shifted_left_by_words(u128 v, int n) {
    const auto high = static_cast<std::uint64_t>(v >> 64), low = static_cast<std::uint64_t>(v);
    if (n >= 64) return static_cast<u128>(low << (n - 64)) << 64;
    if (n == 0) return v;
    return (static_cast<u128>((high << n) | (low >> (64 - n))) << 64) | (low << n);
}

inline u128 shifted_left(u128 v, int n) {
#if defined(__wasm__)
    return shifted_left_by_words(v, n);
#else
    return v << n;
#endif
}

inline Wide normalised(bool negative, int exponent, u128 mant) {
    const int shift = leading_zeros(mant);
    return Wide{negative, exponent - shift, shifted_left(mant, shift)};
}

// The same for the operations that work on the 64-bit significand alone.
struct Unpacked {
    int exponent;
    std::uint64_t significand;  // top bit set
};

inline Unpacked unpack_significand(Extended x) {
    if ((x.significand >> 63) != 0) [[likely]]
        return Unpacked{x.exponent, x.significand};
    const int shift = std::countl_zero(x.significand);
    return Unpacked{x.exponent - shift, x.significand << shift};
}

// An Extended as one 128-bit word, for the calls out of line both ways.
// WebAssembly passes and returns a struct through memory, and an operand or
// result of the call on an operation's rare path was then kept in memory on
// its common path too; a 128-bit word goes as two plain arguments, and comes
// back as a plain value.
inline u128 as_word(Extended x) {
    const std::uint64_t head = static_cast<std::uint64_t>(x.kind) | (std::uint64_t{x.negative} << 8) |
                               (std::uint64_t{static_cast<std::uint32_t>(x.exponent)} << 32);
    return (static_cast<u128>(head) << 64) | x.significand;
}

inline Extended from_word(u128 word) {
    const auto head = static_cast<std::uint64_t>(word >> 64);
    return Extended{static_cast<Kind>(head & 0xff), ((head >> 8) & 1) != 0, static_cast<std::int32_t>(head >> 32),
                    static_cast<std::uint64_t>(word)};
}

// Rounding below the normal range, or of a mantissa not yet normalised: out
// of line, given the parts of its Wide and giving its result as_word. Never
// inlined: at each rounding of the particle step it made the step a larger
// function for V8 to optimise, which on one core costs the run more than the
// call saves.
[[gnu::noinline]] u128 round_to_extended_generally(bool negative, int exponent, u128 mant);

[[gnu::always_inline]] inline Extended round_to_extended(Wide w) {
    if (w.exponent >= min_exponent && (w.mant >> 127) != 0) [[likely]] {
        // Within the normal range the significand is the high word, rounded
        // on the low one: the general rounding without its 128-bit shifts.
        auto kept = static_cast<std::uint64_t>(w.mant >> 64);
        const auto rest = static_cast<std::uint64_t>(w.mant);
        int exponent = w.exponent;
        kept += rounds_up(rest, kept & 1);
        if (kept == 0) [[unlikely]] {  // all ones rounded up: the next power of two
            kept = std::uint64_t{1} << 63;
            ++exponent;
        }
        if (exponent > max_exponent) [[unlikely]]
            return make_infinity(w.negative);
        return Extended{Kind::finite, w.negative, exponent, kept};
    }
    return from_word(round_to_extended_generally(w.negative, w.exponent, w.mant));
}

// The same by halves of 32 bits, for a divisor with its top bit set (every
// significand here): two steps of schoolbook division whose digit estimates
// are corrected at most twice each (Hacker's Delight, divlu). WebAssembly has
// no wider division than 64 by 64 bits, and Clang's 128-bit one there is a
// call to a general routine several times slower.
inline std::uint64_t divide_words_by_halves(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                            std::uint64_t& remainder) {
    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    const std::uint64_t divisor_high = divisor >> 32, divisor_low = divisor & (base - 1);
    const std::uint64_t low_high = low >> 32, low_low = low & (base - 1);
    std::uint64_t q1 = high / divisor_high;
    std::uint64_t rest = high - q1 * divisor_high;
    while (q1 >= base || q1 * divisor_low > (rest << 32) + low_high) {
        --q1;
        rest += divisor_high;
        if (rest >= base) break;
    }
    const std::uint64_t middle = (high << 32) + low_high - q1 * divisor;
    std::uint64_t q0 = middle / divisor_high;
    rest = middle - q0 * divisor_high;
    while (q0 >= base || q0 * divisor_low > (rest << 32) + low_low) {
        --q0;
        rest += divisor_high;
        if (rest >= base) break;
    }
    remainder = (middle << 32) + low_low - q0 * divisor;
    return (q1 << 32) + q0;
}

// (high * 2^64 + low) / divisor and its remainder, for high < divisor, so
// that the quotient fits one word. x86-64 divides a double word by a word in
// one instruction; WebAssembly goes by halves; elsewhere the compiler's
// 128-bit division does it.
inline std::uint64_t divide_words(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                  std::uint64_t& remainder) {
#if defined(__x86_64__) && defined(__GNUC__)
    std::uint64_t quotient = 0;
    __asm__("divq %[divisor]" : "=a"(quotient), "=d"(remainder) : [divisor] "r"(divisor), "a"(low), "d"(high));
    return quotient;
#elif defined(__wasm__)
    return divide_words_by_halves(high, low, divisor, remainder);
#else
    const u128 numerator = (static_cast<u128>(high) << 64) | low;
    remainder = static_cast<std::uint64_t>(numerator % divisor);
    return static_cast<std::uint64_t>(numerator / divisor);
#endif
}

// The 128-bit product of two words, by four products of halves: WebAssembly
// has no wider multiplication than 64 bits, and Clang's 128-bit one there is
// a call to a general routine.
inline u128 wide_product_by_halves(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t half = 0xffffffff;
    const std::uint64_t low_low = (a & half) * (b & half), low_high = (a & half) * (b >> 32);
    const std::uint64_t high_low = (a >> 32) * (b & half), high_high = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (low_low >> 32) + (low_high & half) + (high_low & half);
    const std::uint64_t high = high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
    return (static_cast<u128>(high) << 64) | ((middle << 32) | (low_low & half));
}

inline u128 wide_product(std::uint64_t a, std::uint64_t b) {
#if defined(__wasm__)
    return wide_product_by_halves(a, b);
#else
    return static_cast<u128>(a) * b;
#endif
}

// The operations on finite operands, their significands normalised.

[[gnu::always_inline]] inline Extended add_finite(Unpacked x, bool x_negative, Unpacked y, bool y_negative) {
    // The larger magnitude first, and its sign the result's. Chosen by
    // selection rather than a branch, which the operands' order would
    // mispredict: the compiler makes these conditional moves.
    const bool swap = y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand);
    const bool negative = swap ? y_negative : x_negative;
    const Unpacked big = swap ? y : x;
    const Unpacked small = swap ? x : y;
    // By words, the larger significand the high word of the exact sum, the
    // smaller one shifted down the distance under it, the bits that fall off
    // the low word's end kept as a sticky bit 0. Only a difference whose
    // operands lie within a place of each other can lose more than one
    // leading place, so the normalising shift is one count of a word's
    // leading zeros, not a 128-bit one: a quarter less time natively, and an
    // eighth in WebAssembly, which has no 128-bit arithmetic. Each shift by a
    // variable amount is two, so that none is by 64.
    const std::uint64_t b = big.significand, s = small.significand;
    const int distance = big.exponent - small.exponent;
    std::uint64_t small_high = 0, small_low = 1;
    if (distance < 64) [[likely]] {
        small_high = s >> distance;
        small_low = (s << 1) << (63 - distance);
    } else if (distance < 128) {
        const bool lost = ((s << 1) << (127 - distance)) != 0;
        small_low = (s >> (distance - 64)) | std::uint64_t{lost};
    }
    // Opposite signs subtract: the smaller one negated in two's complement
    // (all ones and one more), again without a branch.
    const std::uint64_t subtract = x_negative != y_negative;
    const std::uint64_t flip = -subtract;
    const std::uint64_t low = (small_low ^ flip) + subtract;
    const std::uint64_t carry_in = low < subtract;
    std::uint64_t high = b + (small_high ^ flip) + carry_in;
    int exponent = big.exponent;
    if (subtract == 0 && high < b) {
        // A carry out of the high word: one place down, the bit shifted out
        // of the low word kept as its sticky bit.
        const std::uint64_t carried_high = (high >> 1) | (std::uint64_t{1} << 63);
        const std::uint64_t carried_low = (high << 63) | (low >> 1) | (low & 1);
        return round_to_extended(Wide{negative, exponent + 1, (static_cast<u128>(carried_high) << 64) | carried_low});
    }
    if ((high | low) == 0) [[unlikely]]
        return make_zero(false);  // exact cancellation is +0 when rounding to nearest
    // A difference has lost leading places: up to one when the distance is
    // two or more, any number when it is nearer, and then nothing was lost
    // below. A sum that did not carry needs none.
    std::uint64_t next_low = low;
    if (high == 0) [[unlikely]] {
        high = low;
        next_low = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(high);
    high = (high << shift) | ((next_low >> 1) >> (63 - shift));
    return round_to_extended(Wide{negative, exponent - shift, (static_cast<u128>(high) << 64) | (next_low << shift)});
}

[[gnu::always_inline]] inline Extended multiply_finite(Unpacked x, Unpacked y, bool negative) {
    // 64 x 64 bits: the product is exact in 128, and with both factors in
    // [2^63, 2^64) its top bit is bit 127 or bit 126.
    const u128 product = wide_product(x.significand, y.significand);
    const bool low_top = (product >> 127) == 0;
    // A shift by a constant: by a variable amount it is a call in WebAssembly.
    return round_to_extended(
        Wide{negative, x.exponent + y.exponent + 1 - int{low_top}, low_top ? product << 1 : product});
}

[[gnu::always_inline]] inline Extended divide_finite(Unpacked x, Unpacked y, bool negative) {
    const std::uint64_t dividend = x.significand, divisor = y.significand;
    // Scale the dividend so that the quotient word has exactly 64 bits: one
    // place down when it is the larger (chosen without a branch, which would
    // be mispredicted half the time).
    const int at_least = dividend >= divisor;
    std::uint64_t remainder = 0;
    const std::uint64_t high =
        divide_words(dividend >> at_least, at_least ? dividend << 63 : 0, divisor, remainder);
    const int exponent = x.exponent - y.exponent - 1 + at_least;
    std::uint64_t low = 0;
    if (exponent >= min_exponent) [[likely]] {
        // A normal result rounds on the high word alone, and the low word only
        // has to say whether the rest is below, at or above half a unit: where
        // the remainder lies beside half the divisor.
        constexpr std::uint64_t half = std::uint64_t{1} << 63;
        const std::uint64_t other = divisor - remainder;
        low = (half & -static_cast<std::uint64_t>(remainder >= other)) | std::uint64_t{remainder > other};
    } else {
        // Below it the rounding shifts first: 64 more bits and a sticky bit.
        low = divide_words(remainder, 0, divisor, remainder);
        low |= remainder != 0;
    }
    const u128 quotient = (static_cast<u128>(high) << 64) | low;
    return round_to_extended(Wide{negative, exponent, quotient});
}

// Out of line: zeros, infinities, NaN and operands below the normal range,
// each operand and result as_word.
u128 add_special(u128 a, u128 b);
u128 multiply_special(u128 a, u128 b);
u128 divide_special(u128 a, u128 b);
u128 to_extended_special(double value);
std::uint64_t to_float_bits_generally(u128 x);
std::uint64_t to_double_bits_generally(Extended x);

// -1, 0 or +1 for a < b, a == b, a > b; NaN has been ruled out.
inline int compare(Extended a, Extended b) {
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

inline bool unordered(Extended a, Extended b) { return a.kind == Kind::nan || b.kind == Kind::nan; }

}  // namespace extended_parts

inline Extended to_extended(double value) {
    using namespace extended_parts;
    const auto bits = bits_as<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) [[unlikely]]
        return from_word(to_extended_special(value));
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    return Extended{Kind::finite, (bits >> 63) != 0, biased - 1023, (fraction | (std::uint64_t{1} << 52)) << 11};
}

constexpr Extended to_extended(std::int32_t value) {
    using namespace extended_parts;
    if (value == 0) return make_zero(false);
    const bool negative = value < 0;
    const auto magnitude = static_cast<std::uint64_t>(negative ? -static_cast<std::int64_t>(value) : value);
    const int shift = std::countl_zero(magnitude);
    return Extended{Kind::finite, negative, 63 - shift, magnitude << shift};
}

inline float to_float(Extended value) {
    using namespace extended_parts;
    // A normal float: 24 bits kept of the 64, rounded to nearest even on the 40 below.
    if (is_normal(value) && value.exponent >= -126 && value.exponent <= 127) [[likely]] {
        constexpr std::uint64_t rest_mask = (std::uint64_t{1} << 40) - 1;
        std::uint64_t kept = value.significand >> 40;
        const std::uint64_t rest = value.significand & rest_mask;
        int exponent = value.exponent;
        kept += rounds_up(rest << 24, kept & 1);
        if (kept >> 24 != 0) [[unlikely]] {
            kept >>= 1;
            ++exponent;
        }
        if (exponent <= 127) {
            const auto bits = (static_cast<std::uint32_t>(value.negative) << 31) |
                              (static_cast<std::uint32_t>(exponent + 127) << 23) |
                              (static_cast<std::uint32_t>(kept) & 0x7fffff);
            return bits_as<float>(bits);
        }
    }
    return bits_as<float>(static_cast<std::uint32_t>(to_float_bits_generally(as_word(value))));
}

inline double to_double(Extended value) {
    using namespace extended_parts;
    return bits_as<double>(to_double_bits_generally(value));
}

namespace extended_software {

[[gnu::always_inline]] inline Extended add(Extended a, Extended b) {
    using namespace extended_parts;
    if (!both_normal(a, b)) [[unlikely]] {
        // A zero beside a normal value (a particle at its origin, an origin
        // at 0) leaves that value exactly as it is.
        if (a.kind == Kind::zero && is_normal(b)) return b;
        if (b.kind == Kind::zero && is_normal(a)) return a;
        return from_word(add_special(as_word(a), as_word(b)));
    }
    return add_finite(Unpacked{a.exponent, a.significand}, a.negative, Unpacked{b.exponent, b.significand},
                      b.negative);
}

[[gnu::always_inline]] inline Extended subtract(Extended a, Extended b) {
    b.negative = !b.negative;
    return add(a, b);
}

[[gnu::always_inline]] inline Extended multiply(Extended a, Extended b) {
    using namespace extended_parts;
    if (!both_normal(a, b)) [[unlikely]]
        return from_word(multiply_special(as_word(a), as_word(b)));
    return multiply_finite(Unpacked{a.exponent, a.significand}, Unpacked{b.exponent, b.significand},
                           a.negative != b.negative);
}

[[gnu::always_inline]] inline Extended divide(Extended a, Extended b) {
    using namespace extended_parts;
    if (!both_normal(a, b)) [[unlikely]]
        return from_word(divide_special(as_word(a), as_word(b)));
    return divide_finite(Unpacked{a.exponent, a.significand}, Unpacked{b.exponent, b.significand},
                         a.negative != b.negative);
}

}  // namespace extended_software

// The operators take the software path on every platform: one operation at a
// time it is faster than the x87 (the register format's loads and stores cost
// more than the arithmetic), and one path means the same bits everywhere. A
// whole loop kept in the registers is another matter: HardExtended
// (machine/extended_hardware.h). The four operations, the particles' daily
// bread, are always inline: Clang, which builds the WebAssembly, left them
// and add_finite out of line, some 12 % more instructions for a run than
// GCC's, and the division's call, its result returned through memory there,
// cost a quarter of the division's time under Node.

[[gnu::always_inline]] inline Extended operator+(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::add(a, b);
}

[[gnu::always_inline]] inline Extended operator-(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::subtract(a, b);
}

[[gnu::always_inline]] inline Extended operator*(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::multiply(a, b);
}

[[gnu::always_inline]] inline Extended operator/(Extended a, Extended b) {
    charge(Cost::extended_op);
    return extended_software::divide(a, b);
}

inline bool operator==(Extended a, Extended b) {
    return !extended_parts::unordered(a, b) && extended_parts::compare(a, b) == 0;
}
inline bool operator<(Extended a, Extended b) {
    return !extended_parts::unordered(a, b) && extended_parts::compare(a, b) < 0;
}
inline bool operator<=(Extended a, Extended b) {
    return !extended_parts::unordered(a, b) && extended_parts::compare(a, b) <= 0;
}
inline bool operator>(Extended a, Extended b) {
    return !extended_parts::unordered(a, b) && extended_parts::compare(a, b) > 0;
}
inline bool operator>=(Extended a, Extended b) {
    return !extended_parts::unordered(a, b) && extended_parts::compare(a, b) >= 0;
}

inline std::int32_t trunc_to_int(Extended value) {
    using Kind = Extended::Kind;
    if (value.kind == Kind::zero) return 0;
    if (value.kind != Kind::finite || value.exponent >= 31) return INT32_MIN;
    if (value.exponent < 0) return 0;
    const auto magnitude = static_cast<std::int32_t>(value.significand >> (63 - value.exponent));
    return value.negative ? -magnitude : magnitude;
}

}  // namespace treize
