// The display device: the only code that touches the (emulated) VGA adapter.
// Each operation has exactly the visible effect the hardware would show and
// charges its cost to the machine clock.
#pragma once

#include <cstdint>

#include "machine/vga.h"

namespace treize {

void set_graphics_mode();
void set_text_mode();
// One byte store at offset y * 320 + x; an offset outside the screen draws nothing.
void put_pixel(std::int32_t x, std::int32_t y, std::uint8_t colour);
void fill_screen(std::uint8_t colour);
void present_frame(const Frame& frame);
void set_palette_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void set_palette(const Palette& palette);

}  // namespace treize
