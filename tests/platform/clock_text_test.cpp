// Every time the programs print, from one table: the digits, the rounding at
// the edges between two shown values, the carry into seconds and minutes.
#include "platform/clock_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace treize {
namespace {

TEST(ClockText, EveryPrecisionAndRoundingAtItsEdges) {
    using enum ClockDigits;
    struct Case {
        std::int64_t ns;
        ClockDigits digits;
        ClockRounding rounding;
        const char* text;
    };
    constexpr auto nearest = ClockRounding::nearest;
    constexpr auto down = ClockRounding::down;
    constexpr auto up = ClockRounding::up;
    // clang-format off
    const Case cases[] = {
        {0,                 tenths,      nearest, "0:00.0"},
        {49'999'999,        tenths,      nearest, "0:00.0"},
        {50'000'000,        tenths,      nearest, "0:00.1"},   // a half goes up
        {99'999'999,        tenths,      down,    "0:00.0"},   // the window shows only what has been reached
        {100'000'000,       tenths,      down,    "0:00.1"},
        {123'449'999'999,   tenths,      nearest, "2:03.4"},
        {123'450'000'000,   tenths,      nearest, "2:03.5"},
        {123'499'999'999,   tenths,      down,    "2:03.4"},
        {59'949'999'999,    tenths,      nearest, "0:59.9"},
        {59'950'000'000,    tenths,      nearest, "1:00.0"},   // rounding carries into the minutes
        {59'999'999'999,    tenths,      down,    "0:59.9"},
        {3'600'000'000'000, tenths,      nearest, "60:00.0"},  // no hours
        {-1,                tenths,      down,    "0:00.0"},   // before the start: the start
        {-200'000'000,      tenths,      nearest, "0:00.0"},
        {0,                 thousandths, nearest, "0:00.000"},
        {21'300'499'999,    thousandths, nearest, "0:21.300"},
        {21'300'500'000,    thousandths, nearest, "0:21.301"},
        {21'300'999'999,    thousandths, down,    "0:21.300"},
        {59'999'500'000,    thousandths, nearest, "1:00.000"},
        {605'007'000'000,   thousandths, nearest, "10:05.007"},
        {119'124'000'000,   thousandths, up,      "1:59.124"},   // a whole millisecond stays
        {119'124'000'001,   thousandths, up,      "1:59.125"},   // past it: the next, inside the refresh
        {59'999'000'001,    thousandths, up,      "1:00.000"},   // carries into the minutes
        {-5,                thousandths, up,      "0:00.000"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ns);
        EXPECT_EQ(clock_text(c.ns, c.digits, c.rounding), c.text);
    }
}

}  // namespace
}  // namespace treize
