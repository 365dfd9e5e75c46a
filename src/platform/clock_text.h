// A time of the run as every program prints it: minutes, two digits of
// seconds, and tenths or thousandths ("2:03.4", "0:21.300").
#pragma once

#include <cstdint>
#include <string>

namespace treize {

// How finely a time is written: tenths (the window's title, the progress line,
// the messages) or thousandths (the table of scenes).
enum class ClockDigits { tenths, thousandths };

// How a time between two shown values is written: the nearest one, the one
// before it, so that the time shown has been reached (the window's clock), or
// the one after it, so that the time shown lies within a refresh that starts
// at the time written (typed back as a moment, it names that refresh).
enum class ClockRounding { nearest, down, up };

// `ns` as m:ss.s or m:ss.sss; minutes grow past 59, and a time before the
// run's start is written as its start.
std::string clock_text(std::int64_t ns, ClockDigits digits, ClockRounding rounding);

// Refresh `refresh` as messages, the window's title and the page name it:
// its start rounded up to the millisecond, so that the time typed back means
// the same refresh (a refresh lasts 14.3 ms), and its
// number as a moment names it ("1:59.125 · r8349").
std::string refresh_clock_text(std::int64_t refresh);

}  // namespace treize
