// The exact forms of the extended products and sums against the rounded
// operations they stand for: the same bits and the same charge to the clock,
// over the edges of each form's range and many random operands.
#include "machine/extended_exact.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "machine/extended.h"
#include "machine/machine.h"
#include "support/same_extended.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using Kind = Extended::Kind;

std::string show(float value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

Extended of(float value) { return to_extended(static_cast<double>(value)); }

// The chain the exact form stands for, uncharged.
Extended rounded_square_times(float value, std::int32_t whole, float factor) {
    namespace software = extended_software;
    return software::multiply(software::multiply(software::multiply(of(value), of(value)), to_extended(whole)),
                              of(factor));
}

// Random float bits now and then, else values and factors as the fountain
// makes them.
float random_float(std::mt19937_64& g) { return std::bit_cast<float>(static_cast<std::uint32_t>(g())); }

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

class ExtendedExact : public ::testing::Test {
protected:
    std::int64_t cost_of(auto&& work) {
        const std::int64_t before = tm.machine.now_ns;
        work();
        return tm.machine.now_ns - before;
    }
    testing::TestMachine tm;
    const std::int64_t one_op = period_cost_ns(Cost::extended_op);
};

// Every value beside every whole number and factor at the edges of the exact
// form: a normal value's extremes and the launches' tiny cosines; below the
// normal range, zeros, infinities and NaN; whole numbers either side of 2^16
// and of 0; factors of 0 and 1 of either sign and ones that round.
TEST_F(ExtendedExact, SquareTimesIsTheRoundedChain) {
    // clang-format off
    const std::vector<float> values = {
        1.0F, -1.0F, 0x1.e9898cp-56F, -0x1.6f272ap-54F, 0x1.fffffep-1F, 0.70710677F,
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(), 1e-40F, 0.0F, -0.0F, infinity, -infinity, nan_value};
    const std::vector<std::int32_t> wholes = {
        750, 1, -1, -750, 0, 65535, -65535, 65536, -65536, 1 << 20, INT32_MAX, INT32_MIN};
    const std::vector<float> factors = {
        1.0F, 0.0F, -0.0F, -1.0F, 0.5F, 2.0F, 3.0F, 1e-45F, infinity, nan_value, 1.0000001F};
    // clang-format on
    for (const float value : values)
        for (const std::int32_t whole : wholes)
            for (const float factor : factors) {
                SCOPED_TRACE(show(value) + " squared times " + std::to_string(whole) + " times " + show(factor));
                Extended exact{};
                EXPECT_EQ(cost_of([&] { exact = square_times(value, whole, factor); }), 3 * one_op);
                EXPECT_TRUE(same_extended(exact, rounded_square_times(value, whole, factor)));
            }
    std::mt19937_64 g(11);
    for (int i = 0; i < 300000; ++i) {
        const float value = i % 4 == 0 ? random_float(g)
                                       : std::ldexp(1.0F + static_cast<float>(g() % (1 << 23)) * 0x1p-23F,
                                                    static_cast<int>(g() % 300) - 150);
        std::int32_t whole = 750;
        if (i % 3 == 1) whole = static_cast<std::int32_t>(g() % 131071) - 65535;
        if (i % 3 == 2) whole = static_cast<std::int32_t>(g());
        const float factor = i % 5 == 0 ? random_float(g) : std::array{0.0F, 1.0F, -0.0F, -1.0F}[g() % 4];
        ASSERT_TRUE(same_extended(square_times(value, whole, factor), rounded_square_times(value, whole, factor)))
            << show(value) << " squared times " << whole << " times " << show(factor);
    }
}

// The sum where the double one is exact and where it is not: a tiny value off
// a whole one keeps its bits in 64 and not in 53, one far tinier rounds away
// in both; zeros keep the sign the extended sum gives them.
TEST_F(ExtendedExact, SumOfIsTheExtendedSum) {
    struct Case {
        float a, b;
    };
    // clang-format off
    const Case cases[] = {
        {0.0F, 1.0F}, {5.0F, 0x1.e9898cp-56F}, {-150.0F, -0x1.6f272ap-54F}, {3.0F, 1e-30F}, {1e30F, -1e-30F},
        {0.0F, -0.0F}, {-0.0F, -0.0F}, {3.0F, -3.0F}, {-0.5F, 0.5F}, {1e-40F, 1.0F}, {1e-40F, -1e-45F},
        {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
        {infinity, 1.0F}, {infinity, -infinity}, {-infinity, -infinity}, {nan_value, 1.0F}, {2.0F, nan_value},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.a) + " + " + show(c.b));
        Extended exact{};
        EXPECT_EQ(cost_of([&] { exact = sum_of(c.a, c.b); }), one_op);
        EXPECT_TRUE(same_extended(exact, extended_software::add(of(c.a), of(c.b))));
        EXPECT_TRUE(same_extended(sum_of(c.b, c.a), exact));
    }
    std::mt19937_64 g(13);
    for (int i = 0; i < 300000; ++i) {
        // Half of them as a step makes them: a place in the field and a launch's cosine.
        const float a = i % 2 ? random_float(g) : static_cast<float>(static_cast<double>(g() % 600000) / 1000 - 300);
        const float b = i % 2 ? random_float(g) : float_cos_of_degrees(static_cast<std::int32_t>(g() % 360));
        ASSERT_TRUE(same_extended(sum_of(a, b), extended_software::add(of(a), of(b)))) << show(a) << " + " << show(b);
    }
}

// The truncated sum of a float and a whole number is the extended sum's,
// whether the double sum is exact or not: a tiny value off a whole number
// stays off it in 64 bits and not in 53, and one tinier still rounds to it.
TEST_F(ExtendedExact, TruncatedSumOfAFloatAndAWholeNumber) {
    struct Case {
        float a;
        std::int32_t b;
        std::int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {1e-17F, -5, -4}, {-1e-17F, 5, 4}, {1e-30F, -5, -5}, {-1e-30F, 5, 5},
        {0.5F, -1, 0}, {-0.0F, 0, 0}, {-2.75F, 1, -1}, {223.99F, 0, 223},
        {2147483520.0F, 127, 2147483647}, {2147483520.0F, 128, INT32_MIN}, {-2147483648.0F, 0, INT32_MIN},
        {0.0F, INT32_MIN, INT32_MIN}, {0.5F, INT32_MIN, -2147483647}, {-0.5F, INT32_MAX, 2147483646},
        {1e-40F, -1, -1}, {3e9F, 0, INT32_MIN}, {INFINITY, 0, INT32_MIN}, {-INFINITY, 7, INT32_MIN},
        {NAN, 3, INT32_MIN},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::int32_t truncated = 0;
        EXPECT_EQ(cost_of([&] { truncated = trunc_to_int_of_sum(c.a, c.b); }), one_op) << c.a << " + " << c.b;
        EXPECT_EQ(truncated, c.expected) << c.a << " + " << c.b;
        EXPECT_EQ(trunc_to_int(extended_software::add(of(c.a), to_extended(c.b))), c.expected);
    }
    std::mt19937_64 g(7);
    for (int i = 0; i < 200000; ++i) {
        const auto a = std::bit_cast<float>(static_cast<std::uint32_t>(g()));
        const auto b = static_cast<std::int32_t>(i % 2 ? static_cast<std::int32_t>(g() % 601) - 300
                                                       : static_cast<std::int32_t>(g()));
        ASSERT_EQ(trunc_to_int_of_sum(a, b), trunc_to_int(extended_software::add(of(a), to_extended(b))))
            << a << " + " << b;
    }
}

}  // namespace
}  // namespace treize
