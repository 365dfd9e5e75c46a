/*
 * Checks the drawing device and the colour conversion behind it against exact bytes. Device
 * functions such as put_pixel take no machine argument: they act on whichever machine is current,
 * so a test first builds a TestMachine, then calls the device and reads the result back from that
 * machine's vga state. The screen holds one palette index per pixel, row after row at 320 bytes a
 * row, and the dac holds three components per index. The Dac test needs no machine, as its
 * converter gets screen and palette as arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "machine/dac.h"
#include "display/display.h"
#include "machine/machine.h"
#include "support/test_machine.h"

namespace treize {
namespace {

// Turns "the whole screen is v" into one comparison with screen_bytes, and "exactly one pixel is
// v" into one with 1.
int count_of(const Frame& f, std::uint8_t v) { return static_cast<int>(std::count(f.begin(), f.end(), v)); }

TEST(Display, GraphicsModeClearsAndLoadsTheDefaultPalette) {
    testing::TestMachine tm;
    // Non-zero values beforehand, so the zeros and the default palette found later can only come
    // from the mode set.
    tm.machine.vga.screen.fill(5);
    tm.machine.vga.dac.fill(7);
    set_graphics_mode();
    EXPECT_EQ(tm.machine.vga.mode, DisplayMode::graphics);
    EXPECT_EQ(count_of(tm.machine.vga.screen, 0), screen_bytes);
    EXPECT_EQ(tm.machine.vga.dac, vga_default_palette);
    // Entry 0 black, 15 white, 16..31 a grey ramp, 248..255 black.
    EXPECT_EQ(vga_default_palette[0] + vga_default_palette[1] + vga_default_palette[2], 0);
    EXPECT_EQ(vga_default_palette[45], 63);
    EXPECT_EQ(vga_default_palette[3 * 31], 63);
    for (int i = 248 * 3; i < palette_bytes; ++i) EXPECT_EQ(vga_default_palette[i], 0);
}

TEST(Display, TextModeLeavesABlankScreen) {
    testing::TestMachine tm;
    set_graphics_mode();
    fill_screen(3);
    set_text_mode();
    EXPECT_EQ(tm.machine.vga.mode, DisplayMode::text);
    EXPECT_EQ(count_of(tm.machine.vga.screen, 0), screen_bytes);
}

TEST(Display, PutPixelFollowsTheOffsetRule) {
    // The offset is y * 320 + x, and only that sum is bounded, not x: (-1, 1) gives 319, the end
    // of row 0, and (320, 0) the start of row 1. The extreme values need a sum wider than 32 bits:
    // INT32_MIN * 320 wraps to 0 there, which would put (100, INT32_MIN) at offset 100.
    const struct {
        std::int32_t x, y;
        int offset;  // -1: nothing drawn
    } cases[] = {
        {0, 0, 0},         {319, 199, 63999}, {320, 0, 320},        {-1, 1, 319},
        {0, 200, -1},      {-1, 0, -1},       {63999, 0, 63999},    {64000, 0, -1},
        {0, -1, -1},       {INT32_MAX, INT32_MAX, -1}, {INT32_MIN, 0, -1}, {100, INT32_MIN, -1},
    };
    for (const auto& c : cases) {
        // A new machine per case keeps an earlier case's pixel out of the counts.
        testing::TestMachine tm;
        set_graphics_mode();
        put_pixel(c.x, c.y, 200);
        if (c.offset < 0) {
            EXPECT_EQ(count_of(tm.machine.vga.screen, 0), screen_bytes) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(tm.machine.vga.screen[c.offset], 200) << c.x << "," << c.y;
            EXPECT_EQ(count_of(tm.machine.vga.screen, 200), 1);
        }
    }
}

// The device draws on the machine current when it is called: none is a
// programming error it reports rather than a write through nothing, and a
// session that ends hands the device back to the machine before it.
TEST(Display, DrawsOnTheCurrentMachineOnly) {
    // Must come before outer exists, while no machine is current.
    EXPECT_THROW(put_pixel(1, 1, 9), std::logic_error);
    testing::TestMachine outer;
    {
        Machine inner;
        // Declared after inner, so it ends first and the device never points at a destroyed
        // machine.
        MachineSession session(inner);
        put_pixel(1, 1, 9);
        EXPECT_EQ(inner.vga.screen[321], 9);
    }
    const std::int64_t before = outer.machine.now_ns;
    put_pixel(2, 1, 7);
    EXPECT_EQ(outer.machine.vga.screen[322], 7);
    // Offset 321 was drawn during the inner session and must not show here.
    EXPECT_EQ(outer.machine.vga.screen[321], 0);
    EXPECT_EQ(outer.machine.now_ns - before, period_cost_ns(Cost::put_pixel));
}

TEST(Display, PaletteWritesRecolourWithoutTouchingTheScreen) {
    testing::TestMachine tm;
    set_graphics_mode();
    put_pixel(10, 10, 1);
    const Frame before = tm.machine.vga.screen;
    set_palette_entry(1, 63, 63, 63);
    EXPECT_EQ(tm.machine.vga.screen, before);
    EXPECT_EQ(tm.machine.vga.dac[3], 63);
    EXPECT_EQ(tm.machine.vga.dac[5], 63);

    Palette p;
    // Stays within the six bits of a component, and neighbouring bytes differ, so a shifted copy
    // would fail.
    for (int k = 0; k < palette_bytes; ++k) p[k] = static_cast<std::uint8_t>((k * 7) % 64);
    set_palette(p);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(tm.machine.vga.dac[3 * k], p[3 * k]);
        EXPECT_EQ(tm.machine.vga.dac[3 * k + 2], p[3 * k + 2]);
    }
}

TEST(Display, PresentAndFillCoverTheWholeScreen) {
    testing::TestMachine tm;
    set_graphics_mode();
    Frame f;
    // The value changes by 31 from pixel to pixel and by 192 (modulo 256) from row to row, so a
    // displaced copy cannot match.
    for (int k = 0; k < screen_bytes; ++k) f[k] = static_cast<std::uint8_t>(k * 31 + 7);
    present_frame(f);
    EXPECT_EQ(tm.machine.vga.screen, f);
    EXPECT_EQ(tm.machine.presents, 1);
    fill_screen(0xab);
    EXPECT_EQ(count_of(tm.machine.vga.screen, 0xab), screen_bytes);
}

TEST(Dac, SixBitComponentsExpandByTheColourFormula) {
    EXPECT_EQ(expand_component(0), 0);
    EXPECT_EQ(expand_component(63), 255);
    EXPECT_EQ(expand_component(1), 4);    // (255 + 31) / 63
    EXPECT_EQ(expand_component(32), 130);  // (8160 + 31) / 63
    Frame screen{};
    screen[1] = 1;
    Palette dac{};
    // Entry 1 starts at byte 3: red 63, green 32 and blue 1 expand to 255, 130 and 4, hence
    // 0xffff8204 with full alpha.
    dac[3] = 63;
    dac[4] = 32;
    dac[5] = 1;
    std::vector<std::uint32_t> out(screen_bytes);
    screen_to_argb(screen, dac, out.data());
    EXPECT_EQ(out[0], 0xff000000U);
    EXPECT_EQ(out[1], 0xffff8204U);

    // Every pixel in its place, whatever lane of the converter it passes through.
    for (int k = 0; k < screen_bytes; ++k) screen[k] = static_cast<std::uint8_t>(k * 7 + k / 320);
    for (int i = 0; i < palette_bytes; ++i) dac[i] = static_cast<std::uint8_t>(i * 5);
    screen_to_argb(screen, dac, out.data());
    const ArgbTable table = argb_table(dac);
    // ASSERT stops at the first wrong pixel instead of reporting up to 64000 of them.
    for (int k = 0; k < screen_bytes; ++k) ASSERT_EQ(out[k], table[screen[k]]) << "pixel " << k;
}

}  // namespace
}  // namespace treize
