// The picture scenes: the title card, the slide show and the sun intro, run on
// the free picture set and on small frames made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "display/display.h"
#include "machine/machine.h"
#include "pictures/pcx.h"
#include "scenes/scenes.h"
#include "scenes/sun_intro.h"
#include "support/test_machine.h"

namespace treize {
namespace {

const std::filesystem::path free_pictures = std::filesystem::path(TREIZE_SOURCE_DIR) / "pictures";

struct Picture {
    std::unique_ptr<Frame> frame = std::make_unique<Frame>();
    Palette palette{};
};

Picture decoded(const std::string& name) {
    Picture p;
    p.frame->fill(0);
    EXPECT_EQ(read_pcx(free_pictures / name, *p.frame, p.palette), PcxStatus::ok) << name;
    return p;
}

// Which of the known pictures the monitor saw at each refresh, and whose palette
// the DAC held then.
struct SeenPicture {
    int picture;  // index into the known pictures, -1 for none of them
    int colours;  // index of the known picture whose palette the DAC held, -1 for none
};

class PictureWatcher : public Backend {
public:
    explicit PictureWatcher(const std::vector<Picture>& known) : known_(known) {}
    void on_refresh(const MonitorSample& sample) override {
        SeenPicture seen{-1, -1};
        for (std::size_t i = 0; i < known_.size(); ++i) {
            if (seen.picture < 0 && sample.vga.screen == *known_[i].frame) seen.picture = static_cast<int>(i);
            if (seen.colours < 0 && sample.vga.dac == known_[i].palette) seen.colours = static_cast<int>(i);
        }
        samples.push_back(seen);
    }
    std::vector<SeenPicture> samples;

private:
    const std::vector<Picture>& known_;
};

// The monitor's refresh period, in milliseconds.
const double refresh_ms = refresh_time_ns(1000) / 1e9;

TEST(TitleCard, PictureInItsOwnColoursForSixSeconds) {
    testing::TestMachine tm;
    std::vector<Picture> known;
    known.push_back(decoded("texte.pcx"));
    PictureWatcher watcher(known);
    tm.machine.backends.push_back(&watcher);
    set_graphics_mode();
    show_title_card();

    EXPECT_EQ(tm.machine.presents, 1);
    EXPECT_TRUE(tm.machine.vga.screen == *known[0].frame);
    EXPECT_EQ(tm.machine.vga.dac, known[0].palette);
    const auto shown = std::count_if(watcher.samples.begin(), watcher.samples.end(),
                                     [](const SeenPicture& s) { return s.picture == 0; });
    EXPECT_GE(shown * refresh_ms, 6000 - refresh_ms);
    for (const SeenPicture& s : watcher.samples) {
        if (s.picture == 0) {
            ASSERT_EQ(s.colours, 0) << "the title showed before its palette was written";
        }
    }
}

TEST(SlideShow, SixSlidesInOrderEachInItsColoursTheLastForNineSeconds) {
    testing::TestMachine tm;
    const char* names[] = {"great.pcx", "brelunde.pcx", "tarvo.pcx", "kib.pcx", "groupes.pcx", "nous.pcx"};
    std::vector<Picture> known;
    for (const char* name : names) known.push_back(decoded(name));
    PictureWatcher watcher(known);
    tm.machine.backends.push_back(&watcher);
    set_graphics_mode();
    EXPECT_EQ(run_slide_show(), 0);

    EXPECT_EQ(tm.machine.presents, 6);
    EXPECT_TRUE(tm.machine.vga.screen == *known[5].frame);
    EXPECT_EQ(tm.machine.vga.dac, known[5].palette);
    std::vector<int> order;
    std::vector<int> held(6, 0);
    for (const SeenPicture& s : watcher.samples) {
        if (s.picture < 0) continue;
        // While the next slide loads, its palette is already written: the slide on
        // the screen shows in those colours for that moment, never in older ones.
        ASSERT_TRUE(s.colours == s.picture || s.colours == s.picture + 1)
            << "slide " << s.picture << " showed in the colours of " << s.colours;
        if (order.empty() || order.back() != s.picture) order.push_back(s.picture);
        ++held[static_cast<std::size_t>(s.picture)];
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int k = 0; k < 6; ++k)
        EXPECT_GE(held[static_cast<std::size_t>(k)] * refresh_ms, (k == 5 ? 9000 : 6000) - refresh_ms) << k;
}

TEST(SlideShow, MissingThirdSlideStopsTheRunOnTheSecond) {
    const auto folder = testing::fresh_test_folder();
    for (const char* name : {"great.pcx", "brelunde.pcx"})
        std::filesystem::copy_file(free_pictures / name, folder / name);
    MachineOptions options = testing::TestMachine::default_options();
    options.picture_folder = folder;
    testing::TestMachine tm(options);
    const Picture second = decoded("brelunde.pcx");
    set_graphics_mode();
    int status = -1;
    try {
        run_slide_show();
    } catch (const RunStop& stop) {
        status = stop.status;
    }
    EXPECT_EQ(tm.log.messages, std::vector<std::string>{std::string(cannot_open_message)});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(tm.machine.vga.screen == *second.frame);
    EXPECT_EQ(tm.machine.vga.dac, second.palette);
    EXPECT_GE(tm.machine.now_ns, 12'000'000'000);
}

TEST(SunIntro, PresentsTwoThousandAndTwoImagesAndEndsOnTheSunPicture) {
    testing::TestMachine tm;
    const Picture background = decoded("intro.pcx");
    const Picture sun = decoded("soleil.pcx");
    set_graphics_mode();
    show_title_card();
    const std::int64_t before = tm.machine.presents;
    EXPECT_EQ(run_sun_intro(), 0);
    EXPECT_EQ(tm.machine.presents - before, 2002);
    EXPECT_TRUE(tm.machine.vga.screen == *sun.frame);
    EXPECT_EQ(tm.machine.vga.dac, background.palette);
}

// A sun picture whose sprite has a pattern, transparent pixels inside it, and a
// colour outside its corner that must never be drawn.
std::unique_ptr<Frame> patterned_sun() {
    auto sun = std::make_unique<Frame>();
    sun->fill(99);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 40; ++j)
            (*sun)[static_cast<std::size_t>(i * 320 + j)] =
                (i + j) % 11 == 0 ? 0 : static_cast<std::uint8_t>(2 + (i * 7 + j * 3) % 50);
    return sun;
}

void paint_sprite(Frame& f, const Frame& sun, SpritePlace at) {
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 40; ++j) {
            const std::uint8_t v = sun[static_cast<std::size_t>(i * 320 + j)];
            if (v != 0) f[static_cast<std::size_t>((at.y + i) * 320 + at.x + j)] = v;
        }
}

TEST(SunIntro, FirstTwoFrames) {
    testing::TestMachine tm;
    auto background = std::make_unique<Frame>();
    background->fill(1);
    const auto sun = patterned_sun();
    auto work = std::make_unique<Frame>();
    auto expected = std::make_unique<Frame>();
    const std::uint8_t key = (*sun)[0];
    ASSERT_EQ(key, 0);

    // All phases 0: the eight suns on one spot, at column 140, row 140.
    SunPhases phases = {0, 0, 0, 0};
    compose_sun_frame(*work, *background, *sun, key, phases);
    *expected = *background;
    paint_sprite(*expected, *sun, {140, 140});
    EXPECT_TRUE(*work == *expected);

    // One step on: pairs at 140/139, 141/138, 142/137, 143/136, all on row 139. The
    // mirrored columns come from the negated phase: 139, where 280 - 140 is 140.
    advance_sun_phases(phases);
    EXPECT_EQ(phases, (SunPhases{0.04f, 0.08f, 0.12f, 0.16f}));
    const SpritePlace places[] = {{140, 139}, {139, 139}, {141, 139}, {138, 139},
                                  {142, 139}, {137, 139}, {143, 139}, {136, 139}};
    for (std::size_t k = 0; k < 4; ++k) {
        const SpritePlace direct = direct_sun_place(phases[k]);
        const SpritePlace mirrored = mirrored_sun_place(phases[k]);
        EXPECT_EQ(direct.x, places[2 * k].x) << k;
        EXPECT_EQ(direct.y, places[2 * k].y) << k;
        EXPECT_EQ(mirrored.x, places[2 * k + 1].x) << k;
        EXPECT_EQ(mirrored.y, places[2 * k + 1].y) << k;
    }
    compose_sun_frame(*work, *background, *sun, key, phases);
    *expected = *background;
    for (const SpritePlace& at : places) paint_sprite(*expected, *sun, at);
    EXPECT_TRUE(*work == *expected);
    EXPECT_EQ(std::count(work->begin(), work->end(), 99), 0) << "the sun picture showed outside its corner";
}

}  // namespace
}  // namespace treize
