/*
 * Checks a software form of the 80-bit extended floating-point format, whose values carry a 64-bit
 * significand, against fixed expected results, a generated reference table and the platform's long
 * double where that has the same layout. Values are spelled in bits through ext and from_bits,
 * compared through EXPECT_SAME and printed by show when they differ. The arithmetic cases run
 * through the operators, the software routines and the native ones, and the large sweeps count
 * their mismatches but print just the first ten. Random operands come from fixed seeds, so a
 * failing run can be repeated. The last tests also read a test machine's clock, because the
 * operations charge time to it.
 */
#include "machine/extended.h"
#include "support/extended_native.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "machine/machine.h"
#include "support/same_extended.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using Kind = Extended::Kind;

// A value spelled as the generator prints it: sign, exponent, significand
// (significand 0 meaning zero).
struct Bits {
    // The sign counts for zero as well: {true, 0, 0} spells -0, which the tests keep apart from
    // +0, since 1 / -0 is expected to be -infinity and 1 / 0 +infinity.
    bool negative;
    // The power of two that bit 63 of the significand stands for, so the value is significand *
    // 2^(exponent - 63). For 1.0 the exponent is 0 and the significand has bit 63 alone.
    std::int32_t exponent;
    // The leading one is stored in bit 63, not implied. Bit 63 is clear only for zero and for
    // values below the normal range, which these tests spell with the exponent held at -16382. The
    // least of them, significand 1, is 2^(-16382 - 63) = 2^-16445.
    std::uint64_t significand;
};

// The kind follows from the significand alone: zero gives Kind::zero with the exponent forced to 0
// and the sign kept, and anything else gives Kind::finite. Infinity and NaN therefore can't be
// spelled as Bits; the constants below stand for them. Nothing is normalised here, so a
// significand without bit 63 reaches the tests exactly as written.
Extended from_bits(Bits b) {
    if (b.significand == 0) return Extended{Kind::zero, b.negative, 0, 0};
    return Extended{Kind::finite, b.negative, b.exponent, b.significand};
}

// Shorthand for a value in raw bits. Expected results are written this way because a decimal or
// double literal can't hold all 64 significand bits; 1 + 2^-63, for instance, is ext(false, 0, top
// | 1) but would round to 1.0 as a double.
Extended ext(bool negative, std::int32_t exponent, std::uint64_t significand) {
    return from_bits(Bits{negative, exponent, significand});
}

// Stands for the NaN that invalid operations are expected to give. It has to be checked with
// EXPECT_SAME and not with ==, because a comparison with NaN is false even against itself, as the
// comparison test below confirms.
const Extended nan_value{Kind::nan, false, 0, 0};
const Extended infinity{Kind::infinity, false, 0, 0};
const Extended negative_infinity{Kind::infinity, true, 0, 0};

// Gives the text for failure messages. A finite value is shown as its hexadecimal significand and
// exponent and not in decimal, so that two results one last place apart print differently and a
// reader can copy the bits into ext.
std::string show(Extended x) {
    switch (x.kind) {
        case Kind::zero:
            return x.negative ? "-0" : "+0";
        case Kind::infinity:
            return x.negative ? "-inf" : "+inf";
        case Kind::nan:
            return "nan";
        case Kind::finite:
            break;
    }
    // Long enough for the longest finite text: the sign, 0x and 16 digits, the fixed characters
    // around the exponent and at most 11 characters for a 32-bit exponent come to 42, plus the
    // terminating null. snprintf would cut a longer text short and not write past the array.
    char text[80];
    // The significand is padded to 16 digits so that the top bit stays visible: a first digit of 8
    // or more means bit 63 is set, a smaller one means a value below the normal range. The cast is
    // there because %llx expects unsigned long long, which std::uint64_t need not be on every
    // platform.
    std::snprintf(text, sizeof text, "%c0x%016llx * 2^(%d - 63)", x.negative ? '-' : '+',
                  static_cast<unsigned long long>(x.significand), x.exponent);
    // Only finite values come this far; the other three kinds have returned from the switch.
    return text;
}

// Passes the two source expressions as text along with their values to same_format. Use this in
// place of EXPECT_EQ for results: == on Extended treats -0 and +0 as equal and NaN as unequal to
// itself, so it would miss a wrong sign on zero and reject a correct NaN. More text can be
// streamed after it with <<, which the table-driven tests use to name the failing row.
#define EXPECT_SAME(actual, expected) EXPECT_PRED_FORMAT2(same_format, actual, expected)

