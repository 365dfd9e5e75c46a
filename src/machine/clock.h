// The machine clock: virtual time, charged by the pace model for every device
// operation, frame operation, generator draw and trig call, and advanced by waits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace treize {

enum class Pace : std::uint8_t {
    period,  // a PC of the demo's era, from one table of costs
    native,  // virtual time follows this host's monotonic clock
};

bool parse_pace(std::string_view text, Pace& pace);
// The word parse_pace takes for `pace`.
std::string_view pace_name(Pace pace);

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

// The period machine is a 486DX2 at 66 MHz with a VESA local-bus VGA card:
// about 13 MB/s into video memory, 40 MB/s between main-memory buffers, port
// I/O at about a microsecond, and the x87 at its documented cycle counts
// (fsin/fcos near 250 cycles with the call around them, fptan near 400).
// These prices put the three unpaced scenes where they ran on such a machine:
// the sun intro near 14 s, the wandering diamond near 7 s, the fountain near 18 s.
// The table sits here so that every charge of a known cost is a constant.
inline constexpr std::array<std::int64_t, static_cast<int>(Cost::count_)> period_costs = {
    10'000'000,  // mode_set: BIOS mode switch, clearing video memory
    600,         // put_pixel: one byte over the bus plus the call
    5'000'000,   // fill_screen: 16000 dword stores into video memory
    5'000'000,   // present_frame: 64000 bytes into video memory
    4'000,       // set_palette_entry: four port writes
    770'000,     // set_palette: 769 port writes
    1'600'000,   // copy_frame: 64000 bytes in main memory
    1'000'000,   // clear_frame: 16000 zero dwords in main memory
    1'000,       // blit_keyed_call: set-up of one keyed copy
    60,          // blit_keyed_pixel: test and store of one pixel
    1'000,       // rand_draw: one 64-bit multiply-add in 32-bit code
    1'500,       // random_draw: one additive-feedback step
    4'000,       // sin_cos: fsin or fcos with its call
    6'000,       // tan: fptan with its call
    600,         // extended_op: one x87 add, multiply or divide with loads and stores
    5'800'000,   // remap_frame: a byte-wise table rewrite of 64000 bytes
    200,         // pcx_byte: one byte of a picture file from a cached IDE disk, decoded
};

// The period machine's price of one unit of `cost`, in nanoseconds.
constexpr std::int64_t period_cost_ns(Cost cost) { return period_costs[static_cast<int>(cost)]; }

}  // namespace treize
