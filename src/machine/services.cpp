#include "machine/services.h"

#include <array>
#include <climits>
#include <cmath>

#include "machine/machine.h"

namespace treize {

void reentry_point() { mark_reentry_point(); }

void wait_ms(std::uint32_t ms) {
    // The BIOS wait takes at most 4000 ms per call; consecutive calls add up
    // exactly, so one advance of the clock is the same wait.
    advance_clock(static_cast<std::int64_t>(ms) * 1'000'000);
}

std::int64_t time(std::nullptr_t) {
    const Machine& m = machine();
    if (m.options.seed) return *m.options.seed;
    // The host's clock as it stood when the run began, gone on with virtual
    // time: a run sent back to a checkpoint reads what it read the first time.
    // Added round modulo 2^64, as the generators take it modulo 2^32: a clock
    // given near the end of 64 bits wraps round rather than overflow.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(m.time_of_day_at_start) +
                                     static_cast<std::uint64_t>(m.now_ns / 1'000'000'000));
}

void srand(std::uint32_t seed) { machine().rand_state.s = seed; }

std::int32_t rand() {
    Machine& m = machine();
    ++m.rand_draws;
    charge(Cost::rand_draw);
    m.rand_state.s = m.rand_state.s * 6364136223846793005ULL + 1;
    return static_cast<std::int32_t>((m.rand_state.s >> 21) & 0x7fffffffU);
}

namespace {

std::uint32_t step_random(RandomState& r) {
    r.words[r.front] += r.words[r.rear];
    const std::uint32_t result = r.words[r.front] >> 1;
    r.front = (r.front + 1) % 31;
    r.rear = (r.rear + 1) % 31;
    return result;
}

}  // namespace

void srandom(std::uint32_t seed) {
    RandomState& r = machine().random_state;
    r.words[0] = seed;
    for (int i = 1; i < 31; ++i) r.words[i] = 1103515245U * r.words[i - 1] + 12345U;
    r.rear = 0;
    r.front = 3;
    for (int i = 0; i < 310; ++i) step_random(r);
}

std::int32_t random() {
    Machine& m = machine();
    ++m.random_draws;
    charge(Cost::random_draw);
    return static_cast<std::int32_t>(step_random(m.random_state));
}

namespace {

// The wandering diamonds take the cosine and sine of a whole number 0..358
// twice a frame, a million times a run: those come from a table that the
// same functions fill at first use, so they are the very values the library
// gives, at a fraction of the price.
constexpr int whole_arguments = 359;

struct WholeTrig {
    std::array<double, whole_arguments> cos;
    std::array<double, whole_arguments> sin;
};

// The library's functions, called through pointers the compiler cannot see
// through: a call on a known argument it may evaluate itself, rounding not
// always as the library does (its cosine of 200 is a bit apart).
double (*volatile library_cos)(double) = [](double x) { return std::cos(x); };
double (*volatile library_sin)(double) = [](double x) { return std::sin(x); };

const WholeTrig& whole_trig() {
    static const WholeTrig table = [] {
        WholeTrig t{};
        for (int i = 0; i < whole_arguments; ++i) {
            t.cos[static_cast<std::size_t>(i)] = library_cos(i);
            t.sin[static_cast<std::size_t>(i)] = library_sin(i);
        }
        return t;
    }();
    return table;
}

// The place of `x` in the table, or -1 when it has none (not whole, out of
// range, -0 whose sine is -0).
int whole_place(double x) {
    if (!(x >= 0 && x < whole_arguments) || std::signbit(x)) return -1;
    const int i = static_cast<int>(x);
    return i == x ? i : -1;
}

}  // namespace

double sin(double x) {
    charge(Cost::sin_cos);
    const int i = whole_place(x);
    return i >= 0 ? whole_trig().sin[static_cast<std::size_t>(i)] : std::sin(x);
}

double cos(double x) {
    charge(Cost::sin_cos);
    const int i = whole_place(x);
    return i >= 0 ? whole_trig().cos[static_cast<std::size_t>(i)] : std::cos(x);
}

double tan(double x) {
    charge(Cost::tan);
    return std::tan(x);
}

std::int32_t trunc_to_int(double x) {
    // Out of range or NaN gives the x87's "integer indefinite", as fistp stores it.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

}  // namespace treize
