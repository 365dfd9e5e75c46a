// The storyboard: how a thumbnail is made of the screen, and how a
// recording's thumbnails are laid out in sheets and named by cues.
#include "platform/record/storyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "machine/dac.h"
#include "machine/machine.h"
#include "support/rgb_png.h"
#include "support/test_machine.h"

namespace treize {
namespace {

namespace fs = std::filesystem;

// One lit line on black, in a colour whose channels differ: a thumbnail
// pixel takes of it the tenths of its area that the line covers (two columns
// of five thirds of a row), rounded to nearest, halves up.
TEST(Thumbnail, EachPixelIsTheMeanOfTheAreaItCovers) {
    Palette dac{};
    dac[3] = 63, dac[4] = 32, dac[5] = 1;  // entry 1: 255, 130, 4
    struct Case {
        const char* what;
        std::function<bool(int x, int y)> lit;
        int u, v;
        int tenths;  // of the pixel's area the line covers
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"row 0, the whole of its first row",      [](int, int y) { return y == 0; },   7, 0,   6},
        {"row 1, two thirds of it in row 0",       [](int, int y) { return y == 1; },   7, 0,   4},
        {"row 1, a third of it in row 1",          [](int, int y) { return y == 1; },   7, 1,   2},
        {"row 2, wholly in row 1",                 [](int, int y) { return y == 2; },   7, 1,   6},
        {"row 3, a third in row 1",                [](int, int y) { return y == 3; },   7, 1,   2},
        {"row 3, two thirds in row 2",             [](int, int y) { return y == 3; },   7, 2,   4},
        {"row 5 starts row 3",                     [](int, int y) { return y == 5; },   7, 3,   6},
        {"row 5 is not in row 2",                  [](int, int y) { return y == 5; },   7, 2,   0},
        {"the last row, wholly in the last",       [](int, int y) { return y == 199; }, 7, 119, 6},
        {"column 0, half of the first column",     [](int x, int) { return x == 0; },   0, 50,  5},
        {"column 1 is not in the second column",   [](int x, int) { return x == 1; },   1, 50,  0},
        {"column 319, half of the last",           [](int x, int) { return x == 319; }, 159, 9, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame screen{};
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x)
                screen[static_cast<std::size_t>(y * screen_width + x)] = c.lit(x, y) ? 1 : 0;
        const Thumbnail thumbnail = thumbnail_of(screen, dac);
        const std::size_t at = static_cast<std::size_t>((c.v * thumbnail_width + c.u) * 3);
        const int full[3] = {255, 130, 4};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(thumbnail[at + k], (full[k] * c.tenths + 5) / 10) << "channel " << k;
    }
}

// The cues of a WebVTT file: the times and what each names.
struct Cue {
    std::string from, to, target;
};

std::vector<Cue> cues_of(const std::string& text) {
    const auto lines = testing::lines_of(text);
    std::vector<Cue> cues;
    EXPECT_EQ(lines.at(0), "WEBVTT");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::size_t arrow = lines[i].find(" --> ");
        if (arrow == std::string::npos) continue;
        cues.push_back({lines[i].substr(0, arrow), lines[i].substr(arrow + 5), lines.at(i + 1)});
    }
    return cues;
}

std::string vtt_clock(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// Just under 250 s of refreshes, each in a colour of its own, from the run's refresh
// 1000 on: a thumbnail every 2 s of the recording, the one the monitor shows
// then; a hundred in the first sheet, the rest in a second; a cue for each
// that names its sheet as a URL and its place in it.
TEST(Storyboard, LaysOutTheThumbnailOfEachIntervalInSheetsAndCues) {
    const auto folder = testing::fresh_test_folder();
    const auto colour_of = [](std::int64_t n) {
        return std::array<int, 3>{expand_component(static_cast<std::uint8_t>(n % 64)),
                                  expand_component(static_cast<std::uint8_t>(n / 64 % 64)),
                                  expand_component(static_cast<std::uint8_t>(n / 4096 % 64))};
    };
    std::int64_t refreshes = 0;
    while (refresh_time_ns(refreshes + 1) < 250'000'000'000) ++refreshes;
    {
        Storyboard board(folder / "my board.vtt", Existing::keep);
        VgaState vga;
        vga.mode = DisplayMode::graphics;
        vga.screen.fill(1);
        for (std::int64_t n = 0; n < refreshes; ++n) {
            vga.dac[3] = static_cast<std::uint8_t>(n % 64);
            vga.dac[4] = static_cast<std::uint8_t>(n / 64 % 64);
            vga.dac[5] = static_cast<std::uint8_t>(n / 4096 % 64);
            board.on_refresh({vga, 1000 + n, refresh_time_ns(1000 + n), true});
        }
        board.on_run_end(refresh_time_ns(1000 + refreshes), 0);
    }
    EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"my board-2.png", "my board.png", "my board.vtt"}));
    const auto cues = cues_of(testing::read_whole_file(folder / "my board.vtt"));
    ASSERT_EQ(cues.size(), 125U);
    const testing::RgbPng sheets[] = {testing::read_rgb_png(folder / "my board.png"),
                                      testing::read_rgb_png(folder / "my board-2.png")};
    EXPECT_EQ(sheets[0].width, 1600);
    EXPECT_EQ(sheets[0].height, 1200);
    EXPECT_EQ(sheets[1].width, 1600);
    EXPECT_EQ(sheets[1].height, 360);
    for (std::int64_t k = 0; k < 125; ++k) {
        SCOPED_TRACE("thumbnail " + std::to_string(k));
        const Cue& cue = cues[static_cast<std::size_t>(k)];
        EXPECT_EQ(cue.from, vtt_clock(2000 * k));
        EXPECT_EQ(cue.to,
                  k == 124 ? vtt_clock((refresh_time_ns(refreshes) + 500'000) / 1'000'000) : vtt_clock(2000 * (k + 1)));
        const std::int64_t tile = k % 100;
        const int x = static_cast<int>(tile % 10) * 160, y = static_cast<int>(tile / 10) * 120;
        EXPECT_EQ(cue.target, std::string(k < 100 ? "my%20board.png" : "my%20board-2.png") +
                                  "#xywh=" + std::to_string(x) + "," + std::to_string(y) + ",160,120");
        // The last refresh that began at or before the thumbnail's time.
        std::int64_t shown = 0;
        while (refresh_time_ns(shown + 1) <= 2'000'000'000 * k) ++shown;
        const testing::RgbPng& sheet = sheets[k / 100];
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{159, 119}}) {
            const std::size_t at = (static_cast<std::size_t>(y + dy) * 1600 + static_cast<std::size_t>(x + dx)) * 3;
            const auto want = colour_of(shown);
            for (int c = 0; c < 3; ++c) ASSERT_EQ(sheet.pixels.at(at + c), want[c]) << "refresh " << shown;
        }
    }
}

}  // namespace
}  // namespace treize
