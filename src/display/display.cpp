/*
 * Carries out mode changes, drawing and palette writes on the current machine's emulated VGA
 * state. Each operation first charges its cost to the clock, then changes screen or DAC bytes,
 * then calls touch_vga so the monitor sees a new generation. Only present_frame also reports the
 * frame it copied.
 */
#include "display/display.h"

#include <algorithm>
#include <cstring>

#include "machine/clock.h"
#include "machine/machine.h"

namespace treize {

namespace {

void set_mode(DisplayMode mode) {
    charge(Cost::mode_set);
    Machine& m = machine();
    m.vga.mode = mode;
    // Both BIOS mode sets clear video memory; only mode 0x13 loads the default DAC.
    m.vga.screen.fill(0);
    if (mode == DisplayMode::graphics) m.vga.dac = vga_default_palette;
    touch_vga(m);
}

}  // namespace

void set_graphics_mode() { set_mode(DisplayMode::graphics); }

void set_text_mode() { set_mode(DisplayMode::text); }

void put_pixel(std::int32_t x, std::int32_t y, std::uint8_t colour) {
    charge(Cost::put_pixel);
    // Only the combined offset is checked, so x = 320, y = 0 gives offset 320, the first pixel of
    // row 1. The 64-bit product keeps an extreme y from overflowing.
    const std::int64_t offset = static_cast<std::int64_t>(y) * screen_width + x;
    if (offset < 0 || offset >= screen_bytes) return;
    Machine& m = machine();
    m.vga.screen[static_cast<std::size_t>(offset)] = colour;
    touch_vga(m);
}

void fill_screen(std::uint8_t colour) {
    charge(Cost::fill_screen);
    Machine& m = machine();
    m.vga.screen.fill(colour);
    touch_vga(m);
}

void present_frame(const Frame& frame) {
    charge(Cost::present_frame);
    Machine& m = machine();
    std::memcpy(m.vga.screen.data(), frame.data(), screen_bytes);
    touch_vga(m);
    report_present(frame);
}

void set_palette_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    charge(Cost::set_palette_entry);
    Machine& m = machine();
    // Each colour takes three bytes, so index 255 covers bytes 765 to 767.
    std::uint8_t* entry = m.vga.dac.data() + 3 * index;
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
    touch_vga(m);
}

void set_palette(const Palette& palette) {
    charge(Cost::set_palette);
    Machine& m = machine();
    m.vga.dac = palette;
    touch_vga(m);
}

}  // namespace treize
