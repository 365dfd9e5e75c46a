// The machine clock: virtual time, charged by the pace model for every device
// operation, frame operation, generator draw and trig call, and advanced by waits.
#pragma once

#include <cstdint>
#include <string_view>

namespace treize {

enum class Pace : std::uint8_t {
    period,  // a PC of the demo's era, from one table of costs
    native,  // virtual time follows this host's monotonic clock
};

bool parse_pace(std::string_view text, Pace& pace);

// Every kind of work the clock can be charged for.
enum class Cost : std::uint8_t {
    mode_set,
    put_pixel,
    fill_screen,
    present_frame,
    set_palette_entry,
    set_palette,
    copy_frame,
    clear_frame,
    blit_keyed_call,
    blit_keyed_pixel,
    rand_draw,
    random_draw,
    sin_cos,
    tan,
    extended_op,
    remap_frame,
    pcx_byte,
    count_,
};

// The period machine's price of one unit of `cost`, in nanoseconds.
std::int64_t period_cost_ns(Cost cost);

}  // namespace treize
