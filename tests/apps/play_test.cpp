// treize and treize-tool play as their users meet them: separate processes,
// an X server of the test's own, what shows in the window and how the run ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/scene_timing.h"
#include "display/frame_ops.h"
#include "machine/dac.h"
#include "pictures/pcx.h"
#include "platform/window/window.h"
#include "support/source_tree.h"
#include "support/test_machine.h"

// Xlib's macros (None, Bool, ...) would break GoogleTest's headers: last.
#include "support/window_xvfb.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::Launch;
namespace fs = std::filesystem;

TEST(PlayOptions, BadValuesGiveTheUsageAndStatusTwo) {
    const fs::path folder = testing::fresh_test_folder();
    const std::vector<std::vector<std::string>> cases = {
        {"--speed", "0"},   {"--speed", "-2"},    {"--speed", "fast"},       {"--size", "640"},
        {"--size", "0x480"}, {"--size", "640x480x"}, {"--from", "12"},        {"--from", "run_nothing"},
        {"--pace", "turbo"}, {"--seed", "one"},    {"--pictures", "/nonexistent"}, {"--fps", "60"},
        {"--clip-format", "avi"},
    };
    for (const auto& extra : cases) {
        Launch launch{{TREIZE_TOOL, "play"}, folder, std::nullopt};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        Child child(launch);
        EXPECT_EQ(child.wait(10s), 2) << extra[0] << ' ' << extra[1];
        EXPECT_NE(child.err().find(extra[0]), std::string::npos) << "the message names the option: " << child.err();
    }
}

TEST(NoDisplay, BothProgramsSayWhyInOneLineAndExitOne) {
    const fs::path folder = testing::fresh_test_folder();
    const std::vector<std::vector<std::string>> programs = {
        {TREIZE_DEMO},
        {TREIZE_TOOL, "play", "--pictures", source_pictures.string()},
    };
    for (const auto& args : programs) {
        Child child({args, source_pictures, std::nullopt});
        EXPECT_EQ(child.wait(10s), 1) << args[0];
        const std::string message = child.err();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find("cannot open a window: DISPLAY and WAYLAND_DISPLAY are not set"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("treize-tool record"), std::string::npos) << message;
    }
    // A DISPLAY that reaches nothing is named, escaped: a line end, a
    // terminal's escape and a right-to-left override in it stay on one line.
    for (const auto& args : programs) {
        Child child({args, source_pictures, std::string(":99\n\x1b[2J\xe2\x80\xae")});
        EXPECT_EQ(child.wait(10s), 1) << args[0];
        const std::string message = child.err();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find("cannot reach the X display :99\\n\\x1b[2J\\xe2\\x80\\xae"), std::string::npos)
            << message;
    }
}

// treize reads no options, but answers --help and --version without a display
// (so without starting the demo) and exits 0.
TEST(NoDisplay, TheDemoAnswersHelpAndVersionAndExits) {
    const struct {
        const char* word;
        const char* says;
    } cases[] = {{"--help", "Usage: treize"}, {"-h", "Usage: treize"}, {"--version", "treize "}};
    for (const auto& c : cases) {
        const testing::Ran ran = testing::run({{TREIZE_DEMO, c.word}, source_pictures, std::nullopt});
        EXPECT_TRUE(ran.exited_with(0)) << c.word << ": " << ran.err;
        EXPECT_EQ(ran.out.rfind(c.says, 0), 0u) << c.word << ": " << ran.out;
        EXPECT_EQ(ran.err, "") << c.word;
    }
}

// One X server serves all the tests of this fixture. They find the program by its window title, so
// a test has to see its child ended before the next one looks, or it could pick up the old window.
class PlayOnX : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new testing::XvfbServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // The demo's window, once it is mapped. The limit is generous: a run
    // started at a moment first runs unseen up to it, which takes seconds in
    // the sanitizer build on a busy machine.
    static Window wait_for_window(Display* d, Child& child) {
        // 6000 rounds with a sleep of 10 ms each make a limit of about a minute.
        for (int i = 0; i < 6000; ++i) {
            if (const auto w = testing::find_window(d, "treize")) return *w;
            // This asks whether there is a status at all, not what it is: a child that ended with
            // 0 has ended too. No window can come from it any more, so the rest of the minute is
            // not waited out.
            if (child.wait(0ms)) break;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "no window titled treize";
        // ADD_FAILURE does not stop the test. Callers have to assert that the result is not 0,
        // which is no window's id in X, before they use it.
        return 0;
    }

    static inline testing::XvfbServer* server_ = nullptr;
};

