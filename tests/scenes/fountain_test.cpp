/*
 * Checks the fountain scene from single pixels up to whole runs. The small tests call the fade,
 * the plots, the text copy and the particle drawing directly on a Frame and compare the bytes with
 * expectations worked out by hand. The run tests write a synthetic picture as text1.pcx into a
 * fresh folder, point a TestMachine's options at it, call run_fountain and read the result from
 * the machine's counters, DAC, screen and log. The random generator and roaming_origin are shared
 * state, so a test that launches particles itself sets both before the first launch.
 */
#include "scenes/fountain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "machine/extended.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "pictures/pcx.h"
#include "scenes/particles.h"
#include "scenes/scenes.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using testing::TestMachine;

// Lies inside the pattern's range 192..255, so a pattern pixel can equal it too: (x + 2 * y) % 64
// == 8 gives 200. Such a pixel counts as key, which is why the text test compares values instead
// of repeating the pattern's condition.
constexpr std::uint8_t key_colour = 200;

// A picture of text: the key colour everywhere but on a pattern of the
// picture's own colours over the rows that the fountain lays down.
Frame text_picture() {
    Frame frame;
    frame.fill(key_colour);
    // Rows 60..159 are the 100 source rows that TextLeavesKeyPixelsAndColumn319Alone expects
    // lay_text to copy.
    for (int y = 60; y < 160; ++y)
        for (int x = 0; x < screen_width; ++x)
            if ((x + y) % 3 == 0) frame[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::uint8_t>(192 + (x + 2 * y) % 64);
    return frame;
}

Palette text_palette() {
    Palette palette;
    for (int i = 0; i < 256; ++i) {
        // Components stay within 0..63, so write_pcx can shift them left by 2 without overflowing
        // a byte. Entry 200, for example, is (8, 24, 56).
        palette[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i % 64);
        palette[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>((3 * i) % 64);
        palette[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>((7 * i) % 64);
    }
    return palette;
}

// Every pixel as a run of one, which the reader takes for any colour.
void write_pcx(const std::filesystem::path& path, const Frame& frame, const Palette& palette,
               std::uint8_t bits_per_pixel = 8) {
    // The PCX header is 128 bytes. Only the first four are set; the size fields stay zero.
    std::vector<std::uint8_t> file(128, 0);
    file[0] = 10;
    file[1] = 5;
    file[2] = 1;
    file[3] = bits_per_pixel;
    for (std::uint8_t v : frame) {
        // The top two bits mark a run and the low six hold its length, here 1. A bare byte of 192
        // or more would itself be read as a run length, and all the pattern's colours lie there.
        file.push_back(0xC1);
        file.push_back(v);
    }
    // The value 12 marks the start of the 768-byte palette that ends the file. The file stores
    // 8-bit components, hence the shift.
    file.push_back(12);
    for (std::uint8_t c : palette) file.push_back(static_cast<std::uint8_t>(c << 2));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a scene opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

MachineOptions options_with_pictures(const std::filesystem::path& folder, std::int64_t seed = 1) {
    MachineOptions options = TestMachine::default_options();
    options.picture_folder = folder;
    options.seed = seed;
    return options;
}

std::filesystem::path folder_with_text_picture() {
    const std::filesystem::path folder = testing::fresh_test_folder();
    write_pcx(folder / "text1.pcx", text_picture(), text_palette());
    return folder;
}

std::size_t at(int column, int row) { return static_cast<std::size_t>(row * screen_width + column); }

// fade_trails computes the rule without a table, on whole vectors: every byte
// value at every position of the Frame (vector bodies and tails alike) against
// the rule as the table of ramps gives it: each ramp falls to its own black.
TEST(Fountain, FadeFollowsTheRampRuleForEveryValue) {
    TestMachine tm;
    Frame frame;
    for (int i = 0; i < screen_bytes; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    fade_trails(frame);
    for (int i = 0; i < screen_bytes; ++i) {
        const int v = i % 256;
        int expected;
        // The first ramp shrinks in proportion, rounding down: 63 becomes 59 and 1 becomes 0. The
        // others lose 4 and stop at their black: 66 becomes 64, not 62. Values 128..255 share the
        // black at 128, so the picture's own colours fade down through the third ramp.
        if (v < 64)
            expected = 15 * v / 16;
        else if (v < 128)
            expected = std::max(v - 4, 64);
        else
            expected = std::max(v - 4, 128);
        ASSERT_EQ(frame[static_cast<std::size_t>(i)], expected) << "byte " << i << " was " << v;
    }
}

TEST(Fountain, FadeCountsToBlack) {
    TestMachine tm;
    struct Case {
        std::uint8_t start;
        std::uint8_t black;
        int fades;
    };
    // From 63 the proportional fall takes 17 fades to reach 16, then loses one a time for 16 more,
    // 33 in all. The linear ramps need the distance divided by 4, rounded up: 126 is 62 above its
    // black, so 16 fades, and 255 is 127 above, so 32.
    const Case cases[] = {{63, 0, 33}, {126, 64, 16}, {189, 128, 16}, {255, 128, 32}};
    for (const Case& c : cases) {
        Frame frame;
        frame.fill(c.start);
        int fades = 0;
        // The cap turns a fade that never reaches black into a failed count instead of an endless
        // loop.
        while (frame[0] != c.black && fades < 100) {
            fade_trails(frame);
            ++fades;
        }
        EXPECT_EQ(fades, c.fades) << int{c.start};
        fade_trails(frame);
        EXPECT_EQ(frame[0], c.black) << "black stays black";
    }
}

// Written bytes only, as (column, row); the colour's low 8 bits are written.
TEST(Fountain, PlotsWriteTheirPixelsInsideTheFrameOnly) {
    struct Case {
        bool cross;
        std::int32_t x, y;
        std::set<std::pair<int, int>> pixels;
        const char* what;
    };
    // A plot at (x, y) lands in column 160 + x, row 199 - y, so (0, 100) is column 160, row 99.
    // The limits apply to the byte offset in the frame, not to the column: (-161, 199) gives
    // offset -1 and draws nothing, while a cross in column 319 spills into the next row.
    const std::vector<Case> cases = {
        {false, 0, 100, {{160, 99}}, "dot at the fixed origin"},
        {true, 0, 100, {{160, 99}, {161, 99}, {159, 99}, {160, 98}, {160, 100}}, "cross"},
        {true, 0, 199, {{160, 0}, {161, 0}, {159, 0}, {160, 1}}, "cross on row 0"},
        {true, 0, 0, {{160, 199}, {161, 199}, {159, 199}, {160, 198}}, "cross on row 199"},
        {true, 159, 50, {{319, 149}, {0, 150}, {318, 149}, {319, 148}, {319, 150}},
         "cross in column 319: right pixel in column 0 of the row below"},
        {true, 159, 0, {{319, 199}, {318, 199}, {319, 198}}, "cross in the last byte"},
        {true, -159, 199, {{1, 0}, {2, 0}, {0, 0}, {1, 1}}, "cross in column 1, row 0"},
        {false, -161, 199, {}, "dot before the first byte"},
    };
    for (const Case& c : cases) {
        Frame frame;
        frame.fill(7);
        if (c.cross)
            plot_cross(c.x, c.y, 0x1F0, frame);
        else
            plot_dot(c.x, c.y, 0x1F0, frame);
        std::set<std::pair<int, int>> written;
        for (int i = 0; i < screen_bytes; ++i) {
            // The fill value 7 stands for "not written"; it differs from 0xF0, so a plotted pixel
            // can't be mistaken for background.
            if (frame[static_cast<std::size_t>(i)] == 7) continue;
            EXPECT_EQ(frame[static_cast<std::size_t>(i)], 0xF0) << c.what;
            written.insert({i % screen_width, i / screen_width});
        }
        EXPECT_EQ(written, c.pixels) << c.what;
    }
}

TEST(Fountain, TextLeavesKeyPixelsAndColumn319Alone) {
    const Frame text = text_picture();
    for (std::int32_t row : {45, 50, 55}) {
        Frame canvas;
        canvas.fill(5);
        lay_text(text, canvas, row, key_colour);
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                std::uint8_t expected = 5;
                // Canvas column x shows source column x + 1, and canvas row `row` shows source row
                // 60: at row 45, canvas (10, 45) comes from source (11, 60). Column 319 has no
                // source pixel to its right in the same row, so it must keep the 5.
                if (x < 319 && y >= row && y < row + 100) {
                    const std::uint8_t source = text[at(x + 1, y - row + 60)];
                    if (source != key_colour) expected = source;
                }
                ASSERT_EQ(canvas[at(x, y)], expected) << "column " << x << " row " << y << " at " << row;
            }
        }
    }
}

// The first frame draws every particle at its launch point; the roaming set's
// crosses on the bottom row lose their lower pixel.
TEST(Fountain, FreshSetsAreDrawnAtTheirOrigins) {
    TestMachine tm;
    srandom(3);
    roaming_origin = {0, 0};
    ParticleSet fixed{};
    ParticleSet roaming{};
    init_particle_set(fixed, Emitter::fixed);
    init_particle_set(roaming, Emitter::roaming);
    // The fixed origin (0, 100) falls on row 99 and the roaming origin (0, 0) on row 199. All
    // particles of a set overlap there, so their union is one cross as long as at least one of
    // them is drawn as a cross.
    for (const auto& [set, row] : {std::pair{&fixed, 99}, std::pair{&roaming, 199}}) {
        Frame frame{};
        for (const Particle& p : *set) draw_particle(p, frame);
        std::set<std::pair<int, int>> written;
        for (int i = 0; i < screen_bytes; ++i)
            if (frame[static_cast<std::size_t>(i)] != 0) written.insert({i % screen_width, i / screen_width});
        std::set<std::pair<int, int>> expected = {{160, row}, {159, row}, {161, row}, {160, row - 1}};
        if (row < 199) expected.insert({160, row + 1});
        EXPECT_EQ(written, expected) << row;
    }
}

// After its first move straight up, x is a tiny positive number. Added to a
// negative origin in extended precision it stays above the whole number and
// truncates toward the centre; a double sum rounds back onto the origin.
TEST(Fountain, TinyOffsetOnANegativeOriginDrawsOneColumnNearerTheCentre) {
    TestMachine tm;
    Particle p{};
    p.x = to_float(cos(degrees_to_radians(90)));
    p.y = 10.0F;
    p.colour = 63;
    p.kind = 0;
    p.origin_x = -50;
    p.origin_y = 100;
    ASSERT_GT(p.x, 0.0F);
    // Confirms that a double sum really loses the offset; otherwise the test could pass without
    // extended precision.
    ASSERT_EQ(trunc_to_int(static_cast<double>(p.x) + p.origin_x), -50);

    Frame frame{};
    draw_particle(p, frame);
    // The offset gives -49 and so column 111, where a rounded sum would give column 110. Kind 0
    // draws a single dot; a cross would light both columns and hide the difference.
    EXPECT_EQ(frame[at(160 - 49, 199 - 110)], 63);
    EXPECT_EQ(frame[at(160 - 50, 199 - 110)], 0);
}

TEST(Fountain, RunsTwentyNineBurstsInTheRampPalette) {
    const std::filesystem::path folder = folder_with_text_picture();
    TestMachine tm(options_with_pictures(folder, 1234));
    run_fountain();

    EXPECT_EQ(tm.machine.presents, 2089);
    // 4058 is four draws for each of the 1000 particles launched at set-up plus two for the origin
    // of each of the 29 bursts.
    const std::int64_t relaunch_draws = tm.machine.random_draws - 4058;
    EXPECT_GT(relaunch_draws, 0);
    EXPECT_EQ(relaunch_draws % 4, 0);

    const Palette& dac = tm.machine.vga.dac;
    const Palette picture = text_palette();
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* entry = dac.data() + 3 * i;
        const std::array<int, 3> colour = {entry[0], entry[1], entry[2]};
        std::array<int, 3> expected;
        // Each ramp starts at black and climbs in one component, matching the ramps that
        // fade_trails falls along: entry 70 is green 6. Entries from 192 up keep the picture's
        // colours, which the text needs.
        if (i < 64)
            expected = {i, 0, 0};
        else if (i < 128)
            expected = {0, i - 64, 0};
        else if (i < 192)
            expected = {0, 0, i - 128};
        else
            expected = {picture[3 * i], picture[3 * i + 1], picture[3 * i + 2]};
        EXPECT_EQ(colour, expected) << "entry " << i;
    }
    // The last present is the picture alone.
    EXPECT_TRUE(tm.machine.vga.screen == text_picture());
}

// A relaunched particle stands at x = 0 after the moves of its frame, and no
// moved one does (no whole-degree cosine rounds to 0 as a float), so counting
// those particles counts relaunches without looking inside the scene. Its
// draws must then be the 4058 of the set-up and the bursts plus four a relaunch.
TEST(Fountain, DrawsFourNumbersPerRelaunchBesidesTheFixedOnes) {
    const std::filesystem::path folder = folder_with_text_picture();
    for (std::int64_t seed : {1, 2, 1766400000}) {
        std::int64_t scene_draws = 0;
        {
            // The scene runs in its own scope, so the replay below starts with a new machine and
            // its own draw count.
            TestMachine tm(options_with_pictures(folder, seed));
            run_fountain();
            scene_draws = tm.machine.random_draws;
        }
        TestMachine tm(options_with_pictures(folder, seed));
        srandom(static_cast<std::uint32_t>(seed));
        roaming_origin = {0, 0};
        ParticleSet fixed, roaming;
        init_particle_set(fixed, Emitter::fixed);
        init_particle_set(roaming, Emitter::roaming);
        const auto standing_at_origin = [](const ParticleSet& set) {
            return std::count_if(set.begin(), set.end(), [](const Particle& p) { return p.x == 0.0f; });
        };
        std::int64_t relaunches = 0;
        int frames = 0;
        do {
            // The draw order must match the scene's: x first, then y, then the relaunches. The
            // origin is set before the 35 updates because relaunches during the burst take it.
            const std::int32_t x = random() % 300 - 150;
            roaming_origin = {x, random() % 180};
            for (int f = 0; f < 35; ++f, ++frames) {
                // Both sets draw from one random stream, so updating the roaming set first would
                // hand each set different numbers.
                update_particle_set(fixed, Emitter::fixed);
                relaunches += standing_at_origin(fixed);
                update_particle_set(roaming, Emitter::roaming);
                relaunches += standing_at_origin(roaming);
            }
        } while (frames <= 1000);
        // The limit is tested only between bursts: 28 bursts make 980 frames, which lets a 29th
        // run to 1015.
        EXPECT_EQ(frames, 1015);
        EXPECT_EQ(tm.machine.random_draws, 4058 + 4 * relaunches) << "seed " << seed;
        EXPECT_EQ(scene_draws, tm.machine.random_draws) << "seed " << seed;
    }
}

TEST(Fountain, SameSeedSameFountain) {
    const std::filesystem::path folder = folder_with_text_picture();
    std::vector<std::uint32_t> crcs;
    std::vector<std::int64_t> draws;
    // The repeated 42 must reproduce both the images and the draw count, and 43 must change the
    // images.
    for (std::int64_t seed : {42, 42, 43}) {
        TestMachine tm(options_with_pictures(folder, seed));
        run_fountain();
        crcs.push_back(tm.log.presents_crc32);
        draws.push_back(tm.machine.random_draws);
    }
    EXPECT_EQ(crcs[0], crcs[1]);
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_NE(crcs[0], crcs[2]);
}

TEST(Fountain, UnreadablePictureEndsTheRunBeforeTheRamps) {
    struct Case {
        bool present;
        std::uint8_t bits_per_pixel;
        std::string message;
    };
    const Case cases[] = {
        {false, 8, std::string(cannot_open_message)},
        {true, 4, std::string(not_8_bit_message)},
    };
    for (const Case& c : cases) {
        const std::filesystem::path folder = testing::fresh_test_folder();
        if (c.present) write_pcx(folder / "text1.pcx", text_picture(), text_palette(), c.bits_per_pixel);
        TestMachine tm(options_with_pictures(folder));
        // A known palette is put in the DAC first, so any write to it before the stop shows in the
        // comparison below.
        tm.machine.vga.dac = vga_default_palette;
        // Stays -1 if run_fountain returns normally, which then fails the status check.
        int status = -1;
        try {
            run_fountain();
        } catch (const RunStop& stop) {
            status = stop.status;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(tm.log.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(tm.machine.vga.dac == vga_default_palette);
        EXPECT_EQ(tm.machine.presents, 0);
    }
}

}  // namespace
}  // namespace treize
