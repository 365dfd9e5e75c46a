#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "machine/services.h"
#include "support/test_machine.h"

namespace treize {
namespace {

// Expected values come from a separate program: for rand, Python's big
// integers on the 64-bit recurrence; for random, the lagged form
// r[i] = r[i-3] + r[i-31] (mod 2^32) with r[31..33] = r[0..2] and output k =
// r[344 + k] >> 1, checked first against the C library's own additive
// generator with its own seeding.
struct SequenceCase {
    std::uint32_t seed;
    std::vector<std::int32_t> values;
};

TEST(Generators, RandFollowsTheReferenceSequence) {
    // Neighbouring seeds overlap here: seed 0 gives 0 and then the first four values of seed 1.
    const SequenceCase cases[] = {
        {0, {0, 262236772, 208042609, 800207362, 428428949}},
        {1, {262236772, 208042609, 800207362, 428428949, 47718728}},
        {42, {276526212, 133565553, 1456642113, 217899576, 1618468845}},
        {1766400000, {1317727045, 1688560470, 1705756913, 1104809503, 1660132431}},
        {4294967295, {475528603, 273392216, 308439776, 1540070766, 117072867}},
    };
    testing::TestMachine tm;
    for (const auto& c : cases) {
        // Reseeding restarts the sequence, so one machine serves all rows.
        srand(c.seed);
        for (std::int32_t expected : c.values) EXPECT_EQ(rand(), expected) << "seed " << c.seed;
    }
}

TEST(Generators, RandomFollowsTheReferenceSequence) {
    const SequenceCase cases[] = {
        {0, {1990395451, 1950343301, 404384196, 1972190027, 2046836396}},
        {1, {2078917053, 143302914, 1027100827, 1953210302, 755253631}},
        {42, {1413335460, 1216574727, 788678943, 1175041577, 1487451466}},
        {1766400000, {1288295995, 1962180741, 199809476, 300325707, 1401265836}},
        {4294967295, {1901873848, 1609900040, 1929151212, 1991169752, 1190935513}},
    };
    testing::TestMachine tm;
    for (const auto& c : cases) {
        srandom(c.seed);
        for (std::int32_t expected : c.values) EXPECT_EQ(random(), expected) << "seed " << c.seed;
    }
}

TEST(Generators, AreIndependentAndCounted) {
    testing::TestMachine tm;
    srand(5);
    srandom(5);
    const std::int32_t first_rand = rand();
    for (int i = 0; i < 100; ++i) random();
    srand(5);
    EXPECT_EQ(rand(), first_rand);
    // One draw before the second srand and one after it: reseeding restarts the sequence but not
    // the count.
    EXPECT_EQ(tm.machine.rand_draws, 2);
    EXPECT_EQ(tm.machine.random_draws, 100);
}

// A seed fixes the time of day for the whole run; a clock's start (an
// unseeded run's) goes on with virtual time, so the drifting diamond (at
// 0:21.332) and the fountain (at 1:59.116) seed their generators from values
// apart by the whole seconds between them, as the demo's own clock does.
TEST(Services, TimeOfDayIsTheSeedOrTheClockGoneOn) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* what;
        std::optional<std::int64_t> seed;
        std::optional<std::int64_t> clock_start;
        std::int64_t at_diamond;
        std::int64_t at_fountain;
    } cases[] = {
        {"--seed", 1234567, std::nullopt, 1234567, 1234567},
        {"--clock", std::nullopt, 1767329000, 1767329021, 1767329119},
        {"a seed over a clock", 1234567, 1767329000, 1234567, 1234567},
        {"--clock at the end of 64 bits", std::nullopt, max, min + 20, min + 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineOptions options;
        options.seed = c.seed;
        options.clock_start = c.clock_start;
        testing::TestMachine tm(options);
        if (!c.seed) {
            EXPECT_EQ(time(nullptr), *c.clock_start);
        }
        wait_ms(21'332);
        EXPECT_EQ(time(nullptr), c.at_diamond);
        wait_ms(97'784);
        EXPECT_EQ(time(nullptr), c.at_fountain);
    }
}

TEST(Services, WaitsAdvanceTheClockExactly) {
    testing::TestMachine tm;
    wait_ms(0);
    EXPECT_EQ(tm.machine.now_ns, 0);
    wait_ms(9000);
    // 9000 ms is 9000 * 1,000,000 ns, already more than 32 bits can hold.
    EXPECT_EQ(tm.machine.now_ns, 9'000'000'000);
    wait_ms(4001);
    // Waits add up: 9000 + 4001 = 13001 ms.
    EXPECT_EQ(tm.machine.now_ns, 13'001'000'000);
}

// The whole arguments come from a table: every one, its neighbours and the
// odd ones (-0, NaN, past the end) give the library's own bits, each charged
// as one trig call.
TEST(Services, SineAndCosineGiveTheLibrarysBits) {
    std::vector<double> arguments = {-0.0, -1.0, 358.5, 359.0, 1e300, std::nan(""), 0.1, -358.0};
    for (int i = 0; i < 359; ++i) {
        arguments.push_back(i);
        arguments.push_back(std::nextafter(static_cast<double>(i), 1000.0));
    }
    testing::TestMachine tm;
    for (const double x : arguments) {
        SCOPED_TRACE(x);
        const auto bits = [](double v) {
            std::uint64_t b;
            std::memcpy(&b, &v, sizeof b);
            return b;
        };
        const std::int64_t before = tm.machine.now_ns;
        EXPECT_EQ(bits(sin(x)), bits(std::sin(x)));
        EXPECT_EQ(bits(cos(x)), bits(std::cos(x)));
        EXPECT_EQ(tm.machine.now_ns - before, 2 * period_cost_ns(Cost::sin_cos));
    }
}

// The range limit applies after the fraction is dropped, so 2147483647.9 still gives 2147483647.
// Values out of range at either end, and NaN, give INT32_MIN, where a plain cast would be
// undefined.
TEST(Services, TruncationGoesTowardZero) {
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {{223.99, 223}, {-0.5, 0}, {2.7, 2}, {-2.7, -2}, {-0.0, 0},
                 {2147483647.9, 2147483647}, {-2147483648.9, INT32_MIN},
                 {1e300, INT32_MIN}, {-1e300, INT32_MIN}, {std::nan(""), INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(trunc_to_int(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace treize