::testing::AssertionResult same_format(const char* actual_text, const char* expected_text, Extended actual,
                                       Extended expected) {
    // The message is built only on a mismatch, so the long loops don't pay for formatting values
    // that agree.
    if (same_extended(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual_text << " is " << show(actual) << ", " << expected_text << " is " << show(expected);
}

// Compares bit patterns, so 0.0 and -0.0 are different and neighbouring doubles are never taken as
// close enough. Two NaNs match whatever their sign and payload bits, because a NaN result is
// checked for being a NaN and no more.
bool same_double(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// The rule of same_double for the 32-bit format: equal bits, or both NaN.
bool same_float(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// The significand of every power of two in the normal range. Or-ing low bits into it gives the
// nearest values above that power: top | 1 at exponent 0 is 1 + 2^-63, the first value after 1.
// Its complement-like partner ~0, all ones, is the last value before the next power of two.
constexpr std::uint64_t top = std::uint64_t{1} << 63;

// The extended format is wider than double and std::int32_t in both significand and exponent, so
// these conversions have nothing to round, and the expected values are exact to the last bit.
TEST(ExtendedConversion, FromDoubleAndIntegerIsExact) {
    EXPECT_SAME(to_extended(1.0), ext(false, 0, top));
    // 0.75 is 1.5 * 2^-1, hence exponent -1, and 1.5 in a significand whose bit 63 is worth one is
    // the two top bits, 0xc000000000000000.
    EXPECT_SAME(to_extended(-0.75), ext(true, -1, 0xc000000000000000));
    EXPECT_SAME(to_extended(0.0), ext(false, 0, 0));
    EXPECT_SAME(to_extended(-0.0), ext(true, 0, 0));
    // A double has 53 significant bits, so all of them set fill the top 53 of 64 and leave 11
    // zeros at the bottom, which is where the trailing 0x800 comes from.
    EXPECT_SAME(to_extended(DBL_MAX), ext(false, 1023, 0xfffffffffffff800));
    EXPECT_SAME(to_extended(0x1p-1074), ext(false, -1074, top));  // below double's normal range
    // A double below its normal range has leading zeros, but it lies well inside the extended
    // range and must be shifted up until bit 63 is set, with the exponent lowered to match. 3 *
    // 2^-1074 is 1.5 * 2^-1073, so the exponent is -1073 and not -1074.
    EXPECT_SAME(to_extended(3 * 0x1p-1074), ext(false, -1073, 0xc000000000000000));
    EXPECT_SAME(to_extended(HUGE_VAL), infinity);
    EXPECT_SAME(to_extended(-HUGE_VAL), negative_infinity);
    EXPECT_SAME(to_extended(std::nan("")), nan_value);
    // Integer zero has no sign to carry over and must come out as +0. It also has no leading one,
    // so a conversion that shifts until bit 63 is set needs a separate path for it.
    EXPECT_SAME(to_extended(std::int32_t{0}), ext(false, 0, 0));
    // 5 is 1.25 * 2^2: binary 101 moved up to bit 63 reads 0xa000000000000000, with exponent 2.
    // The sign is held apart from the magnitude.
    EXPECT_SAME(to_extended(std::int32_t{-5}), ext(true, 2, 0xa000000000000000));
    // The magnitude here is 2^31, which doesn't fit in std::int32_t. Negating the argument in 32
    // bits would overflow, so the magnitude has to be formed in a wider or unsigned type.
    EXPECT_SAME(to_extended(INT32_MIN), ext(true, 31, top));
    // 2^31 - 1 is 31 one bits. Moved to the top they fill bits 63 to 33, and the leading one is
    // worth 2^30.
    EXPECT_SAME(to_extended(INT32_MAX), ext(false, 30, 0xfffffffe00000000));
    // Going up to extended and back must return the same bits, since the way up is exact and the
    // way down then finds nothing to round.
    for (double d : {0.1, -2.5e-300, 1e300, 3.141592653589793, 0x1.fffffffffffffp-1023}) {
        EXPECT_TRUE(same_double(to_double(to_extended(d)), d)) << d;
    }
}

TEST(ExtendedConversion, ToDoubleAndFloatRoundOnceToNearestEven) {
    struct Case {
        Extended value;
        double as_double;
        // Worked out from the extended value itself and not from as_double, because the two
        // roundings can differ when one is applied after the other, as the third row shows.
        float as_float;
    };
    // To read the rows, count the dropped bits. A double keeps 53 of the 64 and drops bits 10 to
    // 0, so bit 10 alone is exactly half a place; a float keeps 24 and drops bits 39 to 0, so
    // there bit 39 is the half. In the second row 3 * 2^-53 lies midway between 2^-52 and 2^-51,
    // and the upper neighbour, 1 + 2^-51, is the even one.
    const Case cases[] = {
        // 1 + 2^-53 is a double tie: to even (1); 1 + 3 * 2^-53 rounds up
        {ext(false, 0, top | (std::uint64_t{1} << 10)), 1.0, 1.0f},
        {ext(false, 0, top | (std::uint64_t{3} << 10)), 1.0 + 0x1p-51, 1.0f},
        // 1 + 2^-24 + 2^-60: just above a float tie, so float rounds up; through
        // double it would first become the tie 1 + 2^-24 and then go to even (1)
        {ext(false, 0, top | (std::uint64_t{1} << 39) | (std::uint64_t{1} << 3)), 1.0 + 0x1p-24,
         1.0f + 0x1p-23f},
        // all ones carry into the next binade
        {ext(false, 0, ~std::uint64_t{0}), 2.0, 2.0f},
        {ext(true, 0, ~std::uint64_t{0}), -2.0, -2.0f},
        // out of range: infinities and signed zeros, gradual underflow on the way
        {ext(false, 2000, top), HUGE_VAL, HUGE_VALF},
        {ext(true, 200, top), -1.6069380442589903e60, -HUGE_VALF},
        {ext(false, -2000, top), 0.0, 0.0f},
        {ext(true, -2000, top), -0.0, -0.0f},
        {ext(false, -1075, top | 1), 0x1p-1074, 0.0f},                    // above half the least double: up
        {ext(false, -1075, top), 0.0, 0.0f},                              // exactly half: to even, zero
        {ext(false, -150, top | 1), 0x1p-150, 0x1p-149f},                 // float: above half its least value
        {ext(false, -127, 0xc000000000000000), 0x1.8p-127, 0x1.8p-127f},  // below float's normal range, exact
        // float's range ends: the last normal binade rounding up out of it, the
        // least normal value, and just below it rounding up into it
        {ext(false, 127, ~std::uint64_t{0}), 0x1p128, HUGE_VALF},
        {ext(true, -126, top), -0x1p-126, -0x1p-126f},
        {ext(false, -127, ~std::uint64_t{0}), 0x1p-126, 0x1p-126f},
        {infinity, HUGE_VAL, HUGE_VALF},
        {nan_value, std::nan(""), std::nanf("")},
    };
    // Both conversions run on every row, so a row made for one format also fixes what the other
    // gives. The row -2^200, for example, is an ordinary double but lies past the end of float and
    // becomes -infinity there.
    for (const auto& c : cases) {
        EXPECT_TRUE(same_double(to_double(c.value), c.as_double))
            << show(c.value) << " gives " << to_double(c.value);
        EXPECT_TRUE(same_float(to_float(c.value), c.as_float))
            << show(c.value) << " gives " << to_float(c.value);
        EXPECT_TRUE(same_double(to_double(c.value), c.as_double)) << show(c.value);
        EXPECT_TRUE(same_float(to_float(c.value), c.as_float)) << show(c.value);
    }
}

// Holds the four operations to round to nearest with ties to even at 64 significand bits, and to
// the format's rules for signed zeros, infinities, NaN and both ends of the range. Each row has a
// name because its bits alone don't say which rounding decision it is after.
TEST(ExtendedArithmetic, RoundsToNearestEvenAtTheLastPlace) {
    // At exponent 63 the significand is the integer itself, which makes rounding easy to follow:
    // adding 1/2 to an integer of this size is always exactly half a place.
    const Extended two_63 = ext(false, 63, top);  // last place 1
    const Extended half = to_extended(0.5);
    const Extended one = to_extended(1.0);
    struct Case {
        const char* what;
        Extended a;
        // Chosen by apply below, where anything other than +, - and * goes to division. A row with
        // a mistyped operator would therefore be run as a quotient and not be rejected.
        char op;
        Extended b;
        // Below the normal range the exponent stays at -16382 and the significand moves right
        // instead. In the row that divides (top | 1) * 2^(-16382 - 63) by 4, the exact significand
        // is top >> 2 and a quarter, and the quarter is rounded away. At the other end, doubling
        // the largest finite value gives infinity.
        Extended expected;
    };
    // Two kinds of rows need care when adding more. For ties, the last bit decides: 2^63 + 1/2
    // stays at the even 2^63, but 2^63 + 1 + 1/2 goes up to 2^63 + 2. For results just under a
    // power of two, the places are half as wide as above it: 1 - 2^-65 is midway between 1 - 2^-64
    // and 1, while 1 - 3 * 2^-66 is three quarters of the way down and goes to 1 - 2^-64.
    const Case cases[] = {
        {"2^63 + 1/2, tie to even", two_63, '+', half, two_63},
        {"(2^63 + 1) + 1/2, tie to even", ext(false, 63, top | 1), '+', half, ext(false, 63, top | 2)},
        {"(2^63 + 1) + 0.5000001, above the tie", ext(false, 63, top | 1), '+', to_extended(0.5000001),
         ext(false, 63, top | 2)},
        {"(2^64 - 1) + 1/2 carries into the next binade", ext(false, 63, ~std::uint64_t{0}), '+', half,
         ext(false, 64, top)},
        {"(1 + 2^-63) - 1 cancels exactly", ext(false, 0, top | 1), '-', one, ext(false, -63, top)},
        {"1 - 2^-65 is a tie between 1 - 2^-64 and 1: to even", one, '-', to_extended(0x1p-65), one},
        {"1 - 3 * 2^-66 goes to 1 - 2^-64", one, '-', to_extended(3 * 0x1p-66),
         ext(false, -1, ~std::uint64_t{0})},
        {"1 - 2^-70 rounds back to 1", one, '-', to_extended(0x1p-70), one},
        {"1 - (1 - 2^-64) leaves the low word's top bit alone", one, '-', ext(false, -1, ~std::uint64_t{0}),
         ext(false, -64, top)},
        {"1.5 + 1.5 carries out of the high word", to_extended(1.5), '+', to_extended(1.5), to_extended(3.0)},
        {"a far smaller operand only marks the sum", one, '+', to_extended(0x1p-200), one},
        {"1 - 2^-200 is just below 1, nearer 1", one, '-', to_extended(0x1p-200), one},
        {"x - x is +0", to_extended(2.5), '-', to_extended(2.5), to_extended(0.0)},
        {"-0 + -0 is -0", to_extended(-0.0), '+', to_extended(-0.0), to_extended(-0.0)},
        {"-0 + +0 is +0", to_extended(-0.0), '+', to_extended(0.0), to_extended(0.0)},
        {"-0 + x is x, to the last bit", to_extended(-0.0), '+', ext(true, 5, top | 1), ext(true, 5, top | 1)},
        {"x - 0 is x", ext(false, -70, ~std::uint64_t{0}), '-', to_extended(0.0), ext(false, -70, ~std::uint64_t{0})},
        {"0 - x is -x", to_extended(0.0), '-', to_extended(2.5), to_extended(-2.5)},
        {"(2^32 + 1)^2 = 2^64 + 2^33 + 1, a tie, to even", to_extended(4294967297.0), '*',
         to_extended(4294967297.0), ext(false, 64, top | (std::uint64_t{1} << 32))},
        {"(2^32 + 1) * (2^32 + 3) above the tie", to_extended(4294967297.0), '*', to_extended(4294967299.0),
         ext(false, 64, top | (std::uint64_t{1} << 33) | 2)},
        {"-3 * 0 is -0", to_extended(-3.0), '*', to_extended(0.0), to_extended(-0.0)},
        {"1 / 3", one, '/', to_extended(3.0), ext(false, -2, 0xaaaaaaaaaaaaaaab)},
        {"2 / 3", to_extended(2.0), '/', to_extended(3.0), ext(false, -1, 0xaaaaaaaaaaaaaaab)},
        {"-1 / 10", to_extended(-1.0), '/', to_extended(10.0), ext(true, -4, 0xcccccccccccccccd)},
        {"exact quotient", to_extended(-7.5), '/', to_extended(2.5), to_extended(-3.0)},
        {"1 / 0 is inf", one, '/', to_extended(0.0), infinity},
        {"1 / -0 is -inf", one, '/', to_extended(-0.0), negative_infinity},
        {"0 / 0 is NaN", to_extended(0.0), '/', to_extended(0.0), nan_value},
        {"inf - inf is NaN", infinity, '-', infinity, nan_value},
        {"inf + inf is inf", infinity, '+', infinity, infinity},
        {"0 * inf is NaN", to_extended(0.0), '*', infinity, nan_value},
        {"1 / inf is 0", one, '/', infinity, to_extended(0.0)},
        {"NaN propagates", nan_value, '+', one, nan_value},
        {"beyond the range is inf", ext(false, 16383, ~std::uint64_t{0}), '*', to_extended(2.0), infinity},
        {"below the range keeps fewer bits", ext(false, -16382, top | 1), '/', to_extended(4.0),
         ext(false, -16382, top >> 2)},
        {"far below the range is 0", ext(false, -16382, top), '*', ext(true, -100, top), to_extended(-0.0)},
    };
    // each case through the operators and through both arithmetics behind them
    const auto apply = [](char op, Extended a, Extended b, auto add, auto subtract, auto multiply,
                          auto divide) {
        // The four callables are auto parameters so that function objects such as std::plus and
        // plain functions can both be passed. Their order is fixed as add, subtract, multiply,
        // divide, and swapping two of them at a call would compile without complaint.
        switch (op) {
            case '+':
                return add(a, b);
            case '-':
                return subtract(a, b);
            case '*':
                return multiply(a, b);
            default:
                return divide(a, b);
        }
    };
    // One row gives three checks against the same expected bits. If only one of them fails, the
    // fault lies with that route; if all three fail alike, look at the expected value first.
    for (const auto& c : cases) {
        // The empty angle brackets make these function objects take the argument types as they
        // come, so they end up calling the operators defined for Extended.
        EXPECT_SAME(
            apply(c.op, c.a, c.b, std::plus<>{}, std::minus<>{}, std::multiplies<>{}, std::divides<>{}),
            c.expected)
            << c.what;
        // Calls the software routines by name, so they are covered even in a build whose operators
        // take another route.
        EXPECT_SAME(apply(c.op, c.a, c.b, extended_software::add, extended_software::subtract,
                          extended_software::multiply, extended_software::divide),
                    c.expected)
            << c.what << " (software)";
        // Holds the native routines to the same rows. The sweeps further down use them as the
        // yardstick, so they have to be right on the known cases too.
        EXPECT_SAME(apply(c.op, c.a, c.b, extended_native::add, extended_native::subtract,
                          extended_native::multiply, extended_native::divide),
                    c.expected)
            << c.what << " (native)";
    }
}

// The word products, shifts and divisions by halves that WebAssembly builds
// take, held here against the 128-bit arithmetic: the edges (all ones, the top bit
// alone, a numerator just below the divisor's multiple) and random words.
TEST(ExtendedArithmetic, WordsByHalvesAgreeWithTheWideArithmetic) {
    using extended_parts::u128;
    // Only edge words go in by hand: zero, one, values at the boundary between the two 32-bit
    // halves, the top bit alone and with a low bit, and all ones. Products of these are where a
    // carry from the middle partial products into the upper word is easily lost.
    std::vector<std::uint64_t> words = {0,
                                        1,
                                        0xffffffff,
                                        0x100000000,
                                        0x8000000000000000,
                                        0x8000000000000001,
                                        0xffffffff00000000,
                                        0xffffffffffffffff,
                                        0xc90fdaa22168c235};
    // The C++ standard fixes the sequence of mt19937_64 for a given seed, so every platform sees
    // the same words.
    std::mt19937_64 random(32);
    // A plain random word nearly always has its top bits in use. Shifting by 0 to 63 places also
    // brings in short words, which leave the upper half empty, so all the lengths take part in the
    // products.
    for (int i = 0; i < 2000; ++i) words.push_back(random() >> (random() % 64));
    // Each word meets three partners: one taken from the list by a itself, a fresh random one and
    // all ones. Pairing the list with itself in full would take over four million rounds for its
    // 2009 words.
    for (const std::uint64_t a : words)
        for (const std::uint64_t b :
             {words[static_cast<std::size_t>(a % words.size())], random(), std::uint64_t{0xffffffffffffffff}}) {
            // The reference is the compiler's own 128-bit product. An ASSERT stops the whole test
            // at the first mismatch, as a single wrong word product is enough to go on and
            // thousands of further lines would bury it.
            ASSERT_EQ(extended_parts::wide_product_by_halves(a, b), static_cast<u128>(a) * b) << a << " x " << b;
            // Joins the two words with a above b, so that bits crossing from the low word into the
            // high one can be told apart from bits that were there before.
            const u128 wide = (static_cast<u128>(a) << 64) | b;
            // The counts sit around the word boundary on purpose. Shifting a 64-bit word by 64 is
            // undefined in C++, so a shift built from words needs its own handling at 0, where the
            // bits carried across would be b >> 64, and from 64 on, where the low word moves
            // entirely into the high one. 127 is the largest count that the 128-bit reference
            // allows.
            for (const int n : {0, 1, 17, 63, 64, 65, 100, 127})
                ASSERT_EQ(extended_parts::shifted_left_by_words(wide, n), wide << n) << a << ":" << b << " << " << n;
            // Setting the top bit keeps the divisor normalised, as a finite significand in the
            // normal range is. Division by a word without its top bit is not covered here.
            const std::uint64_t divisor = b | 0x8000000000000000;
            // The high word must stay below the divisor or the quotient would need more than 64
            // bits. divisor - 1 is the largest allowed and gives the largest quotients; zero
            // leaves only the low word, and since the divisor is at least 2^63 the quotient is
            // then 0 or 1.
            for (const std::uint64_t high : {a % divisor, divisor - 1, std::uint64_t{0}}) {
                std::uint64_t remainder = 0;
                // The quotient is returned and the remainder comes back through the last argument.
                // The low word is ~a, so that it differs from the words used for the high part and
                // the divisor.
                const std::uint64_t quotient = extended_parts::divide_words_by_halves(high, ~a, divisor, remainder);
                const u128 numerator = (static_cast<u128>(high) << 64) | ~a;
                // The cast loses nothing, because a high word below the divisor keeps the quotient
                // under 2^64.
                ASSERT_EQ(quotient, static_cast<std::uint64_t>(numerator / divisor))
                    << high << ":" << ~a << " / " << divisor;
                // The remainder is checked as well as the quotient because a correct rounding
                // depends on it: whether anything is left over, and how it compares with half the
                // divisor, decides the last bit.
                ASSERT_EQ(remainder, static_cast<std::uint64_t>(numerator % divisor));
            }
        }
}

// The addition lays the smaller significand under the larger one word by
// word: every distance from 0 to past 128 places, where its bits move from
// the high word to the low one and then to the sticky bit alone, with
// significands whose low bits decide carries, ties and cancellations.
TEST(ExtendedArithmetic, SumsAtEveryDistanceAgreeWithTheNativeFormat) {
    // The comparison means something only where long double has the 64-bit significand of the x87
    // format. Elsewhere the test is reported as skipped, not passed.
    if (!extended_native::native_available()) GTEST_SKIP() << "long double is not the x87 format here";
    // Every value has bit 63 set, as the sums start from normal numbers. top leaves room for ties,
    // top | 1 makes the last bit odd, all ones carries at the slightest addition, and the last one
    // fills only the low half besides its leading one.
    const std::uint64_t significands[] = {top, top | 1, ~std::uint64_t{0}, top | (std::uint64_t{1} << 62),
                                          0xc90fdaa22168c235, top | 0xffffffff};
    // A broken addition could fail in thousands of combinations. All failures are counted, the
    // first ten are printed with operands and results, and the total is checked after the loops.
    int failures = 0;
    // Distance 64 is a turning point: the leading bit of the smaller number is then worth 2^-64,
    // half a last place of the larger one, so with significand top the sum is an exact tie. From
    // 128 on the whole smaller significand lies below the second word and can only show that the
    // sum isn't exact.
    for (int distance = 0; distance <= 131; ++distance)
        for (const std::uint64_t big : significands)
            for (const std::uint64_t small : significands)
                for (const bool opposite : {false, true}) {
                    // The larger exponent stays at 0 and only the other one moves down, which
                    // keeps the sums far from overflow and underflow. With opposite set the signs
                    // differ and the addition becomes a subtraction, cancelling completely at
                    // distance 0 with equal significands.
                    const Extended a = ext(false, 0, big), b = ext(opposite, -distance, small);
                    // Both orders are tried because the addition has to decide by itself which
                    // operand is the larger and may not assume that it comes first.
                    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
                        const Extended soft = extended_software::add(x, y), native = extended_native::add(x, y);
                        // The order within the condition matters: the counter goes up only when
                        // the results differ, and it is raised before the limit is tested, so that
                        // failures past the tenth still count.
                        if (!same_extended(soft, native) && ++failures <= 10)
                            ADD_FAILURE() << show(x) << " + " << show(y) << ": software " << show(soft)
                                          << ", native " << show(native);
                    }
                }
    // Fails even if some of the mismatches were not printed, and gives their full number.
    EXPECT_EQ(failures, 0);
}

TEST(ExtendedComparison, FollowsIeeeOrder) {
    // Listed in strictly rising order, so that the position in the array stands for the value:
    // values[i] < values[j] must equal i < j. Keep a new entry in its place and don't add -0,
    // which compares equal to +0 and would break the i == j check. The entries next to zero are
    // the least values of each sign, and 1 is followed by its nearest neighbour above.
    const Extended values[] = {negative_infinity,
                               to_extended(-1e300),
                               to_extended(-1.0),
                               ext(true, -16382, 1),
                               to_extended(0.0),
                               ext(false, -16382, 1),
                               ext(false, -16382, top),
                               to_extended(1.0),
                               ext(false, 0, top | 1),
                               to_extended(2.0),
                               infinity};
    const std::size_t n = std::size(values);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // All pairs are tried in both orders, for negative values too, where a larger
            // magnitude means a smaller number.
            EXPECT_EQ(values[i] < values[j], i < j) << i << " " << j;
            EXPECT_EQ(values[i] <= values[j], i <= j) << i << " " << j;
            EXPECT_EQ(values[i] > values[j], i > j) << i << " " << j;
            EXPECT_EQ(values[i] >= values[j], i >= j) << i << " " << j;
            EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
        }
        // NaN is unordered: every one of these comparisons must be false. For this reason a <= b
        // can't be computed as !(b < a), which would come out true when either operand is NaN.
        EXPECT_FALSE(values[i] == nan_value || values[i] < nan_value || values[i] <= nan_value ||
                     values[i] > nan_value || values[i] >= nan_value || nan_value < values[i]);
    }
    // The two zeros differ in their sign bit but are one value to the comparisons. An ordering by
    // sign first would put -0 below +0, which the next line rules out.
    EXPECT_TRUE(to_extended(0.0) == to_extended(-0.0));
    EXPECT_FALSE(to_extended(-0.0) < to_extended(0.0));
    EXPECT_FALSE(nan_value == nan_value);
}

// Truncation drops the fraction whatever the sign, so -2.7 gives -2 and not -3. Values that don't
// fit, infinities and NaN all give INT32_MIN, which a caller can't tell apart from a true result
// of -2147483648.
TEST(ExtendedConversion, TruncatesTowardZero) {
    struct Case {
        Extended value;
        std::int32_t expected;
    };
    // The range is judged after the fraction is dropped: 2147483647.75 still gives 2147483647,
    // while 2147483648.0 is one too many and gives INT32_MIN. The two rows around -1 differ by
    // only a few last places but truncate to 0 and -1, so a conversion that first rounded through
    // double would fail the first of them.
    const Case cases[] = {
        {to_extended(223.99), 223},
        {to_extended(-0.5), 0},
        {to_extended(-2.7), -2},
        {to_extended(2.7), 2},
        {to_extended(0.0), 0},
        {ext(true, -1, ~std::uint64_t{0}), 0},  // just above -1
        {ext(true, 0, top | 1), -1},            // just below -1
        {to_extended(2147483647.75), 2147483647},
        {to_extended(-2147483647.75), -2147483647},
        {to_extended(2147483648.0), INT32_MIN},
        {to_extended(-2147483648.5), INT32_MIN},
        {to_extended(1e10), INT32_MIN},
        {infinity, INT32_MIN},
        {negative_infinity, INT32_MIN},
        {nan_value, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(trunc_to_int(c.value), c.expected) << show(c.value);
}

// Operands from everywhere the format reaches: nearby exponents (carries and
// cancellation), far ones (sticky bits), both ends of the range and below it,
// and significands with long runs of ones or zeros.
Extended random_operand(std::mt19937_64& g) {
    // One draw of sixteen picks the range of the exponent: half of the operands (0 to 7) get an
    // exponent near zero, three in sixteen one up to 130 away, and the rest go to wide and edge
    // cases. Every path takes its own number of draws from g, so adding or moving a draw changes
    // all the operands after it.
    const std::uint64_t choice = g() % 16;
    const bool negative = (g() & 1) != 0;
    // Setting bit 63 makes the significand normalised. The branches below keep that, apart from
    // the one for values below the normal range, which shifts the bit down on purpose.
    std::uint64_t significand = g() | top;
    // A quarter of the significands have only their lowest two bits free, a quarter are a run of
    // ones, and half stay fully random. Random bits alone would almost never give the ties and
    // long carries that the first two produce.
    switch (g() % 4) {
        case 0:
            significand = top | (g() % 4);
            break;  // a few low bits
        case 1:
            // The shift is at most 63, so bit 63 always stays set. A shift of 0 gives all ones and
            // one of 63 gives a lone top bit.
            significand = ~std::uint64_t{0} << (g() % 64);
            break;  // a run of ones
        default:
            break;
    }
    std::int32_t exponent = 0;
    if (choice < 8) {
        // Exponents from -2 to 2, so two such operands are at most four binades apart and their
        // significands overlap heavily. The remainder is cast to a signed type before the
        // subtraction, as an unsigned one would wrap around below zero.
        exponent = static_cast<std::int32_t>(g() % 5) - 2;
    } else if (choice < 11) {
        // Exponents from -130 to 129. Two of these can lie up to 259 places apart, far enough for
        // the smaller operand to be no more than a sticky bit.
        exponent = static_cast<std::int32_t>(g() % 260) - 130;
    } else if (choice < 13) {
        exponent = static_cast<std::int32_t>(g() % 32767) - 16382;
    } else if (choice == 13) {
        // The 70 highest binades, where doubling, multiplying or dividing by a small number runs
        // over into infinity.
        exponent = 16383 - static_cast<std::int32_t>(g() % 70);
    } else if (choice == 14) {
        // The 70 lowest normal binades, where products, quotients and differences fall below the
        // normal range and lose bits on the way.
        exponent = -16382 + static_cast<std::int32_t>(g() % 70);
    } else {
        // Numbers below the normal range share the lowest exponent and are told from normal ones
        // by the clear bit 63 alone. Lowering the exponent further would describe a value that the
        // format can't hold.
        exponent = -16382;
        // At least one place, so that bit 63 is always clear afterwards, and at most 63, so that
        // the old top bit is still there as bit 0.
        significand >>= 1 + g() % 63;  // below the normal range
        if (significand == 0) significand = 1;
    }
    return ext(negative, exponent, significand);
}

// Compares the software arithmetic with the native one on chosen and random operands, and checks
// the narrowing of every result to double and float in the same pass.
TEST(ExtendedArithmetic, SoftwareAgreesBitForBitWithTheNativeFormat) {
    if (!extended_native::native_available()) GTEST_SKIP() << "long double is not the x87 format here";
    // Each special kind and both ends of the finite range appear here, because random operands
    // never give a zero, an infinity or a NaN. With 16 entries the loops below form 256 ordered
    // pairs, among them 0 / 0, infinity - infinity and sums that overflow.
    std::vector<Extended> edge = {to_extended(0.0),
                                  to_extended(-0.0),
                                  infinity,
                                  negative_infinity,
                                  nan_value,
                                  to_extended(1.0),
                                  to_extended(-1.0),
                                  to_extended(0.5),
                                  to_extended(3.0),
                                  ext(false, 16383, ~std::uint64_t{0}),
                                  ext(true, -16382, top),
                                  ext(false, -16382, 1),
                                  ext(false, -16382, top - 1),
                                  ext(false, 0, top | 1),
                                  ext(false, -1, ~std::uint64_t{0}),
                                  ext(false, 63, ~std::uint64_t{0})};
    std::vector<std::pair<Extended, Extended>> pairs;
    for (Extended a : edge) {
        // Pairs are taken in both orders, and with each value against itself, since subtraction
        // and division depend on the order and x - x has a rule of its own for the sign.
        for (Extended b : edge) pairs.emplace_back(a, b);
    }
    std::mt19937_64 g(20261222);
    for (int i = 0; i < 100000; ++i) {
        const Extended a = random_operand(g);
        Extended b = random_operand(g);
        // Every fourth pair is made of neighbours, as independent operands hardly ever cancel
        // deeply. The significand must be above 8 because the next step changes its lowest three
        // bits: a significand of 5 could be turned into 0 while the kind still says finite, which
        // is no valid value.
        if (i % 4 == 0 && a.significand > 8) {
            b = a;  // a neighbour of a, either sign: cancellation in + and -
            // Flips some of bits 0 to 2, or none. The two numbers then differ by at most seven
            // last places, so a difference leaves only a few significant bits to be moved up.
            b.significand ^= g() % 8;
            // The sign is drawn afresh so that the deep cancellation falls now on the addition and
            // now on the subtraction.
            b.negative = (g() & 1) != 0;
        }
        pairs.emplace_back(a, b);
    }
    int failures = 0;
    for (const auto& [a, b] : pairs) {
        // Keeps the two results of one operation together with its symbol, so that a single loop
        // can check all four and name the one that failed.
        struct Op {
            const char* name;
            Extended soft;
            Extended native;
        };
        const Op ops[] = {
            {"+", extended_software::add(a, b), extended_native::add(a, b)},
            {"-", extended_software::subtract(a, b), extended_native::subtract(a, b)},
            {"*", extended_software::multiply(a, b), extended_native::multiply(a, b)},
            {"/", extended_software::divide(a, b), extended_native::divide(a, b)},
        };
        for (const auto& op : ops) {
            // Three checks in one: the extended results must agree in every bit, and the software
            // result must narrow to the same double and the same float on both routes. Both
            // narrowings start from op.soft, so a difference there comes from the conversion and
            // not from the arithmetic before it.
            const bool agree =
                same_extended(op.soft, op.native) &&
                same_double(to_double(op.soft), extended_native::to_double(op.soft)) &&
                same_float(to_float(op.soft), extended_native::to_float(op.soft));
            // If a message shows the same value for software and native, the arithmetic agreed and
            // one of the two narrowings did not.
            if (!agree && ++failures <= 10) {
                ADD_FAILURE() << show(a) << " " << op.name << " " << show(b) << ": software " << show(op.soft)
                              << ", native " << show(op.native);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

struct DegreeRow {
    // The extended functions are expected for the rounded angle and not for the ideal one. That's
    // why the cosine in the row for 60 degrees is 0x800000000000011b at exponent -1, slightly more
    // than one half, and should not be tidied to 0.5.
    Bits cos;
    Bits sin;
    Bits tan;
    // The raw bits of the expected float, so that a check can't be blurred by printing or parsing
    // decimals. Row 0 holds 0x3f800000, which is 1.0f. The sine has no such field, as the test
    // checks it in extended form only.
    std::uint32_t cos_float;
    std::uint32_t tan_float;
};

// Here the argument is part of the row, given in bits, since these angles aren't whole degrees and
// the row's position says nothing about them.
struct ArgumentRow {
    Bits x;
    Bits cos;
    Bits sin;
    Bits tan;
};

// Generated by tools/extended_reference.py table: exact rationals for the
// extended angle, 90-digit decimals for the functions, one rounding each.
// clang-format off
const DegreeRow degree_table[360] = {
    {{false, 0, 0x8000000000000000}, {false, 0, 0}, {false, 0, 0}, 0x3f800000, 0x00000000},
    {{false, -1, 0xfff604bfad7c4dcf}, {false, -6, 0x8ef8595c4ee8f202}, {false, -6, 0x8efdeca085211018}, 0x3f7ff605, 0x3c8efded},
    {{false, -1, 0xffd813c5f82b35b0}, {false, -5, 0x8ef2c64fbee13a26}, {false, -5, 0x8f0914aeb0fe0fb9}, 0x3f7fd814, 0x3d0f0915},
    {{false, -1, 0xffa62f689730eaed}, {false, -5, 0xd65e3a477e486cc6}, {false, -5, 0xd6a98a2139f39002}, 0x3f7fa62f, 0x3d56a98a},
    {{false, -1, 0xff605b8b87ffb39b}, {false, -4, 0x8edc7b6b52893e5d}, {false, -4, 0x8f35c9d349901f15}, 0x3f7f605c, 0x3d8f35ca},
    {{false, -1, 0xff069da0c0ad0f14}, {false, -4, 0xb27eb5c614081396}, {false, -4, 0xb32d41a4eaaf0623}, 0x3f7f069e, 0x3db32d42},
    {{false, -1, 0xfe98fca7c33e3368}, {false, -4, 0xd61304d9e2bb5f4e}, {false, -4, 0xd740e3a918ecba01}, 0x3f7e98fd, 0x3dd740e4},
    {{false, -1, 0xfe17812d11f45bc1}, {false, -4, 0xf996a2627b1699b5}, {false, -4, 0xfb7678cc40e98a20}, 0x3f7e1781, 0x3dfb7679},
    {{false, -1, 0xfd82354984a3cca5}, {false, -3, 0x8e8364b46cf0c922}, {false, -3, 0x8fe9efc3327f2544}, 0x3f7d8235, 0x3e0fe9f0},
    {{false, -1, 0xfcd924a17f22dcd9}, {false, -3, 0xa0305b3d429ba742}, {false, -3, 0xa22f87dd8e7c8ce1}, 0x3f7cd925, 0x3e222f88},
    {{false, -1, 0xfc1c5c6408e0bada}, {false, -3, 0xb1d0d3f05b9c4c41}, {false, -3, 0xb48f0f5e2e5dde91}, 0x3f7c1c5c, 0x3e348f0f},
    {{false, -1, 0xfb4beb49c5b60e72}, {false, -3, 0xc3636eebb3127967}, {false, -3, 0xc70ba1baee75b139}, 0x3f7b4beb, 0x3e470ba2},
    {{false, -1, 0xfa67e193d003fc63}, {false, -3, 0xd4e6cd6212c7ad6d}, {false, -3, 0xd9a86d63b11a5eb2}, 0x3f7a67e2, 0x3e59a86d},
    {{false, -1, 0xf970510a743876d0}, {false, -3, 0xe65991b66e33a560}, {false, -3, 0xec68b60a48ac9da8}, 0x3f797051, 0x3e6c68b6},
    {{false, -1, 0xf8654cfbcdd12807}, {false, -3, 0xf7ba5f9725c8e4b0}, {false, -3, 0xff4fd708c0faa0a9}, 0x3f78654d, 0x3e7f4fd7},
    {{false, -1, 0xf746ea3a45f8a63f}, {false, -2, 0x8483ee0c983482ae}, {false, -2, 0x8930a2f4f66ab0db}, 0x3f7746ea, 0x3e8930a3},
    {{false, -1, 0xf6153f1af3dbfdc5}, {false, -2, 0x8d2056e994714a90}, {false, -2, 0x92d04a8c39d9117a}, 0x3f76153f, 0x3e92d04b},
    {{false, -1, 0xf4d06373ded8fb68}, {false, -2, 0x95b1be7c1eae395d}, {false, -2, 0x9c88bb5c7f5ad20b}, 0x3f74d063, 0x3e9c88bb},
    {{false, -1, 0xf378709a22a7fb11}, {false, -2, 0x9e3779b97f4a7b5c}, {false, -2, 0xa65bdfda4b0d7506}, 0x3f737871, 0x3ea65be0},
    {{false, -1, 0xf20d815ff5a6558d}, {false, -2, 0xa6b0de80066edabf}, {false, -2, 0xb04bb57c60b09342}, 0x3f720d81, 0x3eb04bb5},
    {{false, -1, 0xf08fb2129168dcfc}, {false, -2, 0xaf1d43a4505faa1a}, {false, -2, 0xba5a4e79c816a1e4}, 0x3f708fb2, 0x3eba5a4e},
    {{false, -1, 0xeeff2077fdc02897}, {false, -2, 0xb77c00fe7699dfe8}, {false, -2, 0xc489d3a92ce8322e}, 0x3f6eff20, 0x3ec489d4},
    {{false, -1, 0xed5bebccbe5abe7c}, {false, -2, 0xbfcc6f772cb40a1c}, {false, -2, 0xcedc8685606a0175}, 0x3f6d5bec, 0x3ecedc87},
    {{false, -1, 0xeba634c1633374c8}, {false, -2, 0xc80de914c7fd54c3}, {false, -2, 0xd954c35b3114f4f9}, 0x3f6ba635, 0x3ed954c3},
    {{false, -1, 0xe9de1d77fbfcaa4a}, {false, -2, 0xd03fc90830d686fe}, {false, -2, 0xe3f503a548506836}, 0x3f69de1d, 0x3ee3f504},
    {{false, -1, 0xe803c9816ebb3a24}, {false, -2, 0xd8616bb9bcc2964d}, {false, -2, 0xeebfe09b4cd58815}, 0x3f6803ca, 0x3eeebfe1},
    {{false, -1, 0xe6175ddab1c64d03}, {false, -2, 0xe0722ed5f02e40f8}, {false, -2, 0xf9b815fa2ae79cc4}, 0x3f66175e, 0x3ef9b816},
    {{false, -1, 0xe41900e9e96365a2}, {false, -2, 0xe871715a26f0051e}, {false, -1, 0x827042860eeae068}, 0x3f641901, 0x3f027043},
    {{false, -1, 0xe208da7b69383cf0}, {false, -2, 0xf05e93a12283c2a6}, {false, -1, 0x881e1bfbf5f6dd9a}, 0x3f6208da, 0x3f081e1c},
    {{false, -1, 0xdfe713be99ce348f}, {false, -2, 0xf838f76f7d0762ad}, {false, -1, 0x8de732afddcdf247}, 0x3f5fe714, 0x3f0de733},
    {{false, -1, 0xddb3d742c26553ef}, {false, -2, 0xfffffffffffffee5}, {false, -1, 0x93cd3a2c8198e18f}, 0x3f5db3d7, 0x3f13cd3a},
    {{false, -1, 0xdb6f50f3b756ed04}, {false, -1, 0x83d98907eef89b5e}, {false, -1, 0x99d200642d7ce965}, 0x3f5b6f51, 0x3f19d200},
    {{false, -1, 0xd919ae166d4a2957}, {false, -1, 0x87a8c9f566e95343}, {false, -1, 0x9ff77016b928aa5b}, 0x3f5919ae, 0x3f1ff770},
    {{false, -1, 0xd6b31d45717edee5}, {false, -1, 0x8b6d76bb83b8e744}, {false, -1, 0xa63f93768eb0739a}, 0x3f56b31d, 0x3f263f93},
    {{false, -1, 0xd43bce6d4775254b}, {false, -1, 0x8f2744208fe89205}, {false, -1, 0xacac9714b631270a}, 0x3f543bce, 0x3f2cac97},
    {{false, -1, 0xd1b3f2c8ac3a37c9}, {false, -1, 0x92d5e7c3e24bc2d4}, {false, -1, 0xb340cd1d05fbd3bc}, 0x3f51b3f3, 0x3f3340cd},
    {{false, -1, 0xcf1bbcdcbfa53e7e}, {false, -1, 0x96791823aad2eecf}, {false, -1, 0xb9feb0ecefaa15e0}, 0x3f4f1bbd, 0x3f39feb1},
    {{false, -1, 0xcc73607513d0a1b4}, {false, -1, 0x9a108ca2adf5b047}, {false, -1, 0xc0e8eb10f5b87c30}, 0x3f4c7360, 0x3f40e8eb},
    {{false, -1, 0xc9bb129fa31e8c5b}, {false, -1, 0x9d9bfd8dee49c67f}, {false, -1, 0xc80255b6ae648e69}, 0x3f49bb13, 0x3f480256},
    {{false, -1, 0xc6f309a8ad193ef3}, {false, -1, 0xa11b242243d5ebce}, {false, -1, 0xcf4e01a36541b783}, 0x3f46f30a, 0x3f4f4e02},
    {{false, -1, 0xc41b7d167a81ca1d}, {false, -1, 0xa48dba91e0b0e4b6}, {false, -1, 0xd6cf3bc1fdf8ecc6}, 0x3f441b7d, 0x3f56cf3c},
    {{false, -1, 0xc134a5a508e1b769}, {false, -1, 0xa7f37c09c27e9ffd}, {false, -1, 0xde89935dc46885aa}, 0x3f4134a6, 0x3f5e8993},
    {{false, -1, 0xbe3ebd419df60ff1}, {false, -1, 0xab4c24b7105ebda0}, {false, -1, 0xe680e1237202f731}, 0x3f3e3ebd, 0x3f6680e1},
    {{false, -1, 0xbb39ff06434c1250}, {false, -1, 0xae9771cc64e1590e}, {false, -1, 0xeeb94f05fce5b217}, 0x3f3b39ff, 0x3f6eb94f},
    {{false, -1, 0xb826a7352a69c4de}, {false, -1, 0xb1d52187039881ac}, {false, -1, 0xf7376129e923162c}, 0x3f3826a7, 0x3f773761},
    {{false, -1, 0xb504f333f9de6531}, {false, -1, 0xb504f333f9de63d7}, {false, -1, 0xfffffffffffffe16}, 0x3f3504f3, 0x3f800000},
    {{false, -1, 0xb1d521870398830c}, {false, -1, 0xb826a7352a69c38a}, {false, 0, 0x848c41dfdfa16c00}, 0x3f31d522, 0x3f848c42},
    {{false, -1, 0xae9771cc64e15a74}, {false, -1, 0xbb39ff06434c1102}, {false, 0, 0x894360bd67a4dccc}, 0x3f2e9772, 0x3f894361},
    {{false, -1, 0xab4c24b7105ebf0c}, {false, -1, 0xbe3ebd419df60ea9}, {false, 0, 0x8e288d06dc1f12a5}, 0x3f2b4c25, 0x3f8e288d},
    {{false, -1, 0xa7f37c09c27ea16e}, {false, -1, 0xc134a5a508e1b628}, {false, 0, 0x933f459faed40be1}, 0x3f27f37c, 0x3f933f46},
    {{false, -1, 0xa48dba91e0b0e62d}, {false, -1, 0xc41b7d167a81c8e2}, {false, 0, 0x988b61b88a93edb0}, 0x3f248dbb, 0x3f988b62},
    {{false, -1, 0xa11b242243d5ed4a}, {false, -1, 0xc6f309a8ad193dbf}, {false, 0, 0x9e111c2a9ee77304}, 0x3f211b24, 0x3f9e111c},
    {{false, -1, 0x9d9bfd8dee49c801}, {false, -1, 0xc9bb129fa31e8b2d}, {false, 0, 0xa3d5209d8770eee1}, 0x3f1d9bfe, 0x3fa3d521},
    {{false, -1, 0x9a108ca2adf5b1ce}, {false, -1, 0xcc73607513d0a08d}, {false, 0, 0xa9dc9ace97c8c643}, 0x3f1a108d, 0x3fa9dc9b},
    {{false, -1, 0x96791823aad2f05b}, {false, -1, 0xcf1bbcdcbfa53d5e}, {false, 0, 0xb02d48639d5bc4cc}, 0x3f167918, 0x3fb02d48},
    {{false, -1, 0x92d5e7c3e24bc465}, {false, -1, 0xd1b3f2c8ac3a36b1}, {false, 0, 0xb6cd8dcb67093a12}, 0x3f12d5e8, 0x3fb6cd8e},
    {{false, -1, 0x8f2744208fe8939b}, {false, -1, 0xd43bce6d47752439}, {false, 0, 0xbdc48ecd0b4d936a}, 0x3f0f2744, 0x3fbdc48f},
    {{false, -1, 0x8b6d76bb83b8e8de}, {false, -1, 0xd6b31d45717eddda}, {false, 0, 0xc51a4b8deb806cf9}, 0x3f0b6d77, 0x3fc51a4c},
    {{false, -1, 0x87a8c9f566e954e2}, {false, -1, 0xd919ae166d4a2854}, {false, 0, 0xccd7c30872082286}, 0x3f07a8ca, 0x3fccd7c3},
    {{false, -1, 0x83d98907eef89d01}, {false, -1, 0xdb6f50f3b756ec07}, {false, 0, 0xd5071c2e0cb55125}, 0x3f03d989, 0x3fd5071c},
    {{false, -1, 0x800000000000011b}, {false, -1, 0xddb3d742c26552fa}, {false, 0, 0xddb3d742c2655111}, 0x3f000000, 0x3fddb3d7},
    {{false, -2, 0xf838f76f7d076606}, {false, -1, 0xdfe713be99ce33a1}, {false, 0, 0xe6eb096ea80fa216}, 0x3ef838f7, 0x3fe6eb09},
    {{false, -2, 0xf05e93a12283c607}, {false, -1, 0xe208da7b69383c0a}, {false, 0, 0xf0bba512b12c9449}, 0x3ef05e94, 0x3ff0bba5},
    {{false, -2, 0xe871715a26f00886}, {false, -1, 0xe41900e9e96364c4}, {false, 0, 0xfb36d22ff71f845c}, 0x3ee87171, 0x3ffb36d2},
    {{false, -2, 0xe0722ed5f02e4468}, {false, -1, 0xe6175ddab1c64c2c}, {false, 1, 0x83382d9a9c8f39da}, 0x3ee0722f, 0x4003382e},
    {{false, -2, 0xd8616bb9bcc299c5}, {false, -1, 0xe803c9816ebb3955}, {false, 1, 0x893f99f468972659}, 0x3ed8616c, 0x40093f9a},
    {{false, -2, 0xd03fc90830d68a7d}, {false, -1, 0xe9de1d77fbfca983}, {false, 1, 0x8fbf1106620b8777}, 0x3ed03fc9, 0x400fbf11},
    {{false, -2, 0xc80de914c7fd5849}, {false, -1, 0xeba634c163337409}, {false, 1, 0x96c649005ab4286d}, 0x3ec80de9, 0x4016c649},
    {{false, -2, 0xbfcc6f772cb40da8}, {false, -1, 0xed5bebccbe5abdc4}, {false, 1, 0x9e67d2b08baeaac2}, 0x3ebfcc6f, 0x401e67d3},
    {{false, -2, 0xb77c00fe7699e37a}, {false, -1, 0xeeff2077fdc027e8}, {false, 1, 0xa6b9c77c01bc1755}, 0x3eb77c01, 0x4026b9c7},
    {{false, -2, 0xaf1d43a4505fadb2}, {false, -1, 0xf08fb2129168dc55}, {false, 1, 0xafd6ab87c396c026}, 0x3eaf1d44, 0x402fd6ac},
    {{false, -2, 0xa6b0de80066ede5d}, {false, -1, 0xf20d815ff5a654ee}, {false, 1, 0xb9de974d1386ff4c}, 0x3ea6b0df, 0x4039de97},
    {{false, -2, 0x9e3779b97f4a7eff}, {false, -1, 0xf378709a22a7fa7a}, {false, 1, 0xc4f8c45ee6bd712f}, 0x3e9e377a, 0x4044f8c4},
    {{false, -2, 0x95b1be7c1eae3d05}, {false, -1, 0xf4d06373ded8fad9}, {false, 1, 0xd155a6389b38eb23}, 0x3e95b1be, 0x405155a6},
    {{false, -2, 0x8d2056e994714e3d}, {false, -1, 0xf6153f1af3dbfd3e}, {false, 1, 0xdf31cc59f94341d2}, 0x3e8d2057, 0x405f31cc},
    {{false, -2, 0x8483ee0c98348660}, {false, -1, 0xf746ea3a45f8a5c1}, {false, 1, 0xeed9eba16132a3dc}, 0x3e8483ee, 0x406ed9ec},
    {{false, -3, 0xf7ba5f9725c8ec1c}, {false, -1, 0xf8654cfbcdd12790}, {false, 2, 0x805851419e9e1d3f}, 0x3e77ba60, 0x40805851},
    {{false, -3, 0xe65991b66e33acd4}, {false, -1, 0xf970510a74387662}, {false, 2, 0x8a9b734aeed49c8b}, 0x3e665992, 0x408a9b73},
    {{false, -3, 0xd4e6cd6212c7b4e8}, {false, -1, 0xfa67e193d003fbfd}, {false, 2, 0x968c54717f9457c9}, 0x3e54e6cd, 0x40968c54},
    {{false, -3, 0xc3636eebb31280e9}, {false, -1, 0xfb4beb49c5b60e14}, {false, 2, 0xa4a02fbe63225523}, 0x3e43636f, 0x40a4a030},
    {{false, -3, 0xb1d0d3f05b9c53ca}, {false, -1, 0xfc1c5c6408e0ba85}, {false, 2, 0xb57b2402b509ab44}, 0x3e31d0d4, 0x40b57b24},
    {{false, -3, 0xa0305b3d429baed0}, {false, -1, 0xfcd924a17f22dc8c}, {false, 2, 0xca0a409dd33150d3}, 0x3e20305b, 0x40ca0a41},
    {{false, -3, 0x8e8364b46cf0d0b5}, {false, -1, 0xfd82354984a3cc61}, {false, 2, 0xe3b11bd812d734f0}, 0x3e0e8365, 0x40e3b11c},
    {{false, -4, 0xf996a2627b16a8e4}, {false, -1, 0xfe17812d11f45b85}, {false, 3, 0x824f3e33371fec5d}, 0x3df996a2, 0x41024f3e},
    {{false, -4, 0xd61304d9e2bb6e85}, {false, -1, 0xfe98fca7c33e3334}, {false, 3, 0x983ad638d1c62bd4}, 0x3dd61305, 0x41183ad6},
    {{false, -4, 0xb27eb5c6140822d3}, {false, -1, 0xff069da0c0ad0eea}, {false, 3, 0xb6e17e85fedf0181}, 0x3db27eb6, 0x4136e17f},
    {{false, -4, 0x8edc7b6b52894da0}, {false, -1, 0xff605b8b87ffb379}, {false, 3, 0xe4cf876bb96a48f5}, 0x3d8edc7b, 0x4164cf87},
    {{false, -5, 0xd65e3a477e488b54}, {false, -1, 0xffa62f689730ead3}, {false, 4, 0x98a62afde2631abb}, 0x3d565e3a, 0x4198a62b},
    {{false, -5, 0x8ef2c64fbee158ba}, {false, -1, 0xffd813c5f82b359f}, {false, 4, 0xe5170bf610c2af7d}, 0x3d0ef2c6, 0x41e5170c},
    {{false, -6, 0x8ef8595c4ee92f31}, {false, -1, 0xfff604bfad7c4dc6}, {false, 5, 0xe528ebb3a4d32296}, 0x3c8ef859, 0x426528ec},
    {{false, -56, 0xf4c4c6628b80dc1d}, {false, 0, 0x8000000000000000}, {false, 55, 0x85df94046caf2177}, 0x23f4c4c6, 0x5b05df94},
    {{true, -6, 0x8ef8595c4ee8b4d4}, {false, -1, 0xfff604bfad7c4dd7}, {true, 5, 0xe528ebb3a4d3e6c8}, 0xbc8ef859, 0xc26528ec},
    {{true, -5, 0x8ef2c64fbee11b93}, {false, -1, 0xffd813c5f82b35c1}, {true, 4, 0xe5170bf610c3119d}, 0xbd0ef2c6, 0xc1e5170c},
    {{true, -5, 0xd65e3a477e484e38}, {false, -1, 0xffa62f689730eb07}, {true, 4, 0x98a62afde263465d}, 0xbd565e3a, 0xc198a62b},
    {{true, -4, 0x8edc7b6b52892f1a}, {false, -1, 0xff605b8b87ffb3bd}, {true, 3, 0xe4cf876bb96a7a15}, 0xbd8edc7b, 0xc164cf87},
    {{true, -4, 0xb27eb5c614080458}, {false, -1, 0xff069da0c0ad0f3f}, {true, 3, 0xb6e17e85fedf20f9}, 0xbdb27eb6, 0xc136e17f},
    {{true, -4, 0xd61304d9e2bb5017}, {false, -1, 0xfe98fca7c33e339b}, {true, 3, 0x983ad638d1c641b4}, 0xbdd61305, 0xc1183ad6},
    {{true, -4, 0xf996a2627b168a86}, {false, -1, 0xfe17812d11f45bfd}, {true, 3, 0x824f3e33371ffc75}, 0xbdf996a2, 0xc1024f3e},
    {{true, -3, 0x8e8364b46cf0c18f}, {false, -1, 0xfd82354984a3cce9}, {true, 2, 0xe3b11bd812d74d9e}, 0xbe0e8365, 0xc0e3b11c},
    {{true, -3, 0xa0305b3d429b9fb4}, {false, -1, 0xfcd924a17f22dd26}, {true, 2, 0xca0a409dd331645c}, 0xbe20305b, 0xc0ca0a41},
    {{true, -3, 0xb1d0d3f05b9c44b9}, {false, -1, 0xfc1c5c6408e0bb2f}, {true, 2, 0xb57b2402b509bb1e}, 0xbe31d0d4, 0xc0b57b24},
    {{true, -3, 0xc3636eebb31271e5}, {false, -1, 0xfb4beb49c5b60ecf}, {true, 2, 0xa4a02fbe63226245}, 0xbe43636f, 0xc0a4a030},
    {{true, -3, 0xd4e6cd6212c7a5f1}, {false, -1, 0xfa67e193d003fcc8}, {true, 2, 0x968c54717f9462d8}, 0xbe54e6cd, 0xc0968c54},
    {{true, -3, 0xe65991b66e339dec}, {false, -1, 0xf970510a7438773e}, {true, 2, 0x8a9b734aeed4a5fe}, 0xbe665992, 0xc08a9b73},
    {{true, -3, 0xf7ba5f9725c8dd44}, {false, -1, 0xf8654cfbcdd1287d}, {true, 2, 0x805851419e9e256b}, 0xbe77ba60, 0xc0805851},
    {{true, -2, 0x8483ee0c98347efd}, {false, -1, 0xf746ea3a45f8a6be}, {true, 1, 0xeed9eba16132b222}, 0xbe8483ee, 0xc06ed9ec},
    {{true, -2, 0x8d2056e9947146e3}, {false, -1, 0xf6153f1af3dbfe4c}, {true, 1, 0xdf31cc59f9434e68}, 0xbe8d2057, 0xc05f31cc},
    {{true, -2, 0x95b1be7c1eae35b5}, {false, -1, 0xf4d06373ded8fbf8}, {true, 1, 0xd155a6389b38f652}, 0xbe95b1be, 0xc05155a6},
    {{true, -2, 0x9e3779b97f4a77b9}, {false, -1, 0xf378709a22a7fba9}, {true, 1, 0xc4f8c45ee6bd7b32}, 0xbe9e377a, 0xc044f8c4},
    {{true, -2, 0xa6b0de80066ed721}, {false, -1, 0xf20d815ff5a6562c}, {true, 1, 0xb9de974d13870851}, 0xbea6b0df, 0xc039de97},
    {{true, -2, 0xaf1d43a4505fa682}, {false, -1, 0xf08fb2129168dda4}, {true, 1, 0xafd6ab87c396c853}, 0xbeaf1d44, 0xc02fd6ac},
    {{true, -2, 0xb77c00fe7699dc56}, {false, -1, 0xeeff2077fdc02947}, {true, 1, 0xa6b9c77c01bc1ec6}, 0xbeb77c01, 0xc026b9c7},
    {{true, -2, 0xbfcc6f772cb40690}, {false, -1, 0xed5bebccbe5abf33}, {true, 1, 0x9e67d2b08baeb192}, 0xbebfcc6f, 0xc01e67d3},
    {{true, -2, 0xc80de914c7fd513e}, {false, -1, 0xeba634c163337587}, {true, 1, 0x96c649005ab42eb0}, 0xbec80de9, 0xc016c649},
    {{true, -2, 0xd03fc90830d68380}, {false, -1, 0xe9de1d77fbfcab11}, {true, 1, 0x8fbf1106620b8d3e}, 0xbed03fc9, 0xc00fbf11},
    {{true, -2, 0xd8616bb9bcc292d6}, {false, -1, 0xe803c9816ebb3af2}, {true, 1, 0x893f99f468972bb4}, 0xbed8616c, 0xc0093f9a},
    {{true, -2, 0xe0722ed5f02e3d88}, {false, -1, 0xe6175ddab1c64dda}, {true, 1, 0x83382d9a9c8f3ed4}, 0xbee0722f, 0xc003382e},
    {{true, -2, 0xe871715a26f001b5}, {false, -1, 0xe41900e9e9636681}, {true, 0, 0xfb36d22ff71f8da3}, 0xbee87171, 0xbffb36d2},
    {{true, -2, 0xf05e93a12283bf46}, {false, -1, 0xe208da7b69383dd6}, {true, 0, 0xf0bba512b12c9cf6}, 0xbef05e94, 0xbff0bba5},
    {{true, -2, 0xf838f76f7d075f55}, {false, -1, 0xdfe713be99ce357c}, {true, 0, 0xe6eb096ea80faa39}, 0xbef838f7, 0xbfe6eb09},
    {{true, -2, 0xfffffffffffffb95}, {false, -1, 0xddb3d742c26554e4}, {true, 0, 0xddb3d742c26558b7}, 0xbf000000, 0xbfddb3d7},
    {{true, -1, 0x83d98907eef899ba}, {false, -1, 0xdb6f50f3b756ee00}, {true, 0, 0xd5071c2e0cb5585b}, 0xbf03d989, 0xbfd5071c},
    {{true, -1, 0x87a8c9f566e951a3}, {false, -1, 0xd919ae166d4a2a5b}, {true, 0, 0xccd7c30872082955}, 0xbf07a8ca, 0xbfccd7c3},
    {{true, -1, 0x8b6d76bb83b8e5a9}, {false, -1, 0xd6b31d45717edfef}, {true, 0, 0xc51a4b8deb80736c}, 0xbf0b6d77, 0xbfc51a4c},
    {{true, -1, 0x8f2744208fe8906f}, {false, -1, 0xd43bce6d4775265d}, {true, 0, 0xbdc48ecd0b4d9988}, 0xbf0f2744, 0xbfbdc48f},
    {{true, -1, 0x92d5e7c3e24bc143}, {false, -1, 0xd1b3f2c8ac3a38e2}, {true, 0, 0xb6cd8dcb67093fe2}, 0xbf12d5e8, 0xbfb6cd8e},
    {{true, -1, 0x96791823aad2ed43}, {false, -1, 0xcf1bbcdcbfa53f9e}, {true, 0, 0xb02d48639d5bca54}, 0xbf167918, 0xbfb02d48},
    {{true, -1, 0x9a108ca2adf5aec0}, {false, -1, 0xcc73607513d0a2da}, {true, 0, 0xa9dc9ace97c8cb8b}, 0xbf1a108d, 0xbfa9dc9b},
    {{true, -1, 0x9d9bfd8dee49c4fd}, {false, -1, 0xc9bb129fa31e8d88}, {true, 0, 0xa3d5209d8770f3ec}, 0xbf1d9bfe, 0xbfa3d521},
    {{true, -1, 0xa11b242243d5ea51}, {false, -1, 0xc6f309a8ad194027}, {true, 0, 0x9e111c2a9ee777d8}, 0xbf211b24, 0xbf9e111c},
    {{true, -1, 0xa48dba91e0b0e33f}, {false, -1, 0xc41b7d167a81cb58}, {true, 0, 0x988b61b88a93f250}, 0xbf248dbb, 0xbf988b62},
    {{true, -1, 0xa7f37c09c27e9e8b}, {false, -1, 0xc134a5a508e1b8aa}, {true, 0, 0x933f459faed41052}, 0xbf27f37c, 0xbf933f46},
    {{true, -1, 0xab4c24b7105ebc34}, {false, -1, 0xbe3ebd419df61139}, {true, 0, 0x8e288d06dc1f16ea}, 0xbf2b4c25, 0xbf8e288d},
    {{true, -1, 0xae9771cc64e157a8}, {false, -1, 0xbb39ff06434c139e}, {true, 0, 0x894360bd67a4e0e8}, 0xbf2e9772, 0xbf894361},
    {{true, -1, 0xb1d521870398804c}, {false, -1, 0xb826a7352a69c632}, {true, 0, 0x848c41dfdfa16ff7}, 0xbf31d522, 0xbf848c42},
    {{true, -1, 0xb504f333f9de627d}, {false, -1, 0xb504f333f9de668c}, {true, 0, 0x80000000000002de}, 0xbf3504f3, 0xbf800000},
    {{true, -1, 0xb826a7352a69c236}, {false, -1, 0xb1d521870398846d}, {true, -1, 0xf7376129e9231d90}, 0xbf3826a7, 0xbf773761},
    {{true, -1, 0xbb39ff06434c0fb4}, {false, -1, 0xae9771cc64e15bda}, {true, -1, 0xeeb94f05fce5b93e}, 0xbf3b39ff, 0xbf6eb94f},
    {{true, -1, 0xbe3ebd419df60d62}, {false, -1, 0xab4c24b7105ec078}, {true, -1, 0xe680e1237202fe1e}, 0xbf3e3ebd, 0xbf6680e1},
    {{true, -1, 0xc134a5a508e1b4e7}, {false, -1, 0xa7f37c09c27ea2e0}, {true, -1, 0xde89935dc4688c61}, 0xbf4134a6, 0xbf5e8993},
    {{true, -1, 0xc41b7d167a81c7a8}, {false, -1, 0xa48dba91e0b0e7a4}, {true, -1, 0xd6cf3bc1fdf8f34a}, 0xbf441b7d, 0xbf56cf3c},
    {{true, -1, 0xc6f309a8ad193c8b}, {false, -1, 0xa11b242243d5eec7}, {true, -1, 0xcf4e01a36541bdd8}, 0xbf46f30a, 0xbf4f4e02},
    {{true, -1, 0xc9bb129fa31e8a00}, {false, -1, 0x9d9bfd8dee49c983}, {true, -1, 0xc80255b6ae649492}, 0xbf49bb13, 0xbf480256},
    {{true, -1, 0xcc73607513d09f67}, {false, -1, 0x9a108ca2adf5b355}, {true, -1, 0xc0e8eb10f5b8822f}, 0xbf4c7360, 0xbf40e8eb},
    {{true, -1, 0xcf1bbcdcbfa53c3f}, {false, -1, 0x96791823aad2f1e7}, {true, -1, 0xb9feb0ecefaa1bb8}, 0xbf4f1bbd, 0xbf39feb1},
    {{true, -1, 0xd1b3f2c8ac3a3598}, {false, -1, 0x92d5e7c3e24bc5f6}, {true, -1, 0xb340cd1d05fbd96f}, 0xbf51b3f3, 0xbf3340cd},
    {{true, -1, 0xd43bce6d47752328}, {false, -1, 0x8f2744208fe89531}, {true, -1, 0xacac9714b6312c9b}, 0xbf543bce, 0xbf2cac97},
    {{true, -1, 0xd6b31d45717edccf}, {false, -1, 0x8b6d76bb83b8ea79}, {true, -1, 0xa63f93768eb0790a}, 0xbf56b31d, 0xbf263f93},
    {{true, -1, 0xd919ae166d4a2751}, {false, -1, 0x87a8c9f566e95681}, {true, -1, 0x9ff77016b928afac}, 0xbf5919ae, 0xbf1ff770},
    {{true, -1, 0xdb6f50f3b756eb0b}, {false, -1, 0x83d98907eef89ea5}, {true, -1, 0x99d200642d7cee99}, 0xbf5b6f51, 0xbf19d200},
    {{true, -1, 0xddb3d742c2655206}, {false, -1, 0x80000000000002c3}, {true, -1, 0x93cd3a2c8198e6a9}, 0xbf5db3d7, 0xbf13cd3a},
    {{true, -1, 0xdfe713be99ce32b4}, {false, -2, 0xf838f76f7d07695e}, {true, -1, 0x8de732afddcdf747}, 0xbf5fe714, 0xbf0de733},
    {{true, -1, 0xe208da7b69383b24}, {false, -2, 0xf05e93a12283c967}, {true, -1, 0x881e1bfbf5f6e281}, 0xbf6208da, 0xbf081e1c},
    {{true, -1, 0xe41900e9e96363e6}, {false, -2, 0xe871715a26f00bee}, {true, -1, 0x827042860eeae539}, 0xbf641901, 0xbf027043},
    {{true, -1, 0xe6175ddab1c64b56}, {false, -2, 0xe0722ed5f02e47d8}, {true, -2, 0xf9b815fa2ae7a63c}, 0xbf66175e, 0xbef9b816},
    {{true, -1, 0xe803c9816ebb3886}, {false, -2, 0xd8616bb9bcc29d3c}, {true, -2, 0xeebfe09b4cd59165}, 0xbf6803ca, 0xbeeebfe1},
    {{true, -1, 0xe9de1d77fbfca8bc}, {false, -2, 0xd03fc90830d68dfb}, {true, -2, 0xe3f503a548507160}, 0xbf69de1d, 0xbee3f504},
    {{true, -1, 0xeba634c163337349}, {false, -2, 0xc80de914c7fd5bce}, {true, -2, 0xd954c35b3114fe00}, 0xbf6ba635, 0xbed954c3},
    {{true, -1, 0xed5bebccbe5abd0d}, {false, -2, 0xbfcc6f772cb41133}, {true, -2, 0xcedc8685606a0a5b}, 0xbf6d5bec, 0xbecedc87},
    {{true, -1, 0xeeff2077fdc02739}, {false, -2, 0xb77c00fe7699e70c}, {true, -2, 0xc489d3a92ce83af4}, 0xbf6eff20, 0xbec489d4},
    {{true, -1, 0xf08fb2129168dbad}, {false, -2, 0xaf1d43a4505fb14a}, {true, -2, 0xba5a4e79c816aa8e}, 0xbf708fb2, 0xbeba5a4e},
    {{true, -1, 0xf20d815ff5a6544e}, {false, -2, 0xa6b0de80066ee1fa}, {true, -2, 0xb04bb57c60b09bd0}, 0xbf720d81, 0xbeb04bb5},
    {{true, -1, 0xf378709a22a7f9e3}, {false, -2, 0x9e3779b97f4a82a2}, {true, -2, 0xa65bdfda4b0d7d7b}, 0xbf737871, 0xbea65be0},
    {{true, -1, 0xf4d06373ded8fa4a}, {false, -2, 0x95b1be7c1eae40ae}, {true, -2, 0x9c88bb5c7f5ada68}, 0xbf74d063, 0xbe9c88bb},
    {{true, -1, 0xf6153f1af3dbfcb8}, {false, -2, 0x8d2056e9947151eb}, {true, -2, 0x92d04a8c39d919c2}, 0xbf76153f, 0xbe92d04b},
    {{true, -1, 0xf746ea3a45f8a542}, {false, -2, 0x8483ee0c98348a12}, {true, -2, 0x8930a2f4f66ab90e}, 0xbf7746ea, 0xbe8930a3},
    {{true, -1, 0xf8654cfbcdd1271a}, {false, -3, 0xf7ba5f9725c8f388}, {true, -3, 0xff4fd708c0fab0e8}, 0xbf78654d, 0xbe7f4fd7},
    {{true, -1, 0xf970510a743875f4}, {false, -3, 0xe65991b66e33b448}, {true, -3, 0xec68b60a48acadc5}, 0xbf797051, 0xbe6c68b6},
    {{true, -1, 0xfa67e193d003fb97}, {false, -3, 0xd4e6cd6212c7bc63}, {true, -3, 0xd9a86d63b11a6eaf}, 0xbf7a67e2, 0xbe59a86d},
    {{true, -1, 0xfb4beb49c5b60db7}, {false, -3, 0xc3636eebb312886b}, {true, -3, 0xc70ba1baee75c11a}, 0xbf7b4beb, 0xbe470ba2},
    {{true, -1, 0xfc1c5c6408e0ba30}, {false, -3, 0xb1d0d3f05b9c5b52}, {true, -3, 0xb48f0f5e2e5dee57}, 0xbf7c1c5c, 0xbe348f0f},
    {{true, -1, 0xfcd924a17f22dc40}, {false, -3, 0xa0305b3d429bb65e}, {true, -3, 0xa22f87dd8e7c9c90}, 0xbf7cd925, 0xbe222f88},
    {{true, -1, 0xfd82354984a3cc1d}, {false, -3, 0x8e8364b46cf0d848}, {true, -3, 0x8fe9efc3327f34dd}, 0xbf7d8235, 0xbe0fe9f0},
    {{true, -1, 0xfe17812d11f45b4a}, {false, -4, 0xf996a2627b16b814}, {true, -4, 0xfb7678cc40e9a92e}, 0xbf7e1781, 0xbdfb7679},
    {{true, -1, 0xfe98fca7c33e3301}, {false, -4, 0xd61304d9e2bb7dbc}, {true, -4, 0xd740e3a918ecd8f0}, 0xbf7e98fd, 0xbdd740e4},
    {{true, -1, 0xff069da0c0ad0ebf}, {false, -4, 0xb27eb5c614083211}, {true, -4, 0xb32d41a4eaaf24f7}, 0xbf7f069e, 0xbdb32d42},
    {{true, -1, 0xff605b8b87ffb357}, {false, -4, 0x8edc7b6b52895ce3}, {true, -4, 0x8f35c9d349903dd4}, 0xbf7f605c, 0xbd8f35ca},
    {{true, -1, 0xffa62f689730eaba}, {false, -5, 0xd65e3a477e48a9e2}, {true, -5, 0xd6a98a2139f3cd5e}, 0xbf7fa62f, 0xbd56a98a},
    {{true, -1, 0xffd813c5f82b358e}, {false, -5, 0x8ef2c64fbee1774e}, {true, -5, 0x8f0914aeb0fe4cfd}, 0xbf7fd814, 0xbd0f0915},
    {{true, -1, 0xfff604bfad7c4dbe}, {false, -6, 0x8ef8595c4ee96c60}, {true, -6, 0x8efdeca085218a84}, 0xbf7ff605, 0xbc8efded},
    {{true, 0, 0x8000000000000000}, {false, -55, 0xf4c4c6628b80dc1d}, {true, -55, 0xf4c4c6628b80dc1d}, 0xbf800000, 0xa474c4c6},
    {{true, -1, 0xfff604bfad7c4de0}, {true, -6, 0x8ef8595c4ee877a5}, {false, -6, 0x8efdeca0852095ac}, 0xbf7ff605, 0x3c8efded},
    {{true, -1, 0xffd813c5f82b35d2}, {true, -5, 0x8ef2c64fbee0fcff}, {false, -5, 0x8f0914aeb0fdd275}, 0xbf7fd814, 0x3d0f0915},
    {{true, -1, 0xffa62f689730eb20}, {true, -5, 0xd65e3a477e482faa}, {false, -5, 0xd6a98a2139f352a6}, 0xbf7fa62f, 0x3d56a98a},
    {{true, -1, 0xff605b8b87ffb3df}, {true, -4, 0x8edc7b6b52891fd7}, {false, -4, 0x8f35c9d349900057}, 0xbf7f605c, 0x3d8f35ca},
    {{true, -1, 0xff069da0c0ad0f6a}, {true, -4, 0xb27eb5c61407f51b}, {false, -4, 0xb32d41a4eaaee74e}, 0xbf7f069e, 0x3db32d42},
    {{true, -1, 0xfe98fca7c33e33ce}, {true, -4, 0xd61304d9e2bb40e0}, {false, -4, 0xd740e3a918ec9b12}, 0xbf7e98fd, 0x3dd740e4},
    {{true, -1, 0xfe17812d11f45c38}, {true, -4, 0xf996a2627b167b57}, {false, -4, 0xfb7678cc40e96b11}, 0xbf7e1781, 0x3dfb7679},
    {{true, -1, 0xfd82354984a3cd2d}, {true, -3, 0x8e8364b46cf0b9fc}, {false, -3, 0x8fe9efc3327f15aa}, 0xbf7d8235, 0x3e0fe9f0},
    {{true, -1, 0xfcd924a17f22dd72}, {true, -3, 0xa0305b3d429b9826}, {false, -3, 0xa22f87dd8e7c7d32}, 0xbf7cd925, 0x3e222f88},
    {{true, -1, 0xfc1c5c6408e0bb84}, {true, -3, 0xb1d0d3f05b9c3d30}, {false, -3, 0xb48f0f5e2e5dcecb}, 0xbf7c1c5c, 0x3e348f0f},
    {{true, -1, 0xfb4beb49c5b60f2c}, {true, -3, 0xc3636eebb3126a63}, {false, -3, 0xc70ba1baee75a159}, 0xbf7b4beb, 0x3e470ba2},
    {{true, -1, 0xfa67e193d003fd2e}, {true, -3, 0xd4e6cd6212c79e76}, {false, -3, 0xd9a86d63b11a4eb5}, 0xbf7a67e2, 0x3e59a86d},
    {{true, -1, 0xf970510a743877ac}, {true, -3, 0xe65991b66e339678}, {false, -3, 0xec68b60a48ac8d8b}, 0xbf797051, 0x3e6c68b6},
    {{true, -1, 0xf8654cfbcdd128f4}, {true, -3, 0xf7ba5f9725c8d5d8}, {false, -3, 0xff4fd708c0fa9069}, 0xbf78654d, 0x3e7f4fd7},
    {{true, -1, 0xf746ea3a45f8a73d}, {true, -2, 0x8483ee0c98347b4b}, {false, -2, 0x8930a2f4f66aa8a8}, 0xbf7746ea, 0x3e8930a3},
    {{true, -1, 0xf6153f1af3dbfed3}, {true, -2, 0x8d2056e994714336}, {false, -2, 0x92d04a8c39d90933}, 0xbf76153f, 0x3e92d04b},
    {{true, -1, 0xf4d06373ded8fc87}, {true, -2, 0x95b1be7c1eae320c}, {false, -2, 0x9c88bb5c7f5ac9ae}, 0xbf74d063, 0x3e9c88bb},
    {{true, -1, 0xf378709a22a7fc40}, {true, -2, 0x9e3779b97f4a7415}, {false, -2, 0xa65bdfda4b0d6c91}, 0xbf737871, 0x3ea65be0},
    {{true, -1, 0xf20d815ff5a656cc}, {true, -2, 0xa6b0de80066ed383}, {false, -2, 0xb04bb57c60b08ab4}, 0xbf720d81, 0x3eb04bb5},
    {{true, -1, 0xf08fb2129168de4b}, {true, -2, 0xaf1d43a4505fa2ea}, {false, -2, 0xba5a4e79c816993b}, 0xbf708fb2, 0x3eba5a4e},
    {{true, -1, 0xeeff2077fdc029f6}, {true, -2, 0xb77c00fe7699d8c4}, {false, -2, 0xc489d3a92ce82967}, 0xbf6eff20, 0x3ec489d4},
    {{true, -1, 0xed5bebccbe5abfea}, {true, -2, 0xbfcc6f772cb40304}, {false, -2, 0xcedc86856069f88f}, 0xbf6d5bec, 0x3ecedc87},
    {{true, -1, 0xeba634c163337647}, {true, -2, 0xc80de914c7fd4db9}, {false, -2, 0xd954c35b3114ebf3}, 0xbf6ba635, 0x3ed954c3},
    {{true, -1, 0xe9de1d77fbfcabd8}, {true, -2, 0xd03fc90830d68002}, {false, -2, 0xe3f503a548505f0b}, 0xbf69de1d, 0x3ee3f504},
    {{true, -1, 0xe803c9816ebb3bc1}, {true, -2, 0xd8616bb9bcc28f5f}, {false, -2, 0xeebfe09b4cd57ec5}, 0xbf6803ca, 0x3eeebfe1},
    {{true, -1, 0xe6175ddab1c64eb0}, {true, -2, 0xe0722ed5f02e3a18}, {false, -2, 0xf9b815fa2ae7934c}, 0xbf66175e, 0x3ef9b816},
    {{true, -1, 0xe41900e9e963675f}, {true, -2, 0xe871715a26effe4d}, {false, -1, 0x827042860eeadb97}, 0xbf641901, 0x3f027043},
    {{true, -1, 0xe208da7b69383ebc}, {true, -2, 0xf05e93a12283bbe5}, {false, -1, 0x881e1bfbf5f6d8b2}, 0xbf6208da, 0x3f081e1c},
    {{true, -1, 0xdfe713be99ce3669}, {true, -2, 0xf838f76f7d075bfd}, {false, -1, 0x8de732afddcded47}, 0xbf5fe714, 0x3f0de733},
    {{true, -1, 0xddb3d742c26555d9}, {true, -2, 0xfffffffffffff846}, {false, -1, 0x93cd3a2c8198dc76}, 0xbf5db3d7, 0x3f13cd3a},
    {{true, -1, 0xdb6f50f3b756eefc}, {true, -1, 0x83d98907eef89817}, {false, -1, 0x99d200642d7ce430}, 0xbf5b6f51, 0x3f19d200},
    {{true, -1, 0xd919ae166d4a2b5e}, {true, -1, 0x87a8c9f566e95004}, {false, -1, 0x9ff77016b928a50a}, 0xbf5919ae, 0x3f1ff770},
    {{true, -1, 0xd6b31d45717ee0fa}, {true, -1, 0x8b6d76bb83b8e40f}, {false, -1, 0xa63f93768eb06e2a}, 0xbf56b31d, 0x3f263f93},
    {{true, -1, 0xd43bce6d4775276f}, {true, -1, 0x8f2744208fe88ed9}, {false, -1, 0xacac9714b631217a}, 0xbf543bce, 0x3f2cac97},
    {{true, -1, 0xd1b3f2c8ac3a39fb}, {true, -1, 0x92d5e7c3e24bbfb2}, {false, -1, 0xb340cd1d05fbce09}, 0xbf51b3f3, 0x3f3340cd},
    {{true, -1, 0xcf1bbcdcbfa540be}, {true, -1, 0x96791823aad2ebb7}, {false, -1, 0xb9feb0ecefaa1008}, 0xbf4f1bbd, 0x3f39feb1},
    {{true, -1, 0xcc73607513d0a401}, {true, -1, 0x9a108ca2adf5ad39}, {false, -1, 0xc0e8eb10f5b87631}, 0xbf4c7360, 0x3f40e8eb},
    {{true, -1, 0xc9bb129fa31e8eb5}, {true, -1, 0x9d9bfd8dee49c37c}, {false, -1, 0xc80255b6ae648840}, 0xbf49bb13, 0x3f480256},
    {{true, -1, 0xc6f309a8ad19415b}, {true, -1, 0xa11b242243d5e8d5}, {false, -1, 0xcf4e01a36541b12e}, 0xbf46f30a, 0x3f4f4e02},
    {{true, -1, 0xc41b7d167a81cc92}, {true, -1, 0xa48dba91e0b0e1c8}, {false, -1, 0xd6cf3bc1fdf8e641}, 0xbf441b7d, 0x3f56cf3c},
    {{true, -1, 0xc134a5a508e1b9ec}, {true, -1, 0xa7f37c09c27e9d1a}, {false, -1, 0xde89935dc4687ef3}, 0xbf4134a6, 0x3f5e8993},
    {{true, -1, 0xbe3ebd419df61280}, {true, -1, 0xab4c24b7105ebac9}, {false, -1, 0xe680e1237202f045}, 0xbf3e3ebd, 0x3f6680e1},
    {{true, -1, 0xbb39ff06434c14ec}, {true, -1, 0xae9771cc64e15642}, {false, -1, 0xeeb94f05fce5aaf1}, 0xbf3b39ff, 0x3f6eb94f},
    {{true, -1, 0xb826a7352a69c786}, {true, -1, 0xb1d5218703987eec}, {false, -1, 0xf7376129e9230ec8}, 0xbf3826a7, 0x3f773761},
    {{true, -1, 0xb504f333f9de67e6}, {true, -1, 0xb504f333f9de6123}, {false, -1, 0xfffffffffffff670}, 0xbf3504f3, 0x3f800000},
    {{true, -1, 0xb1d52187039885cd}, {true, -1, 0xb826a7352a69c0e2}, {false, 0, 0x848c41dfdfa1680a}, 0xbf31d522, 0x3f848c42},
    {{true, -1, 0xae9771cc64e15d40}, {true, -1, 0xbb39ff06434c0e67}, {false, 0, 0x894360bd67a4d8af}, 0xbf2e9772, 0x3f894361},
    {{true, -1, 0xab4c24b7105ec1e4}, {true, -1, 0xbe3ebd419df60c1a}, {false, 0, 0x8e288d06dc1f0e60}, 0xbf2b4c25, 0x3f8e288d},
    {{true, -1, 0xa7f37c09c27ea451}, {true, -1, 0xc134a5a508e1b3a6}, {false, 0, 0x933f459faed4076f}, 0xbf27f37c, 0x3f933f46},
    {{true, -1, 0xa48dba91e0b0e91b}, {true, -1, 0xc41b7d167a81c66d}, {false, 0, 0x988b61b88a93e90f}, 0xbf248dbb, 0x3f988b62},
    {{true, -1, 0xa11b242243d5f043}, {true, -1, 0xc6f309a8ad193b57}, {false, 0, 0x9e111c2a9ee76e30}, 0xbf211b24, 0x3f9e111c},
    {{true, -1, 0x9d9bfd8dee49cb04}, {true, -1, 0xc9bb129fa31e88d2}, {false, 0, 0xa3d5209d8770e9d5}, 0xbf1d9bfe, 0x3fa3d521},
    {{true, -1, 0x9a108ca2adf5b4dc}, {true, -1, 0xcc73607513d09e40}, {false, 0, 0xa9dc9ace97c8c0fc}, 0xbf1a108d, 0x3fa9dc9b},
    {{true, -1, 0x96791823aad2f373}, {true, -1, 0xcf1bbcdcbfa53b1f}, {false, 0, 0xb02d48639d5bbf43}, 0xbf167918, 0x3fb02d48},
    {{true, -1, 0x92d5e7c3e24bc787}, {true, -1, 0xd1b3f2c8ac3a347f}, {false, 0, 0xb6cd8dcb67093442}, 0xbf12d5e8, 0x3fb6cd8e},
    {{true, -1, 0x8f2744208fe896c7}, {true, -1, 0xd43bce6d47752216}, {false, 0, 0xbdc48ecd0b4d8d4d}, 0xbf0f2744, 0x3fbdc48f},
    {{true, -1, 0x8b6d76bb83b8ec14}, {true, -1, 0xd6b31d45717edbc5}, {false, 0, 0xc51a4b8deb806687}, 0xbf0b6d77, 0x3fc51a4c},
    {{true, -1, 0x87a8c9f566e95820}, {true, -1, 0xd919ae166d4a264d}, {false, 0, 0xccd7c30872081bb7}, 0xbf07a8ca, 0x3fccd7c3},
    {{true, -1, 0x83d98907eef8a049}, {true, -1, 0xdb6f50f3b756ea0f}, {false, 0, 0xd5071c2e0cb549f0}, 0xbf03d989, 0x3fd5071c},
    {{true, -1, 0x800000000000046b}, {true, -1, 0xddb3d742c2655111}, {false, 0, 0xddb3d742c265496b}, 0xbf000000, 0x3fddb3d7},
    {{true, -2, 0xf838f76f7d076cb6}, {true, -1, 0xdfe713be99ce31c7}, {false, 0, 0xe6eb096ea80f99f3}, 0xbef838f7, 0x3fe6eb09},
    {{true, -2, 0xf05e93a12283ccc7}, {true, -1, 0xe208da7b69383a3e}, {false, 0, 0xf0bba512b12c8b9c}, 0xbef05e94, 0x3ff0bba5},
    {{true, -2, 0xe871715a26f00f57}, {true, -1, 0xe41900e9e9636308}, {false, 0, 0xfb36d22ff71f7b15}, 0xbee87171, 0x3ffb36d2},
    {{true, -2, 0xe0722ed5f02e4b48}, {true, -1, 0xe6175ddab1c64a7f}, {false, 1, 0x83382d9a9c8f34e1}, 0xbee0722f, 0x4003382e},
    {{true, -2, 0xd8616bb9bcc2a0b3}, {true, -1, 0xe803c9816ebb37b7}, {false, 1, 0x893f99f4689720ff}, 0xbed8616c, 0x40093f9a},
    {{true, -2, 0xd03fc90830d6917a}, {true, -1, 0xe9de1d77fbfca7f5}, {false, 1, 0x8fbf1106620b81af}, 0xbed03fc9, 0x400fbf11},
    {{true, -2, 0xc80de914c7fd5f53}, {true, -1, 0xeba634c16333728a}, {false, 1, 0x96c649005ab42229}, 0xbec80de9, 0x4016c649},
    {{true, -2, 0xbfcc6f772cb414bf}, {true, -1, 0xed5bebccbe5abc55}, {false, 1, 0x9e67d2b08baea3f2}, 0xbebfcc6f, 0x401e67d3},
    {{true, -2, 0xb77c00fe7699ea9e}, {true, -1, 0xeeff2077fdc02689}, {false, 1, 0xa6b9c77c01bc0fe3}, 0xbeb77c01, 0x4026b9c7},
    {{true, -2, 0xaf1d43a4505fb4e3}, {true, -1, 0xf08fb2129168db06}, {false, 1, 0xafd6ab87c396b7fa}, 0xbeaf1d44, 0x402fd6ac},
    {{true, -2, 0xa6b0de80066ee598}, {true, -1, 0xf20d815ff5a653af}, {false, 1, 0xb9de974d1386f647}, 0xbea6b0df, 0x4039de97},
    {{true, -2, 0x9e3779b97f4a8645}, {true, -1, 0xf378709a22a7f94c}, {false, 1, 0xc4f8c45ee6bd672c}, 0xbe9e377a, 0x4044f8c4},
    {{true, -2, 0x95b1be7c1eae4456}, {true, -1, 0xf4d06373ded8f9bb}, {false, 1, 0xd155a6389b38dff3}, 0xbe95b1be, 0x405155a6},
    {{true, -2, 0x8d2056e994715598}, {true, -1, 0xf6153f1af3dbfc31}, {false, 1, 0xdf31cc59f943353c}, 0xbe8d2057, 0x405f31cc},
    {{true, -2, 0x8483ee0c98348dc3}, {true, -1, 0xf746ea3a45f8a4c3}, {false, 1, 0xeed9eba161329596}, 0xbe8483ee, 0x406ed9ec},
    {{true, -3, 0xf7ba5f9725c8faf4}, {true, -1, 0xf8654cfbcdd126a3}, {false, 2, 0x805851419e9e1514}, 0xbe77ba60, 0x40805851},
    {{true, -3, 0xe65991b66e33bbbc}, {true, -1, 0xf970510a74387586}, {false, 2, 0x8a9b734aeed49319}, 0xbe665992, 0x408a9b73},
    {{true, -3, 0xd4e6cd6212c7c3df}, {true, -1, 0xfa67e193d003fb31}, {false, 2, 0x968c54717f944cb9}, 0xbe54e6cd, 0x40968c54},
    {{true, -3, 0xc3636eebb3128fed}, {true, -1, 0xfb4beb49c5b60d59}, {false, 2, 0xa4a02fbe63224802}, 0xbe43636f, 0x40a4a030},
    {{true, -3, 0xb1d0d3f05b9c62da}, {true, -1, 0xfc1c5c6408e0b9db}, {false, 2, 0xb57b2402b5099b69}, 0xbe31d0d4, 0x40b57b24},
    {{true, -3, 0xa0305b3d429bbdec}, {true, -1, 0xfcd924a17f22dbf3}, {false, 2, 0xca0a409dd3313d4a}, 0xbe20305b, 0x40ca0a41},
    {{true, -3, 0x8e8364b46cf0dfdb}, {true, -1, 0xfd82354984a3cbd9}, {false, 2, 0xe3b11bd812d71c41}, 0xbe0e8365, 0x40e3b11c},
    {{true, -4, 0xf996a2627b16c743}, {true, -1, 0xfe17812d11f45b0e}, {false, 3, 0x824f3e33371fdc45}, 0xbdf996a2, 0x41024f3e},
    {{true, -4, 0xd61304d9e2bb8cf2}, {true, -1, 0xfe98fca7c33e32ce}, {false, 3, 0x983ad638d1c615f3}, 0xbdd61305, 0x41183ad6},
    {{true, -4, 0xb27eb5c61408414e}, {true, -1, 0xff069da0c0ad0e94}, {false, 3, 0xb6e17e85fedee20a}, 0xbdb27eb6, 0x4136e17f},
    {{true, -4, 0x8edc7b6b52896c25}, {true, -1, 0xff605b8b87ffb335}, {false, 3, 0xe4cf876bb96a17d6}, 0xbd8edc7b, 0x4164cf87},
    {{true, -5, 0xd65e3a477e48c870}, {true, -1, 0xffa62f689730eaa0}, {false, 4, 0x98a62afde262ef19}, 0xbd565e3a, 0x4198a62b},
    {{true, -5, 0x8ef2c64fbee195e2}, {true, -1, 0xffd813c5f82b357d}, {false, 4, 0xe5170bf610c24d5c}, 0xbd0ef2c6, 0x41e5170c},
    {{true, -6, 0x8ef8595c4ee9a98f}, {true, -1, 0xfff604bfad7c4db5}, {false, 5, 0xe528ebb3a4d25e64}, 0xbc8ef859, 0x426528ec},
    {{true, -54, 0xb79394c9e8a0a516}, {true, 0, 0x8000000000000000}, {false, 53, 0xb27f7005e63ed74a}, 0xa4b79395, 0x5a327f70},
    {{false, -6, 0x8ef8595c4ee83a76}, {true, -1, 0xfff604bfad7c4de9}, {true, 5, 0xe528ebb3a4d4aaf9}, 0x3c8ef859, 0xc26528ec},
    {{false, -5, 0x8ef2c64fbee0de6b}, {true, -1, 0xffd813c5f82b35e3}, {true, 4, 0xe5170bf610c373be}, 0x3d0ef2c6, 0xc1e5170c},
    {{false, -5, 0xd65e3a477e48111c}, {true, -1, 0xffa62f689730eb3a}, {true, 4, 0x98a62afde2637200}, 0x3d565e3a, 0xc198a62b},
    {{false, -4, 0x8edc7b6b52891095}, {true, -1, 0xff605b8b87ffb402}, {true, 3, 0xe4cf876bb96aab34}, 0x3d8edc7b, 0xc164cf87},
    {{false, -4, 0xb27eb5c61407e5de}, {true, -1, 0xff069da0c0ad0f94}, {true, 3, 0xb6e17e85fedf4071}, 0x3db27eb6, 0xc136e17f},
    {{false, -4, 0xd61304d9e2bb31a9}, {true, -1, 0xfe98fca7c33e3401}, {true, 3, 0x983ad638d1c65795}, 0x3dd61305, 0xc1183ad6},
    {{false, -4, 0xf996a2627b166c28}, {true, -1, 0xfe17812d11f45c74}, {true, 3, 0x824f3e3337200c8d}, 0x3df996a2, 0xc1024f3e},
    {{false, -3, 0x8e8364b46cf0b269}, {true, -1, 0xfd82354984a3cd71}, {true, 2, 0xe3b11bd812d7664d}, 0x3e0e8365, 0xc0e3b11c},
    {{false, -3, 0xa0305b3d429b9098}, {true, -1, 0xfcd924a17f22ddbf}, {true, 2, 0xca0a409dd33177e5}, 0x3e20305b, 0xc0ca0a41},
    {{false, -3, 0xb1d0d3f05b9c35a8}, {true, -1, 0xfc1c5c6408e0bbd9}, {true, 2, 0xb57b2402b509caf9}, 0x3e31d0d4, 0xc0b57b24},
    {{false, -3, 0xc3636eebb31262e0}, {true, -1, 0xfb4beb49c5b60f8a}, {true, 2, 0xa4a02fbe63226f66}, 0x3e43636f, 0xc0a4a030},
    {{false, -3, 0xd4e6cd6212c796fb}, {true, -1, 0xfa67e193d003fd94}, {true, 2, 0x968c54717f946de7}, 0x3e54e6cd, 0xc0968c54},
    {{false, -3, 0xe65991b66e338f04}, {true, -1, 0xf970510a7438781a}, {true, 2, 0x8a9b734aeed4af70}, 0x3e665992, 0xc08a9b73},
    {{false, -3, 0xf7ba5f9725c8ce6c}, {true, -1, 0xf8654cfbcdd1296a}, {true, 2, 0x805851419e9e2d96}, 0x3e77ba60, 0xc0805851},
    {{false, -2, 0x8483ee0c98347799}, {true, -1, 0xf746ea3a45f8a7bb}, {true, 1, 0xeed9eba16132c068}, 0x3e8483ee, 0xc06ed9ec},
    {{false, -2, 0x8d2056e994713f89}, {true, -1, 0xf6153f1af3dbff5a}, {true, 1, 0xdf31cc59f9435afd}, 0x3e8d2057, 0xc05f31cc},
    {{false, -2, 0x95b1be7c1eae2e64}, {true, -1, 0xf4d06373ded8fd16}, {true, 1, 0xd155a6389b390182}, 0x3e95b1be, 0xc05155a6},
    {{false, -2, 0x9e3779b97f4a7072}, {true, -1, 0xf378709a22a7fcd7}, {true, 1, 0xc4f8c45ee6bd8536}, 0x3e9e377a, 0xc044f8c4},
    {{false, -2, 0xa6b0de80066ecfe6}, {true, -1, 0xf20d815ff5a6576b}, {true, 1, 0xb9de974d13871157}, 0x3ea6b0df, 0xc039de97},
    {{false, -2, 0xaf1d43a4505f9f52}, {true, -1, 0xf08fb2129168def3}, {true, 1, 0xafd6ab87c396d07f}, 0x3eaf1d44, 0xc02fd6ac},
    {{false, -2, 0xb77c00fe7699d532}, {true, -1, 0xeeff2077fdc02aa6}, {true, 1, 0xa6b9c77c01bc2638}, 0x3eb77c01, 0xc026b9c7},
    {{false, -2, 0xbfcc6f772cb3ff79}, {true, -1, 0xed5bebccbe5ac0a2}, {true, 1, 0x9e67d2b08baeb863}, 0x3ebfcc6f, 0xc01e67d3},
    {{false, -2, 0xc80de914c7fd4a34}, {true, -1, 0xeba634c163337706}, {true, 1, 0x96c649005ab434f3}, 0x3ec80de9, 0xc016c649},
    {{false, -2, 0xd03fc90830d67c83}, {true, -1, 0xe9de1d77fbfcaca0}, {true, 1, 0x8fbf1106620b9306}, 0x3ed03fc9, 0xc00fbf11},
    {{false, -2, 0xd8616bb9bcc28be7}, {true, -1, 0xe803c9816ebb3c90}, {true, 1, 0x893f99f46897310e}, 0x3ed8616c, 0xc0093f9a},
    {{false, -2, 0xe0722ed5f02e36a8}, {true, -1, 0xe6175ddab1c64f87}, {true, 1, 0x83382d9a9c8f43ce}, 0x3ee0722f, 0xc003382e},
    {{false, -2, 0xe871715a26effae5}, {true, -1, 0xe41900e9e963683d}, {true, 0, 0xfb36d22ff71f96ea}, 0x3ee87171, 0xbffb36d2},
    {{false, -2, 0xf05e93a12283b885}, {true, -1, 0xe208da7b69383fa1}, {true, 0, 0xf0bba512b12ca5a3}, 0x3ef05e94, 0xbff0bba5},
    {{false, -2, 0xf838f76f7d0758a4}, {true, -1, 0xdfe713be99ce3757}, {true, 0, 0xe6eb096ea80fb25b}, 0x3ef838f7, 0xbfe6eb09},
    {{false, -2, 0xfffffffffffff4f6}, {true, -1, 0xddb3d742c26556cd}, {true, 0, 0xddb3d742c265605d}, 0x3f000000, 0xbfddb3d7},
    {{false, -1, 0x83d98907eef89673}, {true, -1, 0xdb6f50f3b756eff8}, {true, 0, 0xd5071c2e0cb55f90}, 0x3f03d989, 0xbfd5071c},
    {{false, -1, 0x87a8c9f566e94e65}, {true, -1, 0xd919ae166d4a2c62}, {true, 0, 0xccd7c30872083024}, 0x3f07a8ca, 0xbfccd7c3},
    {{false, -1, 0x8b6d76bb83b8e274}, {true, -1, 0xd6b31d45717ee205}, {true, 0, 0xc51a4b8deb8079de}, 0x3f0b6d77, 0xbfc51a4c},
    {{false, -1, 0x8f2744208fe88d44}, {true, -1, 0xd43bce6d47752880}, {true, 0, 0xbdc48ecd0b4d9fa6}, 0x3f0f2744, 0xbfbdc48f},
    {{false, -1, 0x92d5e7c3e24bbe21}, {true, -1, 0xd1b3f2c8ac3a3b14}, {true, 0, 0xb6cd8dcb670945b2}, 0x3f12d5e8, 0xbfb6cd8e},
    {{false, -1, 0x96791823aad2ea2b}, {true, -1, 0xcf1bbcdcbfa541dd}, {true, 0, 0xb02d48639d5bcfdd}, 0x3f167918, 0xbfb02d48},
    {{false, -1, 0x9a108ca2adf5abb2}, {true, -1, 0xcc73607513d0a528}, {true, 0, 0xa9dc9ace97c8d0d3}, 0x3f1a108d, 0xbfa9dc9b},
    {{false, -1, 0x9d9bfd8dee49c1fa}, {true, -1, 0xc9bb129fa31e8fe3}, {true, 0, 0xa3d5209d8770f8f8}, 0x3f1d9bfe, 0xbfa3d521},
    {{false, -1, 0xa11b242243d5e759}, {true, -1, 0xc6f309a8ad19428f}, {true, 0, 0x9e111c2a9ee77cac}, 0x3f211b24, 0xbf9e111c},
    {{false, -1, 0xa48dba91e0b0e051}, {true, -1, 0xc41b7d167a81cdcd}, {true, 0, 0x988b61b88a93f6f1}, 0x3f248dbb, 0xbf988b62},
    {{false, -1, 0xa7f37c09c27e9ba8}, {true, -1, 0xc134a5a508e1bb2d}, {true, 0, 0x933f459faed414c3}, 0x3f27f37c, 0xbf933f46},
    {{false, -1, 0xab4c24b7105eb95d}, {true, -1, 0xbe3ebd419df613c8}, {true, 0, 0x8e288d06dc1f1b30}, 0x3f2b4c25, 0xbf8e288d},
    {{false, -1, 0xae9771cc64e154dc}, {true, -1, 0xbb39ff06434c163a}, {true, 0, 0x894360bd67a4e505}, 0x3f2e9772, 0xbf894361},
    {{false, -1, 0xb1d5218703987d8c}, {true, -1, 0xb826a7352a69c8da}, {true, 0, 0x848c41dfdfa173ed}, 0x3f31d522, 0xbf848c42},
    {{false, -1, 0xb504f333f9de5fc9}, {true, -1, 0xb504f333f9de6940}, {true, 0, 0x80000000000006b1}, 0x3f3504f3, 0xbf800000},
    {{false, -1, 0xb826a7352a69bf8e}, {true, -1, 0xb1d521870398872d}, {true, -1, 0xf7376129e92324f4}, 0x3f3826a7, 0xbf773761},
    {{false, -1, 0xbb39ff06434c0d19}, {true, -1, 0xae9771cc64e15ea6}, {true, -1, 0xeeb94f05fce5c064}, 0x3f3b39ff, 0xbf6eb94f},
    {{false, -1, 0xbe3ebd419df60ad3}, {true, -1, 0xab4c24b7105ec34f}, {true, -1, 0xe680e1237203050b}, 0x3f3e3ebd, 0xbf6680e1},
    {{false, -1, 0xc134a5a508e1b265}, {true, -1, 0xa7f37c09c27ea5c3}, {true, -1, 0xde89935dc4689318}, 0x3f4134a6, 0xbf5e8993},
    {{false, -1, 0xc41b7d167a81c532}, {true, -1, 0xa48dba91e0b0ea92}, {true, -1, 0xd6cf3bc1fdf8f9cf}, 0x3f441b7d, 0xbf56cf3c},
    {{false, -1, 0xc6f309a8ad193a23}, {true, -1, 0xa11b242243d5f1c0}, {true, -1, 0xcf4e01a36541c42e}, 0x3f46f30a, 0xbf4f4e02},
    {{false, -1, 0xc9bb129fa31e87a5}, {true, -1, 0x9d9bfd8dee49cc86}, {true, -1, 0xc80255b6ae649aba}, 0x3f49bb13, 0xbf480256},
    {{false, -1, 0xcc73607513d09d19}, {true, -1, 0x9a108ca2adf5b663}, {true, -1, 0xc0e8eb10f5b8882e}, 0x3f4c7360, 0xbf40e8eb},
    {{false, -1, 0xcf1bbcdcbfa539ff}, {true, -1, 0x96791823aad2f4ff}, {true, -1, 0xb9feb0ecefaa2190}, 0x3f4f1bbd, 0xbf39feb1},
    {{false, -1, 0xd1b3f2c8ac3a3366}, {true, -1, 0x92d5e7c3e24bc918}, {true, -1, 0xb340cd1d05fbdf22}, 0x3f51b3f3, 0xbf3340cd},
    {{false, -1, 0xd43bce6d47752104}, {true, -1, 0x8f2744208fe8985d}, {true, -1, 0xacac9714b631322b}, 0x3f543bce, 0xbf2cac97},
    {{false, -1, 0xd6b31d45717edaba}, {true, -1, 0x8b6d76bb83b8edae}, {true, -1, 0xa63f93768eb07e7a}, 0x3f56b31d, 0xbf263f93},
    {{false, -1, 0xd919ae166d4a254a}, {true, -1, 0x87a8c9f566e959bf}, {true, -1, 0x9ff77016b928b4fe}, 0x3f5919ae, 0xbf1ff770},
    {{false, -1, 0xdb6f50f3b756e913}, {true, -1, 0x83d98907eef8a1ec}, {true, -1, 0x99d200642d7cf3ce}, 0x3f5b6f51, 0xbf19d200},
    {{false, -1, 0xddb3d742c265501c}, {true, -1, 0x8000000000000612}, {true, -1, 0x93cd3a2c8198ebc2}, 0x3f5db3d7, 0xbf13cd3a},
    {{false, -1, 0xdfe713be99ce30d9}, {true, -2, 0xf838f76f7d07700e}, {true, -1, 0x8de732afddcdfc47}, 0x3f5fe714, 0xbf0de733},
    {{false, -1, 0xe208da7b69383959}, {true, -2, 0xf05e93a12283d028}, {true, -1, 0x881e1bfbf5f6e769}, 0x3f6208da, 0xbf081e1c},
    {{false, -1, 0xe41900e9e9636229}, {true, -2, 0xe871715a26f012bf}, {true, -1, 0x827042860eeaea0a}, 0x3f641901, 0xbf027043},
    {{false, -1, 0xe6175ddab1c649a9}, {true, -2, 0xe0722ed5f02e4eb8}, {true, -2, 0xf9b815fa2ae7afb4}, 0x3f66175e, 0xbef9b816},
    {{false, -1, 0xe803c9816ebb36e8}, {true, -2, 0xd8616bb9bcc2a42b}, {true, -2, 0xeebfe09b4cd59ab5}, 0x3f6803ca, 0xbeeebfe1},
    {{false, -1, 0xe9de1d77fbfca72e}, {true, -2, 0xd03fc90830d694f8}, {true, -2, 0xe3f503a548507a8a}, 0x3f69de1d, 0xbee3f504},
    {{false, -1, 0xeba634c1633371cb}, {true, -2, 0xc80de914c7fd62d8}, {true, -2, 0xd954c35b31150707}, 0x3f6ba635, 0xbed954c3},
    {{false, -1, 0xed5bebccbe5abb9e}, {true, -2, 0xbfcc6f772cb4184b}, {true, -2, 0xcedc8685606a1341}, 0x3f6d5bec, 0xbecedc87},
    {{false, -1, 0xeeff2077fdc025da}, {true, -2, 0xb77c00fe7699ee30}, {true, -2, 0xc489d3a92ce843bb}, 0x3f6eff20, 0xbec489d4},
    {{false, -1, 0xf08fb2129168da5f}, {true, -2, 0xaf1d43a4505fb87b}, {true, -2, 0xba5a4e79c816b337}, 0x3f708fb2, 0xbeba5a4e},
    {{false, -1, 0xf20d815ff5a65310}, {true, -2, 0xa6b0de80066ee936}, {true, -2, 0xb04bb57c60b0a45f}, 0x3f720d81, 0xbeb04bb5},
    {{false, -1, 0xf378709a22a7f8b4}, {true, -2, 0x9e3779b97f4a89e8}, {true, -2, 0xa65bdfda4b0d85ef}, 0x3f737871, 0xbea65be0},
    {{false, -1, 0xf4d06373ded8f92c}, {true, -2, 0x95b1be7c1eae47fe}, {true, -2, 0x9c88bb5c7f5ae2c6}, 0x3f74d063, 0xbe9c88bb},
    {{false, -1, 0xf6153f1af3dbfbaa}, {true, -2, 0x8d2056e994715945}, {true, -2, 0x92d04a8c39d92209}, 0x3f76153f, 0xbe92d04b},
    {{false, -1, 0xf746ea3a45f8a445}, {true, -2, 0x8483ee0c98349175}, {true, -2, 0x8930a2f4f66ac140}, 0x3f7746ea, 0xbe8930a3},
    {{false, -1, 0xf8654cfbcdd1262d}, {true, -3, 0xf7ba5f9725c90260}, {true, -3, 0xff4fd708c0fac128}, 0x3f78654d, 0xbe7f4fd7},
    {{false, -1, 0xf970510a74387517}, {true, -3, 0xe65991b66e33c330}, {true, -3, 0xec68b60a48acbde2}, 0x3f797051, 0xbe6c68b6},
    {{false, -1, 0xfa67e193d003facb}, {true, -3, 0xd4e6cd6212c7cb5a}, {true, -3, 0xd9a86d63b11a7ead}, 0x3f7a67e2, 0xbe59a86d},
    {{false, -1, 0xfb4beb49c5b60cfc}, {true, -3, 0xc3636eebb3129770}, {true, -3, 0xc70ba1baee75d0fa}, 0x3f7b4beb, 0xbe470ba2},
    {{false, -1, 0xfc1c5c6408e0b986}, {true, -3, 0xb1d0d3f05b9c6a63}, {true, -3, 0xb48f0f5e2e5dfe1d}, 0x3f7c1c5c, 0xbe348f0f},
    {{false, -1, 0xfcd924a17f22dba7}, {true, -3, 0xa0305b3d429bc57a}, {true, -3, 0xa22f87dd8e7cac3e}, 0x3f7cd925, 0xbe222f88},
    {{false, -1, 0xfd82354984a3cb94}, {true, -3, 0x8e8364b46cf0e76e}, {true, -3, 0x8fe9efc3327f4477}, 0x3f7d8235, 0xbe0fe9f0},
    {{false, -1, 0xfe17812d11f45ad3}, {true, -4, 0xf996a2627b16d672}, {true, -4, 0xfb7678cc40e9c83d}, 0x3f7e1781, 0xbdfb7679},
    {{false, -1, 0xfe98fca7c33e329b}, {true, -4, 0xd61304d9e2bb9c29}, {true, -4, 0xd740e3a918ecf7df}, 0x3f7e98fd, 0xbdd740e4},
    {{false, -1, 0xff069da0c0ad0e6a}, {true, -4, 0xb27eb5c61408508b}, {true, -4, 0xb32d41a4eaaf43cc}, 0x3f7f069e, 0xbdb32d42},
    {{false, -1, 0xff605b8b87ffb313}, {true, -4, 0x8edc7b6b52897b68}, {true, -4, 0x8f35c9d349905c93}, 0x3f7f605c, 0xbd8f35ca},
    {{false, -1, 0xffa62f689730ea86}, {true, -5, 0xd65e3a477e48e6fd}, {true, -5, 0xd6a98a2139f40abb}, 0x3f7fa62f, 0xbd56a98a},
    {{false, -1, 0xffd813c5f82b356c}, {true, -5, 0x8ef2c64fbee1b476}, {true, -5, 0x8f0914aeb0fe8a41}, 0x3f7fd814, 0xbd0f0915},
    {{false, -1, 0xfff604bfad7c4dad}, {true, -6, 0x8ef8595c4ee9e6be}, {true, -6, 0x8efdeca0852204f0}, 0x3f7ff605, 0xbc8efded},
};

// Off the whole degrees: the extended values nearest to k pi/2 for k = 1..5,
// negative, tiny and near-8 arguments.
const ArgumentRow argument_table[] = {
    {{false, 0, 0xc90fdaa22168c235}, {true, -66, 0xece675d1fc8f8cbb}, {false, 0, 0x8000000000000000}, {true, 65, 0x8a51e04daabda35f}},
    {{false, 1, 0xc90fdaa22168c235}, {true, 0, 0x8000000000000000}, {true, -65, 0xece675d1fc8f8cbb}, {false, -65, 0xece675d1fc8f8cbb}},
    {{false, 2, 0x96cbe3f9990e91a8}, {false, -63, 0xd8d66c2ebeb5d4c6}, {true, 0, 0x8000000000000000}, {true, 62, 0x971e224f6c0521c6}},
    {{false, 2, 0xc90fdaa22168c235}, {false, 0, 0x8000000000000000}, {false, -64, 0xece675d1fc8f8cbb}, {false, -64, 0xece675d1fc8f8cbb}},
    {{false, 2, 0xfb53d14aa9c2f2c2}, {true, -66, 0xa0804d19eecdbfa9}, {false, 0, 0x8000000000000000}, {true, 65, 0xcc29165941e7936e}},
    {{true, -1, 0x8000000000000000}, {false, -1, 0xe0a94032dbea7cee}, {true, -2, 0xf57743a2582f7f44}, {true, -1, 0x8bda7adf9a3a5219}},
    {{true, 1, 0xc000000000000000}, {true, -1, 0xfd7025f42f2e9308}, {true, -3, 0x9081c36db6aada79}, {false, -3, 0x91f7b892a5c37866}},
    {{false, 2, 0xffae147ae147b000}, {true, -3, 0x8ada8dc0dc03aa1f}, {false, -1, 0xfda2b186b20a6ab6}, {true, 2, 0xe9cf47f29704bc6a}},
    {{false, -40, 0x8000000000000000}, {false, 0, 0x8000000000000000}, {false, -40, 0x8000000000000000}, {false, -40, 0x8000000000000000}},
    {{false, -997, 0xab70fe17c79ac800}, {false, 0, 0x8000000000000000}, {false, -997, 0xab70fe17c79ac800}, {false, -997, 0xab70fe17c79ac800}},
    {{false, 2, 0xc90fdaa22168c000}, {false, 0, 0x8000000000000000}, {true, -52, 0x8d313198a2e03707}, {true, -52, 0x8d313198a2e03707}},
    {{true, 2, 0x96cbe3f9990e9000}, {true, -53, 0xd3c9ca64f450528b}, {false, 0, 0x8000000000000000}, {true, 52, 0x9ab877ebb4491a04}},
};
// clang-format on

TEST(ExtendedTrigonometry, WholeDegreesMatchTheIndependentReference) {
    // The degree is the index into the table, so the rows must stay in order from 0 to 359 with
    // none left out.
    for (std::int32_t a = 0; a < 360; ++a) {
        const DegreeRow& row = degree_table[a];
        // Formed once and shared by the three functions, as the table's columns in a row belong to
        // one and the same angle. The rounding of this angle is part of what is tested: near 90
        // degrees a change in its last place would change the cosine completely.
        const Extended theta = degrees_to_radians(a);
        const Extended c = cos(theta);
        const Extended t = tan(theta);
        // The full 64 bits are compared, with no tolerance. A result one last place off fails here
        // even where the float made from it would still be right.
        EXPECT_SAME(c, from_bits(row.cos)) << a << " degrees";
        EXPECT_SAME(sin(theta), from_bits(row.sin)) << a << " degrees";
        EXPECT_SAME(t, from_bits(row.tan)) << a << " degrees";
        // the float fields of a launch: one rounding from the extended value
        // meets the float nearest the true value at every angle
        EXPECT_EQ(std::bit_cast<std::uint32_t>(to_float(c)), row.cos_float) << a << " degrees";
        EXPECT_EQ(std::bit_cast<std::uint32_t>(to_float(t)), row.tan_float) << a << " degrees";
        EXPECT_EQ(std::bit_cast<std::uint32_t>(to_float(c)), row.cos_float)
            << a << " degrees";
        EXPECT_EQ(std::bit_cast<std::uint32_t>(to_float(t)), row.tan_float)
            << a << " degrees";
    }
}

TEST(ExtendedTrigonometry, OtherArgumentsMatchTheIndependentReference) {
    for (const ArgumentRow& row : argument_table) {
        // Built from bits because the interesting arguments lie within a fraction of a last place
        // of a multiple of pi/2. The first row is the extended value nearest to pi/2; its cosine
        // is about -2.5e-20, and getting all 64 bits of that right needs pi to far more digits
        // than the argument itself has.
        const Extended x = from_bits(row.x);
        EXPECT_SAME(cos(x), from_bits(row.cos)) << show(x);
        EXPECT_SAME(sin(x), from_bits(row.sin)) << show(x);
        EXPECT_SAME(tan(x), from_bits(row.tan)) << show(x);
    }
}

TEST(ExtendedTrigonometry, QuarterTurnsGiveTinyValuesOfTheRightSign) {
    // 90 degrees: the extended angle lies below pi/2 (true cosine
    // 2.6537870437831517e-17), where the double angle's cosine is 6.12e-17
    const float cos_90 = to_float(cos(degrees_to_radians(90)));
    // The whole value comes from the distance between the angle and pi/2. It is about 245 last
    // places of the angle, so the angle made from 90 degrees is not the extended value nearest to
    // pi/2 that the argument table uses.
    EXPECT_EQ(cos_90, 2.65378698e-17f);
    // A positive cosine says that the angle falls short of the quarter turn. If it were rounded to
    // the other side, the tangent would change from a huge positive number to a huge negative one.
    EXPECT_GT(cos_90, 0.0f);
    EXPECT_EQ(to_double(cos(degrees_to_radians(90))), 2.6537870437831517e-17);
    // Shows that the double precision route can't stand in for the extended one: the rounding of
    // the angle to a double already shifts the result to more than twice its size.
    EXPECT_NE(static_cast<float>(std::cos(90 * 0.017453292519943295)), cos_90);
    // 270 degrees: above 3 pi/2, true cosine -7.9613611313494551e-17
    EXPECT_EQ(to_float(cos(degrees_to_radians(270))), -7.96136127e-17f);
    // Three times the value at 90 degrees, since the angle's miss grows with the number of quarter
    // turns: 3 * 2.65e-17 is 7.96e-17. The cosine rises through zero at 3 pi/2, so its negative
    // sign means that the angle lies just short of that point.
    EXPECT_EQ(to_double(cos(degrees_to_radians(270))), -7.9613611313494551e-17);
    // 180 degrees: the sine is a tiny positive number, the cosine exactly -1
    EXPECT_SAME(cos(degrees_to_radians(180)), to_extended(-1.0));
    // Twice the cosine at 90 degrees, as the angle here misses pi by twice as much.
    EXPECT_EQ(to_double(sin(degrees_to_radians(180))), 5.3075740875663034e-17);
    // Exact in spite of the angle's error: near its peak the sine falls off with the square of the
    // distance, here about 3.5e-34, which is far below half a last place of 1.
    EXPECT_SAME(sin(degrees_to_radians(90)), to_extended(1.0));
    EXPECT_SAME(sin(degrees_to_radians(270)), to_extended(-1.0));
    // tangent near the poles: large and finite
    EXPECT_EQ(to_float(tan(degrees_to_radians(90))), 3.76819987e16f);
    // The tangent here is in effect one over the miss, so it is a third of the one at 90 degrees,
    // where the miss is three times smaller. Both stay positive because both angles lie below
    // their pole.
    EXPECT_EQ(to_float(tan(degrees_to_radians(270))), 1.25606662e16f);
}

TEST(ExtendedTrigonometry, SymmetryAndSpecialArguments) {
    // Checks properties that hold for any argument and need no reference values: sine and tangent
    // are odd, cosine is even, and the special arguments have fixed results.
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> spread(-8.0, 8.0);
    for (int i = 0; i < 2000; ++i) {
        // extended arguments with all 64 bits in use
        const Extended x = to_extended(spread(g)) + to_extended(spread(g) * 0x1p-55);
        // The sign is flipped in the field itself and not by arithmetic, so minus_x has exactly
        // the bits of x otherwise.
        Extended minus_x = x;
        minus_x.negative = !minus_x.negative;
        // Subtracting from +0 negates without rounding. It isn't a way to negate zero, however,
        // because 0 - 0 is +0; the signed zeros are therefore checked separately after the loop.
        EXPECT_SAME(sin(minus_x), to_extended(0.0) - sin(x)) << show(x);
        EXPECT_SAME(cos(minus_x), cos(x)) << show(x);
        EXPECT_SAME(tan(minus_x), to_extended(0.0) - tan(x)) << show(x);
    }
    // Sine and tangent must hand back the sign of a zero argument, which a computation that starts
    // by adding something to the argument would lose.
    EXPECT_SAME(sin(to_extended(-0.0)), to_extended(-0.0));
    EXPECT_SAME(tan(to_extended(-0.0)), to_extended(-0.0));
    EXPECT_SAME(cos(to_extended(-0.0)), to_extended(1.0));
    // For an argument this small the next term of the series, x^3 / 6, is far below anything the
    // format can hold, so the sine is the argument itself. The significand 5 also shows that a
    // value without bit 63 gets through unchanged.
    EXPECT_SAME(sin(ext(false, -16382, 5)), ext(false, -16382, 5));
    EXPECT_SAME(sin(infinity), nan_value);
    EXPECT_SAME(cos(nan_value), nan_value);
    // An argument of 2^62 gives NaN and not a reduced angle. The other trigonometric tests stay
    // within 8 in magnitude, so this line alone covers large finite arguments.
    EXPECT_SAME(tan(ext(false, 62, top)), nan_value);
}

TEST(ExtendedTrigonometry, AgreesWithTheNativeLibraryToAUnitInTheLastPlace) {
    if (!extended_native::native_available()) GTEST_SKIP() << "long double is not the x87 format here";
    // a looser, broader check off the tables: the C library's long double
    // functions are good to about an ulp, so a reduction or series fault shows
    std::mt19937_64 g(11);
    std::uniform_real_distribution<double> spread(-8.0, 8.0);
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        const Extended x = to_extended(spread(g)) + to_extended(spread(g) * 0x1p-55);
        // Carries an Extended over to long double without loss by way of two doubles: the first
        // takes the leading 53 bits, the second what is left, which is short enough to be exact.
        // For 1 + 2^-63 these are 1.0 and 2^-63, and their sum fits into the 64 bits of long
        // double. One conversion alone would drop the low bits and compare the functions at
        // different arguments.
        const long double lx = static_cast<long double>(to_double(x)) +
                               static_cast<long double>(to_double(x - to_extended(to_double(x))));
        struct Check {
            Extended ours;
            long double library;
        };
        // The l-suffixed functions take and return long double. The plain C names without the
        // suffix would narrow the argument to double first.
        const Check checks[] = {{sin(x), sinl(lx)}, {cos(x), cosl(lx)}, {tan(x), tanl(lx)}};
        for (const auto& c : checks) {
            // The same two-step transfer as for the argument, now for the result, so that the
            // difference taken below is between full 64-bit values.
            const long double ours =
                static_cast<long double>(to_double(c.ours)) +
                static_cast<long double>(to_double(c.ours - to_extended(to_double(c.ours))));
            // The size of one last place at the library's result: ilogb gives the exponent of its
            // leading bit, and the last of 64 bits is 63 places lower. For 0.75 the exponent is -1
            // and the unit 2^-64.
            const long double ulp = std::ldexp(1.0L, std::ilogb(c.library) - 63);
            // One unit is allowed, unlike the exact comparison in the table tests, because the
            // library's own result may be off by about that much. A difference within it says
            // nothing about which side is nearer the true value.
            if (std::fabs(ours - c.library) > ulp && ++failures <= 10) {
                ADD_FAILURE() << show(x) << ": ours " << show(c.ours) << " library "
                              << static_cast<double>(c.library);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// The launches' cosine and tangent of whole degrees are those of the angle
// formed in extended precision, bit for bit and charge for charge, in the
// table's range and outside it.
TEST(ExtendedTrigonometry, FloatCosineAndTangentOfWholeDegrees) {
    // The functions take no machine as an argument, yet their cost shows up on this machine's
    // clock, so it has to exist before the first of them is called and stay alive until the last.
    testing::TestMachine tm;
    // Runs from just below zero to past two full turns, so degrees outside 0 to 359 are covered on
    // both sides. They must behave as the angle itself and not as its remainder after 360: the
    // extended angle for 450 degrees misses its quarter turn by more than the one for 90, and the
    // cosine differs accordingly.
    for (std::int32_t degrees = -3; degrees < 725; ++degrees) {
        const std::int64_t before = tm.machine.now_ns;
        const Extended angle = degrees_to_radians(degrees);
        const float cosine = to_float(cos(angle));
        const float tangent = to_float(tan(angle));
        // What the long way costs for both functions together: one conversion of the angle, one
        // cosine and one tangent. The narrowing to float adds nothing, as the test of charges
        // below confirms.
        const std::int64_t direct = tm.machine.now_ns - before;
        // The clock is read again here so that the cost of the direct computation isn't counted
        // twice.
        const std::int64_t tabled_from = tm.machine.now_ns;
        // The assertion macro evaluates its arguments once, so the call inside it charges the
        // clock once. Moving the call out or repeating it in the message would change the total
        // that is compared afterwards.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(float_cos_of_degrees(degrees)), std::bit_cast<std::uint32_t>(cosine))
            << degrees;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(float_tan_of_degrees(degrees)), std::bit_cast<std::uint32_t>(tangent))
            << degrees;
        // Only the sum of the two calls is held to the direct cost. The direct way forms the angle
        // once for both functions, so the pair may charge for one conversion and not two; how they
        // share it between them isn't checked here.
        ASSERT_EQ(tm.machine.now_ns - tabled_from, direct) << degrees;
    }
}

TEST(ExtendedCharges, OperationsAndFunctionsChargeTheClock) {
    testing::TestMachine tm;
    // Measures by the difference of two clock readings, so the order of the checks below and
    // whatever was charged before don't matter. The work is passed as a lambda to make sure that
    // it runs between the two readings.
    const auto cost_of = [&](auto&& work) {
        const std::int64_t before = tm.machine.now_ns;
        work();
        return tm.machine.now_ns - before;
    };
    // The operands are made outside the measured lambdas, so that each lambda holds the one
    // operation whose charge is under test.
    const Extended a = to_extended(1.5);
    const Extended b = to_extended(2.5);
    EXPECT_EQ(cost_of([&] { (void)(a + b); }), period_cost_ns(Cost::extended_op));
    EXPECT_EQ(cost_of([&] { (void)(a - b); }), period_cost_ns(Cost::extended_op));
    EXPECT_EQ(cost_of([&] { (void)(a * b); }), period_cost_ns(Cost::extended_op));
    EXPECT_EQ(cost_of([&] { (void)(a / b); }), period_cost_ns(Cost::extended_op));
    // Turning degrees into radians counts as a single arithmetic operation, although it takes an
    // integer and has to widen it first; the widening is free.
    EXPECT_EQ(cost_of([&] { (void)degrees_to_radians(30); }), period_cost_ns(Cost::extended_op));
    EXPECT_EQ(cost_of([&] { (void)sin(a); }), period_cost_ns(Cost::sin_cos));
    EXPECT_EQ(cost_of([&] { (void)cos(a); }), period_cost_ns(Cost::sin_cos));
    // The tangent has a cost of its own and isn't charged as a sine and a cosine followed by a
    // division. An implementation that called the charging functions from within would show up
    // here as too high a total.
    EXPECT_EQ(cost_of([&] { (void)tan(a); }), period_cost_ns(Cost::tan));
    // Comparing, narrowing to float, truncating and converting from an integer are all free. The
    // comma operator runs the four in turn within one measurement, so a failure says that at least
    // one of them charged but not which.
    EXPECT_EQ(cost_of([&] { (void)(a < b), (void)to_float(a), (void)trunc_to_int(a), (void)to_extended(3); }),
              0);
}

}  // namespace
}  // namespace treize
