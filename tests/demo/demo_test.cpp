#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "display/display.h"
#include "demo/demo.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "support/source_tree.h"
#include "support/test_machine.h"

namespace treize {
namespace {

bool all_zero(const Frame& f) {
    return std::all_of(f.begin(), f.end(), [](std::uint8_t v) { return v == 0; });
}

Palette with_white_entry_one(Palette p) {
    p[3] = p[4] = p[5] = 63;
    return p;
}

TEST(Transition, ClearsTheScreenAndRampsEntryOneToWhite) {
    testing::TestMachine tm;
    set_graphics_mode();
    Palette palette;
    for (int i = 0; i < palette_bytes; ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
    palette[3] = 40;
    set_palette(palette);
    fill_screen(9);

    struct EntryOneLog : Backend {
        std::vector<std::uint8_t> reds;
        void on_refresh(const MonitorSample& s) override { reds.push_back(s.vga.dac[3]); }
    } log;
    tm.machine.backends.push_back(&log);

    const std::int64_t start = tm.machine.now_ns;
    begin_scene();
    EXPECT_GE(tm.machine.now_ns - start, 512'000'000);
    EXPECT_TRUE(all_zero(tm.machine.vga.screen));
    EXPECT_EQ(tm.machine.vga.dac, with_white_entry_one(palette));
    // The ramp rises from black: after the first wait the monitor sees entry 1
    // climb, never fall.
    while (!log.reds.empty() && log.reds.front() == palette[3]) log.reds.erase(log.reds.begin());
    ASSERT_FALSE(log.reds.empty());
    EXPECT_LE(log.reds.front(), 1);
    EXPECT_TRUE(std::is_sorted(log.reds.begin() + 1, log.reds.end()));
}

// What each scene finds on the display when it begins, and the order of scenes.
struct StateLog : Backend {
    struct Entry {
        int index;
        std::string name;
        DisplayMode mode;
        bool screen_clear;
        Frame screen;
        Palette dac;
    };
    std::vector<Entry> begins;
    std::vector<Entry> ends;
    std::int64_t last_end_ns = 0;
    std::vector<std::int64_t> gaps;
    void on_scene_begin(int index, std::string_view name, std::int64_t time_ns) override {
        const VgaState& v = machine().vga;
        begins.push_back({index, std::string(name), v.mode, all_zero(v.screen), v.screen, v.dac});
        gaps.push_back(time_ns - last_end_ns);
    }
    void on_scene_end(const SceneReport& r, const VgaState& v) override {
        ends.push_back({r.index, std::string(r.scene), v.mode, all_zero(v.screen), v.screen, v.dac});
        last_end_ns = r.virtual_ns;
    }
};

TEST(RunDemo, GivesEachSceneTheDisplayStateItExpects) {
    testing::TestMachine tm;
    StateLog log;
    tm.machine.backends.push_back(&log);
    ASSERT_EQ(run_demo(), 0);
    EXPECT_EQ(tm.machine.vga.mode, DisplayMode::text);

    ASSERT_EQ(log.begins.size(), demo_scenes.size());
    for (std::size_t i = 0; i < log.begins.size(); ++i) {
        EXPECT_EQ(log.begins[i].index, static_cast<int>(i) + 1);
        EXPECT_EQ(log.begins[i].name, demo_scenes[i].name);
        EXPECT_EQ(log.begins[i].mode, DisplayMode::graphics) << log.begins[i].name;
    }
    // The title card starts on a clear screen in the default palette; the sun
    // intro on whatever the title card left.
    EXPECT_TRUE(log.begins[0].screen_clear);
    EXPECT_EQ(log.begins[0].dac, vga_default_palette);
    EXPECT_EQ(log.begins[1].screen, log.ends[0].screen);
    EXPECT_EQ(log.begins[1].dac, log.ends[0].dac);
    // The pixel scenes and the slide show: default palette, entry 1 white, a
    // clear screen, whatever the sun intro wrote.
    for (std::size_t i = 2; i <= 9; ++i) {
        EXPECT_TRUE(log.begins[i].screen_clear) << log.begins[i].name;
        EXPECT_EQ(log.begins[i].dac, with_white_entry_one(vga_default_palette)) << log.begins[i].name;
    }
    // The fountain: the last slide's palette with entry 1 white.
    EXPECT_TRUE(log.begins[10].screen_clear);
    EXPECT_EQ(log.begins[10].dac, with_white_entry_one(log.ends[9].dac));
    // Each of the nine transitions takes at least 64 waits of 8 ms.
    for (std::size_t i = 2; i < log.gaps.size(); ++i) EXPECT_GE(log.gaps[i], 512'000'000);
}

TEST(RunDemo, EndsEarlyWithTheStatusOfARunStop) {
    testing::TestMachine tm;
    struct Stopper : Backend {
        void on_scene_begin(int index, std::string_view, std::int64_t) override {
            if (index == 4) throw RunStop{1};
        }
        int ended_with = -1;
        void on_run_end(std::int64_t, int status) override { ended_with = status; }
    } stopper;
    tm.machine.backends.push_back(&stopper);
    EXPECT_EQ(run_on_machine(tm.machine, run_demo), 1);
    EXPECT_EQ(stopper.ended_with, 1);
    // Ended before the final mode switch: the display stays in graphics mode.
    EXPECT_EQ(tm.machine.vga.mode, DisplayMode::graphics);
}

// How a run of one scene alone ended, and when.
struct SceneAlone {
    int status = -1;
    std::int64_t end_ns = 0;
};

int scene_alone = 0;  // the scene that run_scene_alone runs, as a program takes no arguments

std::int32_t run_scene_alone() {
    set_graphics_mode();
    return run_demo_from(scene_alone);
}

// Scene `number` from its start to its return, with the free pictures named
// `pictures` in a folder of their own.
SceneAlone run_alone(int number, const std::vector<std::string_view>& pictures) {
    const std::filesystem::path folder = testing::fresh_test_folder();
    for (const std::string_view name : pictures) std::filesystem::copy_file(source_pictures / name, folder / name);
    MachineOptions options = testing::TestMachine::default_options();
    options.picture_folder = folder;
    testing::TestMachine tm(options);
    struct StopAtTheEnd : Backend {
        int number = 0;
        SceneAlone ended;
        void on_scene_end(const SceneReport& report, const VgaState&) override {
            if (report.index == number) throw RunStop{0};
        }
        void on_run_end(std::int64_t time_ns, int status) override { ended = {status, time_ns}; }
    } stop;
    stop.number = number;
    tm.machine.backends.push_back(&stop);
    scene_alone = number;
    run_on_machine(tm.machine, run_scene_alone);
    return stop.ended;
}

// The table names the pictures each scene reads, all of them and in the order
// the scene first reads them, so that a check of them before a run names the
// picture that would stop it: a scene runs to its end with only its own
// pictures, and stops without any one of them, the later the later that one
// comes.
TEST(SceneTable, NamesThePicturesEachSceneReadsInTheOrderItReadsThem) {
    for (int number = 1; number <= scene_count; ++number) {
        const SceneEntry& scene = demo_scenes[static_cast<std::size_t>(number - 1)];
        SCOPED_TRACE(scene.name);
        const std::vector<std::string_view> own(scene.pictures.begin(), scene.pictures.end());
        EXPECT_EQ(run_alone(number, own).status, 0);
        std::int64_t stopped_before = 0;
        for (std::size_t i = 0; i < own.size(); ++i) {
            SCOPED_TRACE(own[i]);
            auto without = own;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            const SceneAlone stopped = run_alone(number, without);
            EXPECT_EQ(stopped.status, 1);
            EXPECT_GT(stopped.end_ns, stopped_before);
            stopped_before = stopped.end_ns;
        }
    }
}

}  // namespace
}  // namespace treize