TEST_F(PlayOnX, TreizeShowsTheTitlePictureInItsColoursAcrossAFourThreeArea) {
    const fs::path folder = testing::fresh_test_folder();
    const auto start = std::chrono::steady_clock::now();
    Child child({{TREIZE_DEMO}, source_pictures, server_->display()});
    testing::XConnection x(server_->display());
    const Window w = wait_for_window(x.get(), child);
    ASSERT_NE(w, 0u) << child.err();
    std::this_thread::sleep_until(start + 2s);
    const testing::Capture c = testing::capture_window(x.get(), w);

    testing::TestMachine decoder;
    auto title = take_frame();
    const Palette palette = load_pcx(*title, "texte.pcx");
    const Box box = letterbox({c.width, c.height});
    ASSERT_GT(box.width, 320);
    int wrong = 0;
    for (int vy = 0; vy < screen_height; ++vy)
        for (int vx = 0; vx < screen_width; ++vx) {
            const unsigned index = (*title)[static_cast<std::size_t>(vy * screen_width + vx)];
            const std::uint32_t expected = std::uint32_t{expand_component(palette[3 * index])} << 16 |
                                           std::uint32_t{expand_component(palette[3 * index + 1])} << 8 |
                                           expand_component(palette[3 * index + 2]);
            const int px = box.x + static_cast<int>((vx + 0.5) * box.width / screen_width);
            const int py = box.y + static_cast<int>((vy + 0.5) * box.height / screen_height);
            if (c.at(px, py) != expected && ++wrong <= 5)
                ADD_FAILURE() << "title pixel (" << vx << ", " << vy << ") shows " << std::hex << c.at(px, py)
                              << ", not " << expected;
        }
    EXPECT_EQ(wrong, 0);
    for (int y = 0; y < c.height; y += 5) {
        if (box.x > 0) {
            EXPECT_EQ(c.at(box.x - 1, y), 0u);
        }
        if (box.x + box.width < c.width) {
            EXPECT_EQ(c.at(box.x + box.width, y), 0u);
        }
    }

    testing::send_close(x.get(), w);
    EXPECT_EQ(child.wait(5s), 0) << "closing the window ends the run with status 0";
}

TEST_F(PlayOnX, EscEndsWithZeroAndCtrlCWith130) {
    const fs::path folder = testing::fresh_test_folder();
    for (const bool by_key : {true, false}) {
        Child child({{TREIZE_TOOL, "play", "--pictures", source_pictures.string(), "--size", "640x480"},
                     folder,
                     server_->display()});
        testing::XConnection x(server_->display());
        const Window w = wait_for_window(x.get(), child);
        ASSERT_NE(w, 0u) << child.err();
        std::this_thread::sleep_for(300ms);
        if (by_key)
            testing::send_key(x.get(), w, XK_Escape);
        else
            kill(child.pid(), SIGINT);
        EXPECT_EQ(child.wait(5s), by_key ? 0 : 130) << (by_key ? "Esc" : "SIGINT");
        XSync(x.get(), False);
        EXPECT_FALSE(testing::find_window(x.get(), "treize")) << "the window is gone";
    }
}

