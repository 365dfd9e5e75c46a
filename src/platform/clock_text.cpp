// A time of the run as every program prints it.
#include "platform/clock_text.h"

#include <algorithm>
#include <cstdio>

#include "machine/machine.h"

namespace treize {

std::string clock_text(std::int64_t ns, ClockDigits digits, ClockRounding rounding) {
    const bool tenths = digits == ClockDigits::tenths;
    const std::int64_t unit_ns = tenths ? 100'000'000 : 1'000'000;
    const std::int64_t per_second = tenths ? 10 : 1000;
    // Added before a division that truncates: nothing rounds down, one short of a unit rounds up
    // and leaves exact multiples alone.
    const std::int64_t half = rounding == ClockRounding::nearest ? unit_ns / 2
                              : rounding == ClockRounding::up    ? unit_ns - 1
                                                                 : 0;
    // Rounding comes before the split into fields, so it carries: 59.96 s to the nearest tenth is
    // 600 units, written 1:00.0 and not 0:60.0.
    const long long units = (std::max<std::int64_t>(0, ns) + half) / unit_ns;
    char text[32];
    // The width argument pads the fraction with zeros: 7 thousandths print as 007.
    std::snprintf(text, sizeof text, "%lld:%02lld.%0*lld", units / (60 * per_second), units / per_second % 60,
                  tenths ? 1 : 3, units % per_second);
    return text;
}

std::string refresh_clock_text(std::int64_t refresh) {
    return clock_text(refresh_time_ns(refresh), ClockDigits::thousandths, ClockRounding::up) + " \u00b7 r" +
           std::to_string(refresh);
}

}  // namespace treize
