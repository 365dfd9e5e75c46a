// What the DAC makes of the screen: 6-bit components to 8-bit colour.
#pragma once

#include <array>
#include <cstdint>

#include "machine/vga.h"

namespace treize {

// A 6-bit component v shows as (v * 255 + 31) / 63; bits above the sixth are
// ignored, as the DAC's six-bit registers would.
constexpr std::uint8_t expand_component(std::uint8_t v) {
    const unsigned six = v & 63U;
    return static_cast<std::uint8_t>((six * 255U + 31U) / 63U);
}

// The 256 DAC entries as 8-bit (red, green, blue), 768 bytes.
std::array<std::uint8_t, palette_bytes> expand_palette(const Palette& dac);

// Each colour index's 32-bit pixel 0xAARRGGBB (alpha 255) through the DAC.
using ArgbTable = std::array<std::uint32_t, 256>;
ArgbTable argb_table(const Palette& dac);

// The screen through the DAC as 32-bit pixels 0xAARRGGBB (alpha 255), the form a
// window texture or a video encoder takes.
void screen_to_argb(const Frame& screen, const Palette& dac, std::uint32_t* out);

}  // namespace treize
