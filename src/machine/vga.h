// The emulated VGA adapter: its screen memory, its DAC and its mode.
// Only the display device (display.h) writes this state; the monitor reads it.
#pragma once

#include <array>
#include <cstdint>

namespace treize {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int screen_bytes = screen_width * screen_height;  // 64000
inline constexpr int palette_bytes = 256 * 3;                       // 768

// A 320 x 200 image of colour indices, row-major: pixel (x, y) is byte y * 320 + x.
using Frame = std::array<std::uint8_t, screen_bytes>;

// 256 entries of (red, green, blue), 6-bit components as the DAC takes them.
using Palette = std::array<std::uint8_t, palette_bytes>;

enum class DisplayMode : std::uint8_t { text, graphics };

struct VgaState {
    Frame screen{};
    Palette dac{};
    DisplayMode mode = DisplayMode::text;
    // Advances on every write that can change what the monitor shows, so a
    // consumer can tell an unchanged picture from a new one without comparing bytes.
    std::uint64_t generation = 0;
};

extern const Palette vga_default_palette;

}  // namespace treize
