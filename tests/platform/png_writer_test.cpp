// The PNG writer through either library: what a reader gets back is the
// screen's indices and the DAC's colours, with text chunks or without, and
// the same picture gives the same bytes every time.
#include "platform/png_writer.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

#include "machine/dac.h"
#include "support/indexed_png.h"
#include "support/test_machine.h"

namespace treize {
namespace {

TEST(PngWriter, EitherLibraryGivesBackTheIndicesAndColoursTheSameEveryTime) {
    Frame noise{};
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    Frame stripes{};
    // Each row of 320 pixels has one index, rising by 30 and repeating after seven rows: rows 0 to
    // 6 hold 0 to 180, row 7 holds 0 again.
    for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>(i / 320 % 7 * 30);
    Palette dac{};
    // The remainder keeps the components within 0 to 63: entry 13 is 65 % 64 = 1.
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>(i * 5 % 64);
    const struct {
        const char* what;
        // A reference, so stripes and noise aren't copied. The braces extend the life of the
        // temporary black frame to that of the array.
        const Frame& screen;
    } pictures[] = {{"black", Frame{}}, {"stripes", stripes}, {"noise", noise}};
    const struct {
        const char* what;
        PngCompression compression;
    } compressions[] = {
        {"a single picture's", single_picture_compression},
        {"a frame sequence's", frame_sequence_compression},
        {"libdeflate's fastest", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE, PngDeflater::libdeflate}},
        {"libdeflate's slowest", {12, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE, PngDeflater::libdeflate}},
    };
    const auto folder = testing::fresh_test_folder();
    // The file's palette is compared with the expanded colours, not with the raw DAC values.
    const auto rgb = expand_palette(dac);
    for (const auto& picture : pictures)
        for (const auto& c : compressions) {
            SCOPED_TRACE(std::string(picture.what) + " at " + c.what);
            const auto path = folder / "picture.png";
            // All combinations write to one path, so an existing file must be replaced. The text
            // chunks are given here and left out of the encodings below, which covers both forms.
            write_indexed_png(path, picture.screen, dac, Durability::caller_syncs, c.compression, Existing::replace,
                              {{"seed", "1"}, {"moment", "2:19.500"}});
            const testing::IndexedPng read = testing::read_indexed_png(path);
            // A wrong size ends the whole test, as the pixel comparison would mean little after
            // it.
            ASSERT_EQ(read.width, screen_width);
            ASSERT_EQ(read.height, screen_height);
            EXPECT_TRUE(read.indexed);
            // With both ends given, std::equal also fails on different lengths and never reads
            // past the shorter range.
            EXPECT_TRUE(
                std::equal(read.pixels.begin(), read.pixels.end(), picture.screen.begin(), picture.screen.end()));
            EXPECT_TRUE(std::equal(read.palette.begin(), read.palette.end(), rgb.begin(), rgb.end()));
            // Encodes twice in memory, so any byte that varied between calls would show.
            EXPECT_EQ(encode_indexed_png(picture.screen, dac, c.compression),
                      encode_indexed_png(picture.screen, dac, c.compression));
        }
}

}  // namespace
}  // namespace treize