// At the lowest speed a refresh waits 1.4 s and the title card ten minutes:
// Esc and every ending signal still end the run at once.
TEST_F(PlayOnX, AtTheLowestSpeedEscAndEachSignalEndTheRunWithinASecond) {
    const fs::path folder = testing::fresh_test_folder();
    for (const int signal : {0, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Child child(
            {{TREIZE_TOOL, "play", "--pictures", source_pictures.string(), "--size", "640x480", "--speed", "0.01"},
             folder,
             server_->display()});
        testing::XConnection x(server_->display());
        const Window w = wait_for_window(x.get(), child);
        ASSERT_NE(w, 0u) << child.err();
        std::this_thread::sleep_for(300ms);
        if (signal == 0)
            testing::send_key(x.get(), w, XK_Escape);
        else
            kill(child.pid(), signal);
        // The run has ended when its window is gone; the process may take longer
        // to exit (a sanitizer's leak check).
        const auto limit = std::chrono::steady_clock::now() + 1s;
        bool gone = false;
        while (!gone && std::chrono::steady_clock::now() < limit) {
            XSync(x.get(), False);
            gone = !testing::find_window(x.get(), "treize");
            if (!gone) std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(gone) << "the window is still there a second later";
        EXPECT_EQ(child.wait(5s), signal == 0 ? 0 : 128 + signal);
    }
}

// The demo's own message stays as it was, on stdout; one line on stderr says
// where it looked and how to watch the free set.
TEST_F(PlayOnX, TreizeWithoutItsPicturesSaysWhereItLookedAndEndsWithStatusOne) {
    const fs::path folder = testing::fresh_test_folder();
    const testing::Ran ran = testing::run({{TREIZE_DEMO}, folder, server_->display(), {"LC_ALL=C"}});
    ASSERT_TRUE(WIFEXITED(ran.raw));
    EXPECT_EQ(ran.status(), 1);
    EXPECT_EQ(ran.out, "Le fichier n'a pas pu \x88tre ouvert !");
    const std::string& message = ran.err;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(message.rfind("treize: no texte.pcx in " + fs::canonical(folder).string() + "; ", 0), 0u) << message;
    EXPECT_NE(message.find("treize-tool play --pictures "), std::string::npos) << message;
}

// A picture that fails during the run, in the demo or in play: the demo's own
// message on stdout as the demo writes it, then the English line on stderr
// with the file, the reason and the real folder of the free set.
// Started with its standard output closed, treize must not let the window's
// X connection take that number (the demo's message, written into it, hung
// the window for ever): the write fails and the last line names the cause.
TEST_F(PlayOnX, TreizeWithoutAStandardOutputNamesWhyItCannotWrite) {
    const fs::path folder = testing::fresh_test_folder();
    Child child({{"/bin/sh", "-c", "exec \"$0\" >&-", TREIZE_DEMO}, folder, server_->display()});
    EXPECT_EQ(child.wait(20s), 1);
    const std::vector<std::string> lines = testing::lines_of(child.err());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "treize: cannot write the standard output: Bad file descriptor") << child.err();
}

TEST_F(PlayOnX, APictureThatFailsDuringTheRunIsNamedInEnglishOnStderr) {
    const fs::path folder = testing::fresh_test_folder();
    const fs::path pictures = folder / "pics";
    fs::create_directory(pictures);
    for (const auto& e : fs::directory_iterator(source_pictures))
        if (e.path().extension() == ".pcx") fs::copy_file(e.path(), pictures / e.path().filename());
    std::ofstream(pictures / "nous.pcx", std::ios::trunc) << "not a picture";
    const fs::path damaged = folder / "damaged";
    fs::create_directory(damaged);
    std::ofstream(damaged / "texte.pcx") << "not a picture";
    struct Case {
        std::vector<std::string> args;
        fs::path folder;
        std::string stdout_text;
        std::string line_starts;
    };
    const std::string eight_bit = "Erreur: le fichier n'est pas une image 8 bits !\n";
    const std::vector<Case> cases = {
        {{TREIZE_TOOL, "play", "--pictures", "pics", "--from", "10", "--speed", "100"}, folder, eight_bit,
         "treize-tool: pics/nous.pcx: 13 bytes, too short"},
        {{TREIZE_DEMO}, damaged, eight_bit, "treize: " + (fs::canonical(damaged) / "texte.pcx").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const testing::Ran ran = testing::run({c.args, c.folder, server_->display()});
        ASSERT_TRUE(WIFEXITED(ran.raw));
        EXPECT_EQ(ran.status(), 1);
        EXPECT_EQ(ran.out, c.stdout_text);
        const std::string& message = ran.err;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(message.rfind(c.line_starts, 0), 0u) << message;
        // The hint names the free set's own folder beside the programs, never
        // the one that failed.
        const fs::path free_set = fs::path(TREIZE_TOOL).parent_path() / "../share/games/treize/pictures";
        EXPECT_NE(
            message.find("; treize-tool play --pictures " + fs::canonical(free_set).string() + " plays the free set\n"),
            std::string::npos)
            << message;
    }
}

TEST_F(PlayOnX, ASizeLargerThanTheScreenIsAUsageError) {
    const fs::path folder = testing::fresh_test_folder();
    Child child({{TREIZE_TOOL, "play", "--pictures", source_pictures.string(), "--size", "4000x3000"},
                 folder,
                 server_->display()});
    EXPECT_EQ(child.wait(10s), 2);
    const std::string message = child.err();
    EXPECT_EQ(message, "treize-tool: --size 4000x3000 is larger than the screen; give 320x240 to 2048x1536\n");
}

// From a folder without pictures, the tool finds the free set and says where.
TEST_F(PlayOnX, PlaysTheLastScenesAtHighSpeedFromAnyFolder) {
    const fs::path folder = testing::fresh_test_folder();
    Child child({{TREIZE_TOOL, "play", "--speed", "60", "--from", "run_slide_show", "--size", "640x480"},
                 folder,
                 server_->display()});
    EXPECT_EQ(child.wait(60s), 0) << child.err();
    const std::string message = child.err();
    EXPECT_EQ(message.rfind("treize-tool: reading pictures from ", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

// play --at starts the run at the moment: paused there at once, the screenshot
// is of a refresh from the moment on, and its name alone (seed or clock, and
// refresh) is enough for shot to make it again byte for byte, text chunks and
// all; an unseeded run names the clock's start it took from the time of day,
// and in the drifting diamond, which seeds its generator from the clock, shot
// --clock draws the same diamond.
TEST_F(PlayOnX, AtStartsTheRunAtTheMomentAndItsScreenshotIsMadeAgainFromItsName) {
    const fs::path folder = testing::fresh_test_folder();
    const auto spans = time_scenes(testing::TestMachine::default_options());
    const struct {
        std::string moment;
        std::int64_t time_ns;
        bool seeded;
    } cases[] = {
        {"fountain+3", spans[scene_count - 1].begin_ns + 3'000'000'000, true},
        {"1:25.5", 85'500'000'000, true},
        {"r1200", refresh_time_ns(1200), false},
        {"drifting_diamond+1", spans[2].begin_ns + 1'000'000'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        const fs::path shots = folder / "shots";
        fs::remove_all(shots);
        fs::create_directories(shots);
        std::vector<std::string> args = {TREIZE_TOOL, "play", "--pictures", source_pictures.string(), "--size",
                                         "640x480",   "--at", c.moment,     "--screenshots",          shots.string()};
        if (c.seeded) args.insert(args.end(), {"--seed", "1"});
        Child child({args, folder, server_->display()});
        testing::XConnection x(server_->display());
        const Window w = wait_for_window(x.get(), child);
        ASSERT_NE(w, 0u) << child.err();
        testing::send_key(x.get(), w, XK_space);
        std::this_thread::sleep_for(300ms);
        testing::send_key(x.get(), w, XK_F12);
        std::this_thread::sleep_for(300ms);
        testing::send_key(x.get(), w, XK_Escape);
        EXPECT_EQ(child.wait(60s), 0) << child.err();

        std::vector<fs::path> taken;
        for (const auto& e : fs::directory_iterator(shots)) taken.push_back(e.path());
        ASSERT_EQ(taken.size(), 1u);
        // treize-NN-SCENE-seedS-rREFRESH.png, or -clockT- for an unseeded run
        const std::string name = taken[0].stem().string();
        const std::string option = c.seeded ? "seed" : "clock";
        const auto clock_at = name.find("-" + option), refresh_at = name.rfind("-r");
        ASSERT_NE(clock_at, std::string::npos) << name;
        ASSERT_NE(refresh_at, std::string::npos) << name;
        const auto value_at = clock_at + 1 + option.size();
        const std::string value = name.substr(value_at, refresh_at - value_at);
        const std::int64_t refresh = std::stoll(name.substr(refresh_at + 2));
        if (c.seeded) {
            EXPECT_EQ(value, "1");
        }
        EXPECT_GE(refresh_time_ns(refresh), c.time_ns - refresh_time_ns(1)) << name;
        EXPECT_LT(refresh_time_ns(refresh), c.time_ns + 10'000'000'000) << name << ": long after the moment";

        Child shot({{TREIZE_TOOL, "shot", "--" + option, value, "--pictures", source_pictures.string(), "--at",
                     std::string("r").append(std::to_string(refresh)), (folder / "shot.png").string(), "-y"},
                    folder,
                    std::nullopt});
        ASSERT_EQ(shot.wait(30s), 0) << shot.err();
        EXPECT_EQ(testing::read_whole_file(taken[0]), testing::read_whole_file(folder / "shot.png")) << name;
    }
}

// S, and S again half a second later, while the run plays: the clip that
// the window has saved beside the screenshots, once it says so, is what
// `record --at rFROM --until rUNTIL` of the same run writes, byte for byte
// (its name gives the seed and both refreshes). A folder that cannot be
// written has the recorder's reason said, and the run plays on to its Esc.
TEST_F(PlayOnX, SSavesTheStretchWatchedAsRecordWritesIt) {
    const fs::path folder = testing::fresh_test_folder();
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "a folder of its own" : "/proc");
        const fs::path clips = writable ? folder / "clips" : fs::path("/proc");
        if (writable) fs::create_directories(clips);
        Child child({{TREIZE_TOOL, "play", "--seed", "1", "--pictures", source_pictures.string(), "--size", "640x480",
                      "--at", "r1200", "--screenshots", clips.string()},
                     folder,
                     server_->display()});
        testing::XConnection x(server_->display());
        const Window w = wait_for_window(x.get(), child);
        ASSERT_NE(w, 0u) << child.err();
        testing::send_key(x.get(), w, XK_s);
        std::this_thread::sleep_for(500ms);
        testing::send_key(x.get(), w, XK_s);
        const std::string done = writable ? "treize-tool: clip " : "treize-tool: no clip: ";
        for (int i = 0; i < 6000 && child.err().find(done) == std::string::npos && !child.wait(0ms); ++i)
            std::this_thread::sleep_for(10ms);
        testing::send_key(x.get(), w, XK_Escape);
        EXPECT_EQ(child.wait(60s), 0) << child.err();
        const std::string said = child.err();
        ASSERT_NE(said.find(done), std::string::npos) << said;
        if (!writable) {
            EXPECT_NE(said.find("No such file or directory\n"), std::string::npos) << said;
            continue;
        }

        std::vector<fs::path> saved;
        for (const auto& e : fs::directory_iterator(clips)) saved.push_back(e.path());
        ASSERT_EQ(saved.size(), 1u);
        // treize-NN-SCENE-seed1-rFROM-rUNTIL.mkv
        const std::string name = saved[0].stem().string();
        const auto until_at = name.rfind("-r"), from_at = name.rfind("-r", until_at - 1);
        ASSERT_NE(from_at, std::string::npos) << name;
        ASSERT_NE(name.find("-seed1-"), std::string::npos) << name;
        // The clip's tags hold the stretch as the recorder was told it: without the name's zeros.
        const std::int64_t from = std::stoll(name.substr(from_at + 2, until_at - from_at - 2)),
                           until = std::stoll(name.substr(until_at + 2));
        EXPECT_EQ(saved[0].extension(), ".mkv");
        EXPECT_GE(from, 1200);
        EXPECT_GT(until, from + 10) << "half a second between the presses";

        const fs::path again = folder / "again.mkv";
        const std::string at = std::string("r").append(std::to_string(from)),
                          up_to = std::string("r").append(std::to_string(until));
        Child record({{TREIZE_TOOL, "record", "--seed", "1", "--pictures", source_pictures.string(), "--at", at,
                       "--until", up_to, again.string(), "-y"},
                      folder,
                      std::nullopt});
        ASSERT_EQ(record.wait(60s), 0) << record.err();
        EXPECT_TRUE(testing::read_whole_file(saved[0]) == testing::read_whole_file(again)) << name;
    }
}

}  // namespace
}  // namespace treize
