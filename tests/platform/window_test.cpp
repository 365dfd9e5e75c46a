#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "demo/demo.h"
#include "machine/dac.h"
#include "machine/moment.h"
#include "platform/clock_text.h"
#include "platform/crc.h"
#include "platform/pacer.h"
#include "platform/png_writer.h"
#include "platform/scene_range.h"
#include "platform/window/background_program.h"
#include "platform/window/crisp_canvas.h"
#include "platform/window/on_screen_display.h"
#include "platform/window/screenshot_folder.h"
#include "platform/window/window_icon.h"
#include "platform/window/window_keys.h"
#include "support/test_machine.h"

// Xlib's macros (None, Bool, ...) would break GoogleTest's headers: last.
#include <SDL.h>
#include <SDL_syswm.h>

#include "support/window_xvfb.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WindowLayout, DefaultSizeIsTheLargestWholeMultipleThatFits) {
    const struct {
        Size usable;
        Size expected;
    } cases[] = {
        {{1920, 1040}, {1280, 960}},  // a 1080p desktop less its panel
        {{2560, 1400}, {1600, 1200}},
        {{1366, 728}, {640, 480}},  // 960 x 720 and a title bar would not fit
        {{1024, 768}, {960, 720}},
        {{300, 200}, {320, 240}},  // never below one multiple
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_window_size(c.usable), c.expected) << c.usable.width << 'x' << c.usable.height;
}

TEST(WindowLayout, LetterboxIsCentredFourThree) {
    const struct {
        Size output;
        Box expected;
    } cases[] = {
        {{1280, 960}, {0, 0, 1280, 960}},
        {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
        {{1000, 1000}, {0, 125, 1000, 750}},   // bars above and below
        {{1000, 500}, {167, 0, 666, 500}},
        {{1, 1}, {0, 0, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(letterbox(c.output), c.expected) << c.output.width << 'x' << c.output.height;
}

TEST(WindowLayout, PrescaleIsTheLargestWholeMultipleWithinTheBox) {
    EXPECT_EQ(prescale_factors({1600, 1200}), (Size{5, 6}));  // exact: no filtering left to do
    EXPECT_EQ(prescale_factors({1280, 960}), (Size{4, 4}));
    EXPECT_EQ(prescale_factors({1440, 1080}), (Size{4, 5}));
    EXPECT_EQ(prescale_factors({200, 150}), (Size{1, 1}));
}

constexpr std::int64_t s_ns = 1'000'000'000;

TEST(WindowKeys, EachKeyAsksForItsAction) {
    const struct {
        PressedKey press;
        KeyCommand expected;
    } cases[] = {
        {{SDLK_SPACE, SDL_SCANCODE_SPACE}, {KeyAction::pause}},
        {{SDLK_k, SDL_SCANCODE_K}, {KeyAction::pause}},
        {{SDLK_q, SDL_SCANCODE_Q}, {KeyAction::quit}},
        {{SDLK_f, SDL_SCANCODE_F}, {KeyAction::full_screen}},
        {{SDLK_END, SDL_SCANCODE_END}, {KeyAction::go_to_end}},
        {{SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET}, {KeyAction::speed_down}},
        {{SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET}, {KeyAction::speed_up}},
        // < and > where a key types them (the key left of Z on German and French
        // layouts), and as the shifted comma and full stop of US and UK ones.
        {{SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH}, {KeyAction::speed_down}},
        {{SDLK_GREATER, SDL_SCANCODE_NONUSBACKSLASH, KMOD_LSHIFT}, {KeyAction::speed_up}},
        {{SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LSHIFT}, {KeyAction::speed_down}},
        {{SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_RSHIFT}, {KeyAction::speed_up}},
        {{SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_RSHIFT, true}, {}},  // a speed key acts once a press
        {{SDLK_o, SDL_SCANCODE_O}, {KeyAction::keep_display}},
        {{SDLK_a, SDL_SCANCODE_A}, {KeyAction::loop_marks}},
        {{SDLK_a, SDL_SCANCODE_Q}, {KeyAction::loop_marks}},  // A where AZERTY has it
        {{SDLK_r, SDL_SCANCODE_R}, {KeyAction::loop_scene}},
        {{SDLK_s, SDL_SCANCODE_S}, {KeyAction::save_clip}},
        {{SDLK_s, SDL_SCANCODE_S, KMOD_NONE, true}, {}},  // held, S saves no second clip
        {{SDLK_PERIOD, SDL_SCANCODE_PERIOD}, {KeyAction::step}},
        {{SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD}, {KeyAction::step}},
        {{SDLK_COMMA, SDL_SCANCODE_COMMA}, {KeyAction::step_back}},
        {{SDLK_LEFT, SDL_SCANCODE_LEFT}, {KeyAction::seek_by, -5 * s_ns}},
        {{SDLK_RIGHT, SDL_SCANCODE_RIGHT}, {KeyAction::seek_by, 5 * s_ns}},
        {{SDLK_j, SDL_SCANCODE_J}, {KeyAction::seek_by, -10 * s_ns}},
        {{SDLK_l, SDL_SCANCODE_L}, {KeyAction::seek_by, 10 * s_ns}},
        {{SDLK_HOME, SDL_SCANCODE_HOME}, {KeyAction::go_to_start}},
        {{SDLK_p, SDL_SCANCODE_P}, {KeyAction::previous_scene}},
        {{SDLK_n, SDL_SCANCODE_N}, {KeyAction::next_scene}},
        {{SDLK_1, SDL_SCANCODE_1}, {KeyAction::go_to_scene, 1}},
        {{SDLK_9, SDL_SCANCODE_9}, {KeyAction::go_to_scene, 9}},
        {{SDLK_0, SDL_SCANCODE_0}, {KeyAction::go_to_scene, 10}},
        // The top row of a French keyboard types & and a without Shift: still scenes 1 and 10.
        {{SDLK_AMPERSAND, SDL_SCANCODE_1}, {KeyAction::go_to_scene, 1}},
        {{SDLK_a, SDL_SCANCODE_0}, {KeyAction::go_to_scene, 10}},
        // Letters go by what the key types: L typed where QWERTY has another letter.
        {{SDLK_l, SDL_SCANCODE_SEMICOLON}, {KeyAction::seek_by, 10 * s_ns}},
        {{SDLK_KP_1, SDL_SCANCODE_KP_1}, {}},  // the keypad's digits move nothing
        {{SDLK_F12, SDL_SCANCODE_F12}, {KeyAction::screenshot}},
        {{SDLK_F11, SDL_SCANCODE_F11}, {KeyAction::full_screen}},
        {{SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT}, {KeyAction::full_screen}},
        {{SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT}, {KeyAction::full_screen}},
        {{SDLK_RETURN, SDL_SCANCODE_RETURN}, {}},  // Enter alone does nothing
        {{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}, {KeyAction::quit}},
        {{SDLK_x, SDL_SCANCODE_X}, {}},
        // Held down, the steps and the seeks by seconds repeat; the rest act once a press.
        {{SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_NONE, true}, {KeyAction::step}},
        {{SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_NONE, true}, {KeyAction::step_back}},
        {{SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, true}, {KeyAction::seek_by, 5 * s_ns}},
        {{SDLK_j, SDL_SCANCODE_J, KMOD_NONE, true}, {KeyAction::seek_by, -10 * s_ns}},
        {{SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, true}, {}},
        {{SDLK_n, SDL_SCANCODE_N, KMOD_NONE, true}, {}},
        {{SDLK_3, SDL_SCANCODE_3, KMOD_NONE, true}, {}},
        {{SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, true}, {}},
        {{SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true}, {}},
    };
    for (const auto& c : cases) {
        const KeyCommand got = key_command(c.press);
        EXPECT_EQ(got, c.expected) << SDL_GetKeyName(c.press.key) << (c.press.repeat ? ", held" : "") << ": action "
                                   << static_cast<int>(got.action) << ", amount " << got.amount;
    }
}

TEST(WindowKeys, SeeksGoWhereTheKeySays) {
    const RunPosition in_fountain{9000, refresh_time_ns(9000), 11};
    const RunPosition early{140, refresh_time_ns(140), 1};  // two seconds in
    const RunPosition first{0, 0, 0};
    const struct {
        const char* what;
        KeyCommand command;
        RunPosition at;
        std::optional<SeekTarget> expected;
    } cases[] = {
        {"five seconds on",
         {KeyAction::seek_by, 5 * s_ns},
         in_fountain,
         SeekTarget{0, refresh_time_ns(9000) + 5 * s_ns}},
        {"ten seconds back",
         {KeyAction::seek_by, -10 * s_ns},
         in_fountain,
         SeekTarget{0, refresh_time_ns(9000) - 10 * s_ns}},
        {"back past the start stops there", {KeyAction::seek_by, -5 * s_ns}, early, SeekTarget{0, 0}},
        {"the start is the first scene's", {KeyAction::go_to_start}, in_fountain, SeekTarget{1, 0}},
        {"the end is past the last scene", {KeyAction::go_to_end}, early, SeekTarget{12, 0}},
        {"the previous scene", {KeyAction::previous_scene}, in_fountain, SeekTarget{10, 0}},
        {"in scene 1, its start", {KeyAction::previous_scene}, early, SeekTarget{1, 0}},
        {"before any scene, the first scene's start", {KeyAction::previous_scene}, first, SeekTarget{1, 0}},
        {"the next scene", {KeyAction::next_scene}, early, SeekTarget{2, 0}},
        {"before any scene, the first", {KeyAction::next_scene}, first, SeekTarget{1, 0}},
        {"after the last, the end", {KeyAction::next_scene}, in_fountain, SeekTarget{12, 0}},
        {"a scene by its digit", {KeyAction::go_to_scene, 10}, early, SeekTarget{10, 0}},
        {"a step back goes by refreshes, the player's", {KeyAction::step_back}, in_fountain, std::nullopt},
        {"a step on is no seek", {KeyAction::step}, in_fountain, std::nullopt},
        {"nor is a pause", {KeyAction::pause}, in_fountain, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<SeekTarget> got = seek_for(c.command, c.at);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->scene, c.expected->scene) << c.what;
        EXPECT_EQ(got->offset_ns, c.expected->offset_ns) << c.what;
    }
}

TEST(WindowKeys, TheLastRefreshIsTheLastBeforeTheEnd) {
    const struct {
        std::int64_t end_ns, expected;
    } cases[] = {
        {refresh_time_ns(9000), 8999},      // on the end's very time: the one before, surely sampled
        {refresh_time_ns(9000) + 1, 9000},  // one nanosecond later it has
        {refresh_time_ns(1) - 1, 0},
        {0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(last_refresh_before(c.end_ns), c.expected) << c.end_ns;
}

TEST(WindowStatus, SaysTheSceneTheMillisecondTheRefreshAndWhatApplies) {
    const struct {
        RunPosition at;
        const char* scene_name;
        bool paused;
        double speed;
        std::vector<std::string> expected;
    } cases[] = {
        {{8626, refresh_time_ns(8626), 11},
         "run_fountain",
         false,
         1,
         {"run_fountain 11/11", "2:03.076 refresh 8626"}},  // 123.0768... s, cut
        {{8626, refresh_time_ns(8626), 11},
         "run_fountain",
         true,
         0.25,
         {"run_fountain 11/11", "2:03.076 refresh 8626 paused 0.25*"}},
        {{0, 0, 0}, "", false, 2, {"before the first scene", "0:00.000 refresh 0 2*"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_status(c.at, c.scene_name, c.paused, c.speed), c.expected) << c.expected[1];
}

TEST(WindowTitle, NamesTheSceneTheRefreshAndTheClock) {
    const struct {
        int scene;
        const char* name;
        std::int64_t refresh;
        std::optional<RunClock> clock;
        bool paused;
        const char* expected;
    } cases[] = {
        // A refresh's start (1:59.1245...) is rounded up to the millisecond,
        // which still lies in the refresh, so the time shown maps back to it.
        {11, "run_fountain", 8349, RunClock{"seed", 1}, false,
         "treize - run_fountain 1:59.125 \u00b7 r8349 (11/11), seed 1"},
        {11, "run_fountain", 8349, RunClock{"seed", -7}, true,
         "treize - run_fountain 1:59.125 \u00b7 r8349 (11/11), seed -7, paused"},
        {3, "run_drifting_diamond", 4205, RunClock{"clock", 1767225600}, false,
         "treize - run_drifting_diamond 0:59.998 \u00b7 r4205 (3/11), clock 1767225600"},
        {10, "run_slide_show", 42052, std::nullopt, true,
         "treize - run_slide_show 10:00.004 \u00b7 r42052 (10/11), paused"},
        {0, "", 0, RunClock{"seed", 1}, false, "treize - 0:00.000 \u00b7 r0, seed 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_title(c.scene, c.name, c.refresh, c.clock, c.paused), c.expected) << c.refresh;
    // The help tells the title's parts as the window writes them.
    for (const char* part : {"run_fountain 1:59.125", "r8349", "seed 1"})
        EXPECT_NE(std::string(window_keys_help).find(part), std::string::npos) << part << " in " << window_keys_help;
}

// What F12 and S save is named by the scene it starts in, the run's clock and
// its refreshes: names that sort by time and that `shot` and `record` take.
TEST(SavedNames, HoldTheSceneTheClockAndTheRefreshes) {
    EXPECT_EQ(screenshot_name(4, "run_diamond_stamps", RunClock{"seed", 1}, 1234),
              "treize-04-run_diamond_stamps-seed1-r001234.png");
    EXPECT_EQ(screenshot_name(0, "", RunClock{"clock", 1767225600}, 0), "treize-00-none-clock1767225600-r000000.png");
    EXPECT_EQ(screenshot_name(11, "run_fountain", std::nullopt, 1234567), "treize-11-run_fountain-r1234567.png");
    EXPECT_EQ(clip_name(3, "run_drifting_diamond", RunClock{"seed", -7}, 1519, 1600, "mkv"),
              "treize-03-run_drifting_diamond-seed-7-r001519-r001600.mkv");
    EXPECT_EQ(clip_name(11, "run_fountain", RunClock{"clock", 1767225600}, 8000, std::nullopt, "gif"),
              "treize-11-run_fountain-clock1767225600-r008000-end.gif");
}

// A line longer than the display breaks after a dash or a space that fits,
// so a file's name is cut between its parts; a word longer than a line is cut
// where it must be.
TEST(OnScreenDisplay, LongLinesBreakWhereTheyRead) {
    const std::string name = "saved treize-03-run_drifting_diamond-seed1-r001519-r001600.mkv";
    const struct {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"loop off", {"loop off"}},
        {std::string(52, 'x'), {std::string(52, 'x')}},
        {name, {"saved treize-03-run_drifting_diamond-seed1-r001519-", "r001600.mkv"}},
        {"no clip: " + std::string(50, 'y') + " folder", {"no clip:", std::string(50, 'y'), "folder"}},
        {std::string(60, 'z'), {std::string(52, 'z'), std::string(8, 'z')}},
        // A middle dot is two bytes and one character.
        {"loop from 1:03.879 \u00b7 r4477; " + std::string(19, 'w'),
         {"loop from 1:03.879 \u00b7 r4477; " + std::string(19, 'w')}},
        {std::string(51, 'd') + "\u00b7\u00b7", {std::string(51, 'd') + "\u00b7", "\u00b7"}},
    };
    const auto characters = [](const std::string& line) {
        return std::count_if(line.begin(), line.end(), [](char b) { return (b & 0xC0) != 0x80; });
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = fit_on_screen_display(c.text);
        EXPECT_EQ(lines, c.expected) << c.text;
        for (const std::string& line : lines) EXPECT_LE(characters(line), on_screen_display_columns);
    }
}

// Every character the window's messages use has a glyph of its own, and a
// character of several bytes takes one cell: "1:03.879 · r4477" and "it's;"
// draw no '?', and the box around "x·" is as wide as around "x.".
TEST(OnScreenDisplay, DrawsEachCharacterOfTheMessagesInOneCell) {
    const auto drawn = [](const std::string& text) {
        VgaState vga;
        vga.screen.fill(7);
        vga.dac[3 * 15] = vga.dac[3 * 15 + 1] = vga.dac[3 * 15 + 2] = 63;  // the brightest entry
        draw_on_screen_display(vga, {text});
        return vga;
    };
    const auto box_width = [](const VgaState& vga) {
        int left = screen_width, right = -1;
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x)
                if (vga.screen[static_cast<std::size_t>(y) * screen_width + x] != 7)
                    left = std::min(left, x), right = std::max(right, x);
        return right - left + 1;
    };
    EXPECT_EQ(box_width(drawn("x\u00b7")), box_width(drawn("x.")));
    const VgaState question = drawn("?");
    for (const std::string character : {"\u00b7", ";", "'", "!", "%", "=", "\u00d7", "\u2026"})
        EXPECT_NE(drawn(character).screen, question.screen) << character;
    // Bytes that begin no character are each a cell, shown as '?'.
    EXPECT_EQ(drawn("\xb7").screen, question.screen);
    EXPECT_EQ(box_width(drawn("\xc2x")), box_width(drawn("??")));
}

// The programs the window runs beside itself: what they said last and how
// they ended, heard without waiting; at the lowest priority and in a group
// of their own while they run; waited for, never left a zombie.
TEST(BackgroundProgram, SaysHowItEndedAndWhatItSaidLast) {
    const struct {
        const char* script;
        int status;
        const char* last_line;
    } cases[] = {
        {"exit 0", 0, ""},
        {"echo one >&2; echo 'treize-tool: cannot write x' >&2; echo >&2; exit 1", 1,
         "treize-tool: cannot write x"},
        {"echo out; printf 'no newline' >&2; exit 3", 3, "no newline"},
        {"kill -TERM $$", 128 + SIGTERM, ""},
    };
    for (const auto& c : cases) {
        BackgroundProgram program({"/bin/sh", "-c", c.script});
        std::optional<ProgramEnding> ending;
        for (int i = 0; i < 2000 && !ending; ++i) {
            ending = program.poll();
            if (!ending) std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(ending) << c.script;
        EXPECT_EQ(ending->status, c.status) << c.script;
        EXPECT_EQ(ending->last_line, c.last_line) << c.script;
    }
}

TEST(BackgroundProgram, RunsAtTheLowestPriorityInAGroupOfItsOwnAndIsWaitedFor) {
    pid_t pid = 0;
    // A file the window has open, even one a child could inherit, is not the program's. (The
    // program's own loader may hold a library open for a moment: the test looks for the window's
    // file by its name, not at the count.)
    char window_file[] = "/tmp/treize-window-file-XXXXXX";
    const int open_here = ::mkstemp(window_file);
    ASSERT_GE(open_here, 0);
    {
        BackgroundProgram program({"/bin/sleep", "0.5"});
        pid = program.pid();
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), 19);
        EXPECT_EQ(getpgid(pid), pid) << "a Ctrl+C for the window would reach it";
        std::set<std::string> open_there;
        std::set<std::filesystem::path> files_there;
        for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
            open_there.insert(e.path().filename().string());
            std::error_code gone;
            files_there.insert(std::filesystem::read_symlink(e.path(), gone));
        }
        for (const char* standard : {"0", "1", "2"}) EXPECT_TRUE(open_there.contains(standard)) << standard;
        EXPECT_FALSE(files_there.contains(window_file)) << "the window's file is open in the program";
        EXPECT_FALSE(program.poll()) << "it still sleeps";
    }
    ::close(open_here);
    ::unlink(window_file);
    // Gone and reaped when the object is: no zombie holds its pid.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_THROW(BackgroundProgram({"/nonexistent/treize-tool", "record"}), std::system_error);

}

std::uint32_t shown_colour(const VgaState& vga, int x, int y);

// F12 without --screenshots writes into the user's pictures folder, never into
// the folder the program runs in (a source tree, say).
TEST(ScreenshotFolder, TheUsersPicturesFolderInATreizeFolderOfItsOwn) {
    const auto home = testing::fresh_test_folder();
    const auto config = home / "elsewhere";
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directories(config);
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                        << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/shots\"\n";
    // What xdg-user-dirs writes for a folder the user does not want: the home folder itself.
    const auto unused = home / "unused";
    std::filesystem::create_directories(unused);
    std::ofstream(unused / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/\"\n";
    const std::string h = home.string();
    struct Case {
        std::map<std::string, std::string> environment;
        std::filesystem::path folder;
    };
    const std::vector<Case> cases = {
        {{{"HOME", h}, {"XDG_PICTURES_DIR", "/data/pics"}}, "/data/pics/treize"},
        {{{"HOME", h}}, home / "Bilder" / "treize"},
        {{{"HOME", h}, {"XDG_CONFIG_HOME", config.string()}}, "/srv/shots/treize"},
        {{{"HOME", h}, {"XDG_PICTURES_DIR", "relative"}}, home / "Bilder" / "treize"},
        {{{"HOME", h}, {"XDG_CONFIG_HOME", unused.string()}}, home / "Pictures" / "treize"},
        {{{"HOME", "/nonexistent-home"}}, "/nonexistent-home/Pictures/treize"},
        {{}, "."},
    };
    for (const Case& c : cases) {
        const auto folder = default_screenshot_folder([&](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        });
        EXPECT_EQ(folder, c.folder);
    }
    // Lines that set nothing, and the last line that does.
    EXPECT_EQ(pictures_dir_in_user_dirs("# XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=/b\n", "/home/u"), std::nullopt);
    EXPECT_EQ(pictures_dir_in_user_dirs("XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/c\"\n", "/home/u"),
              std::filesystem::path("/c"));
}

TEST(CrispScaling, WholeMultiplesNeedNoFiltering) {
    const std::vector<Tap> taps = crisp_taps(320, 5, 1600);
    for (int i = 0; i < 1600; ++i) {
        EXPECT_EQ(taps[static_cast<std::size_t>(i)].a, i / 5);
        EXPECT_EQ(taps[static_cast<std::size_t>(i)].weight, 0u);
    }
}

// 200 rows to 960: magnified 4 times, then 1.2 times by the filter. Blending
// happens only across the edge between two screen rows and spans less than
// one magnified row, so each edge blends one or two output rows and every
// other row shows one screen row.
TEST(CrispScaling, FilteringOnlyBlendsAcrossPixelEdges) {
    const std::vector<Tap> taps = crisp_taps(200, 4, 960);
    int blended = 0;
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const Tap& t = taps[i];
        const int under_centre = static_cast<int>((i + 0.5) * 200 / 960);
        if (t.weight == 0) {
            ASSERT_EQ(t.a, t.b);
            ASSERT_EQ(t.a, under_centre) << "row " << i;
        } else {
            ASSERT_EQ(t.b, t.a + 1);
            ASSERT_LT(t.weight, 256u);
            ASSERT_TRUE(under_centre == t.a || under_centre == t.b) << "row " << i;
            ++blended;
        }
        if (i > 0) {
            ASSERT_LE(taps[i - 1].a, t.a);
        }
    }
    EXPECT_GE(blended, 199);
    EXPECT_LE(blended, 2 * 199);
}

TEST(CrispScaling, CanvasRedrawsOnlyWhatChanges) {
    const int width = 1280, height = 960;
    VgaState vga;
    vga.mode = DisplayMode::graphics;
    for (int k = 0; k < screen_bytes; ++k) vga.screen[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k * 31 + k / 320);
    for (int i = 0; i < palette_bytes; ++i) vga.dac[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 11) & 63);
    auto fresh = [&] {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
        CrispCanvas(width, height, 4, 4).update(vga, out.data(), width);
        return out;
    };
    const Box whole{0, 0, width, height};
    CrispCanvas canvas(width, height, 4, 4);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(width) * height, 0xdeadbeef);
    EXPECT_EQ(canvas.update(vga, shown.data(), width), std::vector<Box>{whole});
    EXPECT_EQ(shown, fresh());

    // Where an output row lies across the edge of two screen rows, each
    // channel is the weighted mean of theirs; elsewhere a pixel's own colour.
    const std::vector<Tap> rows = crisp_taps(200, 4, height), columns = crisp_taps(320, 4, width);
    for (int y = 0; y < height; ++y) {
        const Tap& r = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; x += 7) {
            const Tap& c = columns[static_cast<std::size_t>(x)];
            ASSERT_EQ(c.weight, 0u);  // 1280 is four times 320: no blending across
            const std::uint32_t upper = shown_colour(vga, c.a, r.a), lower = shown_colour(vga, c.a, r.b);
            std::uint32_t expected = 0xff000000U;
            for (int shift = 0; shift < 24; shift += 8) {
                const unsigned u = (upper >> shift) & 255U, l = (lower >> shift) & 255U;
                expected |= ((u * (256 - r.weight) + l * r.weight) >> 8) << shift;
            }
            ASSERT_EQ(shown[static_cast<std::size_t>(y) * width + x], expected) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(canvas.update(vga, shown.data(), width).empty()) << "nothing changed, nothing drawn";

    // Two pixels far apart: two small areas, each holding its pixel's place.
    vga.screen[50 * 320 + 100] ^= 0xff;
    vga.screen[190 * 320 + 5] ^= 0xff;
    const std::vector<Box> areas = canvas.update(vga, shown.data(), width);
    ASSERT_EQ(areas.size(), 2u);
    for (const Box& a : areas) EXPECT_LE(a.width * a.height, 2 * 16 * 4 * 8 * 5);
    auto holds = [&](int x, int y) {
        return std::any_of(areas.begin(), areas.end(), [&](const Box& a) {
            return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
        });
    };
    EXPECT_TRUE(holds(100 * 4 + 2, 50 * 960 / 200 + 2));
    EXPECT_TRUE(holds(5 * 4 + 2, 190 * 960 / 200 + 2));
    EXPECT_EQ(shown, fresh());

    vga.dac[3 * 7] ^= 1;  // a palette write recolours the whole picture
    EXPECT_EQ(canvas.update(vga, shown.data(), width), std::vector<Box>{whole});
    EXPECT_EQ(shown, fresh());
}

// A width that is no whole multiple of 320 blends across as well: each
// channel of every output is the weighted mean, down, of two weighted means
// across, also after a redraw of part of the picture. The odd widths leave
// outputs past the last group of four.
TEST(CrispScaling, CanvasBlendsAcrossAndDownChannelByChannel) {
    const struct {
        int width, height, x_factor, y_factor;
    } sizes[] = {{1440, 1080, 4, 5}, {1003, 750, 3, 3}, {1920, 1440, 6, 7}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        VgaState vga;
        vga.mode = DisplayMode::graphics;
        for (int k = 0; k < screen_bytes; ++k) vga.screen[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k * 13 + k / 320 * 7);
        for (int i = 0; i < palette_bytes; ++i) vga.dac[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 29) & 63);
        const std::vector<Tap> rows = crisp_taps(200, size.y_factor, size.height);
        const std::vector<Tap> columns = crisp_taps(320, size.x_factor, size.width);
        const auto across = [&](int x, int screen_y, int shift) {
            const Tap& c = columns[static_cast<std::size_t>(x)];
            const unsigned p = (shown_colour(vga, c.a, screen_y) >> shift) & 255U;
            const unsigned q = (shown_colour(vga, c.b, screen_y) >> shift) & 255U;
            return (p * (256 - c.weight) + q * c.weight) >> 8;
        };
        const auto expect_reference = [&](const std::vector<std::uint32_t>& shown) {
            for (int y = 0; y < size.height; ++y) {
                const Tap& r = rows[static_cast<std::size_t>(y)];
                for (int x = 0; x < size.width; ++x) {
                    std::uint32_t expected = 0xff000000U;
                    for (int shift = 0; shift < 24; shift += 8)
                        expected |= ((across(x, r.a, shift) * (256 - r.weight) + across(x, r.b, shift) * r.weight) >> 8)
                                    << shift;
                    ASSERT_EQ(shown[static_cast<std::size_t>(y) * size.width + x], expected) << "(" << x << ", " << y << ")";
                }
            }
        };
        CrispCanvas canvas(size.width, size.height, size.x_factor, size.y_factor);
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(size.width) * size.height, 0xdeadbeef);
        canvas.update(vga, shown.data(), size.width);
        expect_reference(shown);
        vga.screen[77 * 320 + 161] ^= 0x5a;
        vga.screen[199 * 320 + 319] ^= 0xa5;
        EXPECT_EQ(canvas.update(vga, shown.data(), size.width).size(), 2u);
        expect_reference(shown);
    }
}

TEST(WindowPacing, DeadlinesAreAbsoluteSoWaitsAddUp) {
    const auto mark = Clock::time_point{} + 1h;
    Pacer real_time(1.0);
    real_time.start(500'000'000, mark);
    // 64 waits of 8 ms after the mark end exactly 512 ms later, however they are split.
    EXPECT_EQ(real_time.due(500'000'000 + 64 * 8'000'000), mark + 512ms);
    EXPECT_EQ(real_time.due(500'000'000 + 6'000'000'000), mark + 6s);

    Pacer fast(20.0);
    fast.start(0, mark);
    EXPECT_EQ(fast.due(6'000'000'000), mark + 300ms);
    EXPECT_EQ(fast.due(20'000'000'000), mark + 1s);
}

// A deadline stays finite and in order whatever the speed: at 1e-12 the wall
// time of one refresh is beyond what a 64-bit count of nanoseconds holds.
TEST(WindowPacing, ATinySpeedGivesAFarDeadlineNeverAnOverflow) {
    const auto mark = Clock::time_point{} + 1h;
    for (const double speed : {1e-9, 1e-12, 1e-300, 0.0}) {
        Pacer slow(speed);
        slow.start(0, mark);
        const auto first = slow.due(refresh_time_ns(1));
        EXPECT_GT(first, mark + 24h * 100) << speed;
        EXPECT_GE(slow.due(refresh_time_ns(2)), first) << speed;
    }
    Pacer fast(1e300);
    fast.start(0, mark);
    EXPECT_EQ(fast.due(refresh_time_ns(1000)), mark);
}

// A 60 Hz host whose presents block until its next refresh, fed the monitor's
// 70.086 Hz samples: every host refresh shows the newest sample due by then,
// and presenting never makes a sample late.
TEST(WindowPacing, SixtyHertzHostShowsTheNewestSampleAtEveryRefresh) {
    const auto host_period = std::chrono::duration_cast<Clock::duration>(1s) / 60;
    const auto start = Clock::time_point{} + 1h;
    Pacer pacer(1.0);
    pacer.start(0, start);
    PresentPlan plan(host_period);
    // The host's refreshes lie at start + 3 ms + k periods.
    const auto first_refresh = start + 3ms;
    auto refresh_after = [&](Clock::time_point t) {
        const auto k = (t - first_refresh + host_period - Clock::duration(1)) / host_period;
        return first_refresh + std::max<Clock::rep>(0, k) * host_period;
    };
    Clock::time_point now = start;
    std::vector<std::pair<Clock::time_point, std::int64_t>> shown;  // refresh time, sample
    for (std::int64_t k = 0; k < 700; ++k) {
        const auto due = pacer.due(refresh_time_ns(k));
        const auto next_due = pacer.due(refresh_time_ns(k + 1));
        ASSERT_LE(now, due) << "sample " << k << " is late";
        now = due;
        if (plan.should_present(now, next_due)) {
            now = refresh_after(now);
            shown.emplace_back(now, k);
            plan.presented(now);
        }
    }
    ASSERT_GT(shown.size(), 580u);
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        const auto [refresh, sample] = shown[i];
        EXPECT_EQ(refresh_after(shown[i].first + 1ns), shown[i + 1].first) << "a host refresh was missed";
        EXPECT_LE(pacer.due(refresh_time_ns(sample)), refresh);
        EXPECT_GT(pacer.due(refresh_time_ns(sample + 1)), refresh) << "a newer sample was due";
    }
}

TEST(WindowPacing, UnknownHostRefreshPresentsEverySample) {
    PresentPlan plan(Clock::duration::zero());
    const auto t = Clock::time_point{} + 1h;
    plan.presented(t);
    EXPECT_TRUE(plan.should_present(t + 1ms, t + 2ms));
}

// The X window that SDL made for `w`.
Window x_window(WindowBackend& w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(w.window(), &info));
    return info.info.x11.window;
}

// The window under a real X server of the test's own.
class WindowOnX : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new testing::XvfbServer();
        setenv("DISPLAY", server_->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // Hands the window samples until it has shown one more picture.
    static void show(WindowBackend& w, const VgaState& vga) {
        const std::int64_t before = w.presents();
        for (int i = 0; i < 100 && w.presents() == before; ++i) {
            w.on_refresh(MonitorSample{vga, refresh_, refresh_time_ns(refresh_), true});
            ++refresh_;
        }
        ASSERT_GT(w.presents(), before);
    }

    // F11 four times on the X server at `display`: each time the whole picture
    // at 4:3 in the size the window now has, full screen or back to 640 x 480.
    static void toggle_full_screen_four_times(const std::string& display);

    // The window most tests open: `options` at 640 x 480.
    static WindowOptions small_window(WindowOptions options = {}) {
        options.width = 640;
        options.height = 480;
        return options;
    }

    static inline testing::XvfbServer* server_ = nullptr;
    static inline std::int64_t refresh_ = 0;
    friend struct WindowOnXDisplay;
};

struct WindowOnXDisplay {
    static std::string name() { return WindowOnX::server_->display(); }
};

// A screen where neighbouring pixels differ and a DAC that uses all six bits.
VgaState test_pattern() {
    VgaState vga;
    vga.mode = DisplayMode::graphics;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            vga.screen[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::uint8_t>(x * 7 + y * 13);
    for (int i = 0; i < 256; ++i) {
        vga.dac[3 * i] = static_cast<std::uint8_t>(i & 63);
        vga.dac[3 * i + 1] = static_cast<std::uint8_t>((i * 5) & 63);
        vga.dac[3 * i + 2] = static_cast<std::uint8_t>(63 - (i >> 2));
    }
    vga.generation = 1;
    return vga;
}

std::uint32_t shown_colour(const VgaState& vga, int x, int y) {
    const unsigned index = vga.screen[static_cast<std::size_t>(y * screen_width + x)];
    return std::uint32_t{expand_component(vga.dac[3 * index])} << 16 |
           std::uint32_t{expand_component(vga.dac[3 * index + 1])} << 8 | expand_component(vga.dac[3 * index + 2]);
}

// How many pixels of the capture are not the colour that `vga` gives the VGA
// pixel they show in `box` (the first five are reported). Every `every`th VGA
// pixel across and down from row `from_row` is looked at, in the middle of where it shows, which
// filtering leaves alone; with `every` 0, every pixel of `box` is, as a whole
// multiple of 320 x 200 shows them, unfiltered.
int wrong_pixels(const testing::Capture& c, const Box& box, const VgaState& vga, int every, int from_row = 0) {
    int wrong = 0;
    const auto look = [&](int px, int py, int vx, int vy) {
        if (c.at(px, py) != shown_colour(vga, vx, vy) && ++wrong <= 5)
            ADD_FAILURE() << "pixel (" << px << ", " << py << ") of VGA pixel (" << vx << ", " << vy << ") is "
                          << std::hex << c.at(px, py) << ", not " << shown_colour(vga, vx, vy);
    };
    if (every == 0) {
        for (int py = box.y; py < box.y + box.height; ++py)
            for (int px = box.x; px < box.x + box.width; ++px)
                look(px, py, (px - box.x) * screen_width / box.width, (py - box.y) * screen_height / box.height);
        return wrong;
    }
    for (int vy = from_row; vy < screen_height; vy += every)
        for (int vx = 0; vx < screen_width; vx += every)
            look(box.x + static_cast<int>((vx + 0.5) * box.width / screen_width),
                 box.y + static_cast<int>((vy + 0.5) * box.height / screen_height), vx, vy);
    return wrong;
}

// The desktop matches the window to its entry (StartupWMClass=treize) by its
// class, whichever program opened it, and shows the icon the window gives.
TEST_F(WindowOnX, TheDesktopKnowsTheWindowAsTreizeWithItsIcon) {
    WindowBackend w(small_window());
    testing::XConnection x(server_->display());
    const Window window = x_window(w);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x.get(), window, &hint));
    const std::string name = hint.res_name ? hint.res_name : "", type = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(name, "treize");
    EXPECT_EQ(type, "treize");

    Atom type_got = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x.get(), window, XInternAtom(x.get(), "_NET_WM_ICON", False), 0, 1 << 20, False,
                                 XA_CARDINAL, &type_got, &format, &count, &left, &data),
              Success);
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    ASSERT_GE(count, 2u) << "no icon";
    const std::size_t size = longs[0];
    ASSERT_EQ(longs[1], size);
    ASSERT_EQ(count, 2 + size * size);
    const std::vector<std::uint32_t> drawn = window_icon(static_cast<int>(size));
    std::size_t differ = 0;
    for (std::size_t i = 0; i < size * size; ++i) differ += (longs[2 + i] & 0xFFFFFFFFu) != drawn[i];
    XFree(data);
    EXPECT_EQ(differ, 0u) << "of " << size << " x " << size << " pixels";
}

// How many pixels of the top `rows` of `box` in the capture differ from what
// `vga` shows there, unreported.
int wrong_pixels_quietly(const testing::Capture& c, const Box& box, const VgaState& vga, int rows) {
    int wrong = 0;
    for (int py = box.y; py < box.y + rows; ++py)
        for (int px = box.x; px < box.x + box.width; ++px)
            wrong += c.at(px, py) != shown_colour(vga, (px - box.x) * screen_width / box.width,
                                                  (py - box.y) * screen_height / box.height);
    return wrong;
}

// As drawn on the CPU (chosen where OpenGL has no GPU, as here) and through
// SDL's renderers, the GPU path (where a renderer cannot be had, the CPU path
// stands in).
TEST_F(WindowOnX, ShowsEachPixelFiveWideSixTallInItsDacColour) {
    for (const char* renderer : {"", "opengl", "software"}) {
        SCOPED_TRACE(*renderer ? renderer : "chosen for the host");
        if (*renderer) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
        WindowOptions options;
        options.width = 1600;
        options.height = 1200;
        WindowBackend w(options);
        const VgaState vga = test_pattern();
        show(w, vga);

        testing::XConnection x(server_->display());
        const testing::Capture c = testing::capture_window(x.get(), x_window(w));
        ASSERT_EQ(c.width, 1600);
        ASSERT_EQ(c.height, 1200);
        EXPECT_EQ(wrong_pixels(c, {0, 0, 1600, 1200}, vga, 0), 0);
    }
}

TEST_F(WindowOnX, ResizedWindowKeepsFourThreeBetweenBlackBars) {
    WindowBackend w(small_window());
    VgaState vga = test_pattern();
    show(w, vga);
    SDL_SetWindowSize(w.window(), 1000, 500);
    ++vga.generation;
    testing::XConnection x(server_->display());
    for (int i = 0; i < 50; ++i) {
        show(w, vga);
        if (testing::capture_window(x.get(), x_window(w)).width == 1000) break;
        ++vga.generation;
    }
    ++vga.generation;
    show(w, vga);
    const testing::Capture c = testing::capture_window(x.get(), x_window(w));
    ASSERT_EQ(c.width, 1000);
    ASSERT_EQ(c.height, 500);
    const Box box = letterbox({1000, 500});
    for (int y = 0; y < c.height; y += 7) {
        EXPECT_EQ(c.at(box.x - 1, y), 0u) << "left bar, row " << y;
        EXPECT_EQ(c.at(box.x + box.width, y), 0u) << "right bar, row " << y;
    }
    EXPECT_NE(c.at(box.x, 250) | c.at(box.x + box.width - 1, 250), 0u) << "the picture reaches the bars";
    // Between its edges, where filtering blends nothing, each pixel shows its own colour.
    EXPECT_EQ(wrong_pixels(c, box, vga, 3), 0);
}

TEST_F(WindowOnX, TextModeShowsBlack) {
    WindowBackend w(small_window());
    VgaState vga = test_pattern();
    show(w, vga);
    vga.mode = DisplayMode::text;
    ++vga.generation;
    show(w, vga);
    testing::XConnection x(server_->display());
    const testing::Capture c = testing::capture_window(x.get(), x_window(w));
    for (const std::uint32_t pixel : c.rgb) ASSERT_EQ(pixel, 0u);
}

TEST_F(WindowOnX, EscAndClosingTheWindowEndTheRunWithStatusZero) {
    for (const bool by_key : {false, true}) {
        WindowBackend w(small_window());
        const VgaState vga = test_pattern();
        show(w, vga);
        testing::XConnection x(server_->display());
        if (by_key)
            testing::send_key(x.get(), x_window(w), XK_Escape);
        else
            testing::send_close(x.get(), x_window(w));
        int status = -1;
        try {
            for (int i = 0; i < 200; ++i) {
                w.on_refresh(MonitorSample{vga, refresh_, refresh_time_ns(refresh_), false});
                ++refresh_;
            }
        } catch (const RunStop& stop) {
            status = stop.status;
        }
        EXPECT_EQ(status, 0) << (by_key ? "Esc" : "close");
    }
}

// A sample due in 45 years still leaves the window heard: Esc ends the wait.
TEST_F(WindowOnX, EscEndsAWaitOfAnyLength) {
    WindowBackend w(small_window({.speed = 1e-9}));
    const VgaState vga = test_pattern();
    show(w, vga);
    testing::XConnection x(server_->display());
    testing::send_key(x.get(), x_window(w), XK_Escape);
    const auto start = Clock::now();
    int status = -1;
    try {
        w.on_refresh(MonitorSample{vga, refresh_, refresh_time_ns(refresh_), false});
    } catch (const RunStop& stop) {
        status = stop.status;
    }
    ++refresh_;
    EXPECT_EQ(status, 0);
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST_F(WindowOnX, F11AndAltEnterToggleFullScreen) {
    WindowBackend w(small_window());
    VgaState vga = test_pattern();
    show(w, vga);
    testing::XConnection x(server_->display());
    auto full_screen_after = [&](auto press) {
        press();
        for (int i = 0; i < 10; ++i) {
            ++vga.generation;
            show(w, vga);
        }
        return w.full_screen();
    };
    EXPECT_TRUE(full_screen_after([&] { testing::send_key(x.get(), x_window(w), XK_F11); }));
    EXPECT_FALSE(full_screen_after([&] {
        testing::send_key(x.get(), x_window(w), XK_Return, Mod1Mask, XK_Alt_L);
    }));
}

// F11 four times on the X server at `display`: each time the whole picture
// at 4:3 in the size the window now has, full screen or back to 640 x 480.
void WindowOnX::toggle_full_screen_four_times(const std::string& display) {
    for (const char* renderer : {"", "software"}) {
        SCOPED_TRACE(*renderer ? renderer : "chosen for the host");
        if (*renderer) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
        WindowBackend w(small_window());
        VgaState vga = test_pattern();
        show(w, vga);
        testing::XConnection x(display);
        const int screen_width_px = DisplayWidth(x.get(), DefaultScreen(x.get()));
        const int screen_height_px = DisplayHeight(x.get(), DefaultScreen(x.get()));
        for (int toggle = 1; toggle <= 4; ++toggle) {
            SCOPED_TRACE(toggle);
            const bool full = toggle % 2 == 1;
            testing::send_key(x.get(), x_window(w), XK_F11);
            const int want_width = full ? screen_width_px : 640, want_height = full ? screen_height_px : 480;
            testing::Capture c;
            for (int i = 0; i < 100; ++i) {
                ++vga.generation;
                show(w, vga);
                c = testing::capture_window(x.get(), x_window(w));
                if (c.width == want_width && c.height == want_height) break;
                std::this_thread::sleep_for(10ms);
            }
            ++vga.generation;
            show(w, vga);
            c = testing::capture_window(x.get(), x_window(w));
            ASSERT_EQ(c.width, want_width);
            ASSERT_EQ(c.height, want_height);
            const Box box = letterbox({c.width, c.height});
            EXPECT_EQ(wrong_pixels(c, box, vga, 9), 0);
            // The last row and column of the picture are on screen: nothing is cropped.
            EXPECT_EQ(c.at(box.x + box.width - 1, box.y + box.height - 1),
                      shown_colour(vga, screen_width - 1, screen_height - 1));
        }
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    }
}

// Without a window manager, as here, the server itself sizes the window: each
// toggle must still show the whole picture at 4:3 in the size it now has.
TEST_F(WindowOnX, FullScreenAnyNumberOfTimesShowsTheWholePicture) {
    toggle_full_screen_four_times(server_->display());
}

// With a window manager that takes full-screen requests, SDL's own full screen.
TEST_F(WindowOnX, FullScreenUnderAWindowManagerShowsTheWholePicture) {
    if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openbox to manage the windows";
    testing::XvfbServer managed;
    const pid_t manager = fork();
    if (manager == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setenv("DISPLAY", managed.display().c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1), dup2(null, 2);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Managed once the manager names itself on the root window.
    {
        testing::XConnection x(managed.display());
        const Atom check = XInternAtom(x.get(), "_NET_SUPPORTING_WM_CHECK", False);
        bool named = false;
        for (int i = 0; i < 500 && !named; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            named = XGetWindowProperty(x.get(), DefaultRootWindow(x.get()), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &items, &left, &data) == Success &&
                    items == 1;
            if (data) XFree(data);
            if (!named) std::this_thread::sleep_for(10ms);
        }
        if (!named) {
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
            FAIL() << "openbox did not start";
        }
    }
    // The other tests' server again, and no manager, however this test ends.
    struct Restore {
        pid_t manager;
        ~Restore() {
            setenv("DISPLAY", server_->display().c_str(), 1);
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
        }
    } restore{manager};
    setenv("DISPLAY", managed.display().c_str(), 1);
    toggle_full_screen_four_times(managed.display());
}

TEST_F(WindowOnX, FallingBehindDropsStaleSamples) {
    WindowBackend w(small_window());
    VgaState vga = test_pattern();
    w.on_refresh(MonitorSample{vga, 0, 0, true});
    std::this_thread::sleep_for(300ms);  // the host was busy for some twenty refreshes
    for (std::int64_t k = 1; k <= 20; ++k) {
        ++vga.generation;
        w.on_refresh(MonitorSample{vga, k, refresh_time_ns(k), true});
    }
    // All twenty were due already: catching up shows few of them.
    EXPECT_GT(w.dropped(), 10);
    EXPECT_GE(w.presents(), 2) << "the first sample, and the first one after the busy spell";
}

// When each scene of a run began, on the wall clock and the machine's, and
// what it showed.
struct SceneClock : Backend {
    std::map<int, Clock::time_point> wall;
    std::map<int, std::int64_t> virtual_ns;
    std::map<int, std::uint32_t> screen_crc32;
    std::map<int, std::uint32_t> first_refresh_crc32;  // screen and DAC, at each transition's first refresh
    std::function<void(int)> on_begin;
    int begun = 0;
    void on_transition_begin(int index, std::string_view, std::int64_t time_ns) override {
        wall[index] = Clock::now();
        virtual_ns[index] = time_ns;
        begun = index;
        if (on_begin) on_begin(index);
    }
    void on_refresh(const MonitorSample& sample) override {
        if (!begun) return;
        const std::uint32_t screen = crc32_of(0, sample.vga.screen.data(), sample.vga.screen.size());
        first_refresh_crc32[begun] = crc32_of(screen, sample.vga.dac.data(), sample.vga.dac.size());
        begun = 0;
    }
    void on_scene_end(const SceneReport& report, const VgaState& vga) override {
        screen_crc32[report.index] = crc32_of(0, vga.screen.data(), vga.screen.size());
    }
};

// A run of the test machine in a 640 x 480 window of `options`, and what a
// test does to it as a user would: keys pressed and looks taken, each at its
// delay after a scene first begins, from a thread of its own and with a
// connection of its own to the server, while the demo runs in this one.
class RunInWindow {
public:
    explicit RunInWindow(WindowOptions options = {},
                         const MachineOptions& machine_options = testing::TestMachine::default_options())
        : machine(machine_options), window(with_run(std::move(options), machine)) {
        scenes.on_begin = [this](int index) { start_actions(index); };
    }
    ~RunInWindow() { join(); }
    RunInWindow(const RunInWindow&) = delete;
    RunInWindow& operator=(const RunInWindow&) = delete;

    using Action = std::function<void(Display*, Window)>;
    // `act` on the window `delay` after scene `scene` first begins (its transition).
    void at(std::chrono::milliseconds delay, Action act, int scene = 3) {
        actions_.push_back({scene, delay, std::move(act), false});
    }
    void press(std::chrono::milliseconds delay, KeySym keysym, int scene = 3) {
        at(delay, [keysym](Display* d, Window w) { testing::send_key(d, w, keysym); }, scene);
    }

    // Runs the demo from scene `from`'s start, gone to as a key goes there,
    // with `also` watching too; its status once every action is done.
    int play_from(int from, std::vector<Backend*> also = {}) {
        also.insert(also.begin(), &scenes);
        also.push_back(&window);
        machine.backends = also;
        request_seek(machine, {from, 0});
        const int status = run_on_machine(machine, demo_program);
        join();
        return status;
    }
    // Runs scenes `first` to `last` alone, as they would show in a whole run.
    int play_scenes(int first, int last, Backend* also = nullptr) {
        SceneRange range(first, last, window);
        machine.backends = {&scenes, &range};
        if (also) machine.backends.insert(machine.backends.begin() + 1, also);
        const int status = run_on_machine(machine, run_demo);
        join();
        return status;
    }

    Machine machine;
    WindowBackend window;
    SceneClock scenes;

private:
    struct Scheduled {
        int scene;
        std::chrono::milliseconds delay;
        Action act;
        bool started;
    };
    static WindowOptions with_run(WindowOptions options, Machine& m) {
        options.width = 640;
        options.height = 480;
        options.run = RunControl(m);
        return options;
    }
    void start_actions(int index) {
        for (Scheduled& s : actions_) {
            if (s.scene != index || s.started) continue;
            s.started = true;
            threads_.emplace_back([w = x_window(window), delay = s.delay, act = s.act] {
                std::this_thread::sleep_for(delay);
                testing::XConnection x(WindowOnXDisplay::name());
                act(x.get(), w);
            });
        }
    }
    void join() {
        for (auto& t : threads_) t.join();
        threads_.clear();
    }
    std::vector<Scheduled> actions_;
    std::vector<std::thread> threads_;
};

// The pixel-shape scenes and their transitions through the window at fifty
// times the speed of time, after the earlier scenes ran unseen.
TEST_F(WindowOnX, RunsScenesAtHighSpeedWithoutFallingBehindWallTime) {
    RunInWindow run({.speed = 50});
    struct LastScene : Backend {
        void on_scene_end(const SceneReport& report, const VgaState&) override {
            last = report.index;
            end_ns = report.virtual_ns;
        }
        void on_scene_begin(int index, std::string_view, std::int64_t time_ns) override {
            if (index >= 3 && !first) first = index, begin_ns = time_ns;
        }
        int first = 0, last = 0;
        std::int64_t begin_ns = 0, end_ns = 0;
    } scenes;
    const auto start = Clock::now();
    const int status = run.play_scenes(3, 9, &scenes);
    const auto wall = Clock::now() - start;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(scenes.first, 3);
    EXPECT_EQ(scenes.last, 9);
    EXPECT_GT(run.window.presents(), 0);
    // Sleeping to each sample's due time: the scenes never finish before their
    // waits, shortened fifty times, allow.
    EXPECT_GE(wall, std::chrono::nanoseconds((scenes.end_ns - scenes.begin_ns) / 50) - 1ms);
}

// The keys of the window, pressed while the demo runs.
using KeysOnX = WindowOnX;

// Runs the demo headless, straight through, with `backend` watching; the
// backend ends the run when it has what it wants.
void run_headless(Backend& backend) {
    Machine m(testing::TestMachine::default_options());
    m.backends = {&backend};
    run_on_machine(m, run_demo);
}

// The VGA state at refresh `refresh` of a headless run.
VgaState headless_vga(std::int64_t refresh) {
    struct Take : Backend {
        std::int64_t refresh;
        VgaState vga;
        void on_refresh(const MonitorSample& sample) override {
            if (sample.refresh != refresh) return;
            vga = sample.vga;
            throw RunStop{0};
        }
    } take;
    take.refresh = refresh;
    run_headless(take);
    return take.vga;
}

// The indexed PNG of the screen at refresh `refresh` of a headless run.
std::vector<std::uint8_t> headless_snapshot(std::int64_t refresh) {
    const VgaState vga = headless_vga(refresh);
    return encode_indexed_png(vga.screen, vga.dac);
}

// The first refresh that a straight run shows of scene `scene`: of its
// transition, for the scenes that have one.
std::int64_t first_refresh_of(int scene) {
    struct First : Backend {
        int scene = 0;
        bool begun = false;
        std::int64_t refresh = -1;
        void on_transition_begin(int index, std::string_view, std::int64_t) override { begun = begun || index == scene; }
        void on_scene_begin(int index, std::string_view, std::int64_t) override { begun = begun || index == scene; }
        void on_refresh(const MonitorSample& sample) override {
            if (!begun) return;
            refresh = sample.refresh;
            throw RunStop{0};
        }
    } first;
    first.scene = scene;
    run_headless(first);
    return first.refresh;
}

// A refresh as names give it: six digits at the least.
std::string refresh_text(std::int64_t refresh) {
    const std::string digits = std::to_string(refresh);
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

// The title of an X window, as a window manager reads it.
std::string title_of(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// A screenshot the window wrote: its scene and refresh, from its name
// (treize-NN-SCENE-REFRESH.png), and its bytes.
struct Screenshot {
    int scene = 0;
    std::string scene_name;
    std::int64_t refresh = 0;
    std::vector<std::uint8_t> bytes;
};

std::vector<Screenshot> screenshots_in(const std::filesystem::path& folder) {
    std::vector<Screenshot> shots;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        Screenshot shot;
        const auto last_dash = name.rfind('-');
        EXPECT_EQ(name.rfind("treize-", 0), 0u) << name;
        EXPECT_NE(last_dash, std::string::npos) << name;
        if (name.rfind("treize-", 0) != 0 || last_dash == std::string::npos || last_dash < 10) continue;
        shot.scene = std::stoi(name.substr(7, 2));
        shot.scene_name = name.substr(10, last_dash - 10);
        shot.refresh = std::stoll(name.substr(last_dash + 2));  // -r001234
        std::ifstream in(e.path(), std::ios::binary);
        shot.bytes.assign(std::istreambuf_iterator<char>(in), {});
        shots.push_back(std::move(shot));
    }
    std::sort(shots.begin(), shots.end(), [](const Screenshot& a, const Screenshot& b) { return a.refresh < b.refresh; });
    return shots;
}

// Every refresh a run hands on, in order: a seek back shows as a fall.
struct RefreshesSeen : Backend {
    std::vector<std::int64_t> seen;
    void on_refresh(const MonitorSample& sample) override { seen.push_back(sample.refresh); }
};

// Paused 100 ms into scene 3, `key` marks a start, then an end at the same
// refresh and, a step back, one before it (both to be refused), and then,
// four steps on from there, an end three refreshes after the start: all
// pressed by 1600 ms.
void mark_refused_ends_then_an_end(RunInWindow& run, KeySym key) {
    run.press(100ms, XK_space);
    run.press(300ms, key);
    run.press(500ms, key);
    run.press(700ms, XK_comma);
    run.press(900ms, key);
    for (const auto at : {1100ms, 1200ms, 1300ms, 1400ms}) run.press(at, XK_period);
    run.press(1600ms, key);
}

TEST_F(KeysOnX, APauseStopsTheClockAndLosesNothing) {
    const auto run_with = [&](bool pause) {
        RunInWindow run({.speed = 10});
        std::string title_while_paused;
        if (pause) {
            run.press(0ms, XK_space);
            run.at(1000ms, [&](Display* d, Window w) { title_while_paused = title_of(d, w); });
            run.press(2000ms, XK_space);
        }
        EXPECT_EQ(run.play_scenes(3, 4), 0);
        EXPECT_FALSE(run.window.paused());
        const SceneClock& scenes = run.scenes;
        if (pause) {
            // "treize - run_drifting_diamond 0:21.674 · r1519 (3/11), paused", at a refresh within the scene.
            bool within = false;
            for (std::int64_t r = refresh_shown_at(scenes.virtual_ns.at(3));
                 r <= refresh_shown_at(scenes.virtual_ns.at(4)); ++r)
                within = within || title_while_paused == window_title(3, "run_drifting_diamond", r, std::nullopt, true);
            EXPECT_TRUE(within) << title_while_paused << " does not show a time of scene 3";
        }
        return scenes;
    };
    const SceneClock plain = run_with(false);
    const SceneClock paused = run_with(true);
    const auto plain_wall = plain.wall.at(4) - plain.wall.at(3);
    const auto paused_wall = paused.wall.at(4) - paused.wall.at(3);
    // The next scene starts two seconds later on the wall clock...
    EXPECT_GE(paused_wall, plain_wall + 1900ms);
    EXPECT_LE(paused_wall, plain_wall + 2600ms);
    // ... and at the same time and in the same state on the machine's.
    EXPECT_EQ(paused.virtual_ns.at(4), plain.virtual_ns.at(4));
    EXPECT_EQ(paused.screen_crc32.at(3), plain.screen_crc32.at(3));
}

// Paused, F12 saves the refresh on screen; three steps later it saves the
// third refresh after it. Each is the snapshot of that refresh.
TEST_F(KeysOnX, StepsAndScreenshotsWhilePaused) {
    const auto folder = testing::fresh_test_folder();
    // At the speed of time the scene lasts a second, so Space lands in it even
    // when a loaded X server hands the key over late.
    RunInWindow run({.speed = 1, .screenshot_folder = folder});
    run.press(100ms, XK_space, 4);
    run.press(400ms, XK_F12, 4);
    for (const auto at : {600ms, 700ms, 800ms}) run.press(at, XK_period, 4);
    run.press(1000ms, XK_F12, 4);
    run.press(1200ms, XK_Escape, 4);
    EXPECT_EQ(run.play_scenes(4, 4), 0);

    std::vector<std::int64_t> refreshes;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        const std::string prefix = "treize-04-run_diamond_stamps-r";
        ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
        const std::int64_t refresh = std::stoll(name.substr(prefix.size(), 6));
        refreshes.push_back(refresh);
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes, headless_snapshot(refresh)) << name;
    }
    std::sort(refreshes.begin(), refreshes.end());
    ASSERT_EQ(refreshes.size(), 2u);
    EXPECT_EQ(refreshes[1], refreshes[0] + 3) << "three steps of one refresh each";
}

// N in scenes 3 and 4 of a run at the speed of time: scene 5 begins long
// before those two scenes would have taken (what is skipped runs unseen, by
// every back end), at the time and in the state a whole run gives it.
TEST_F(KeysOnX, NSkipsToTheNextSceneWithTheStateExact) {
    RunInWindow run;
    run.press(100ms, XK_n, 3);
    run.press(100ms, XK_n, 4);
    run.press(100ms, XK_Escape, 5);
    EXPECT_EQ(run.play_from(3), 0);
    const SceneClock& scenes = run.scenes;

    Machine whole(testing::TestMachine::default_options());
    SceneClock reference;
    SceneRange first_five(1, 5, reference);
    whole.backends = {&first_five};
    run_on_machine(whole, run_demo);
    EXPECT_EQ(scenes.virtual_ns.at(5), reference.virtual_ns.at(5));
    EXPECT_EQ(scenes.first_refresh_crc32.at(5), reference.first_refresh_crc32.at(5));
    const auto skipped = scenes.wall.at(5) - scenes.wall.at(3);
    const std::int64_t skipped_virtual_ns = scenes.virtual_ns.at(5) - scenes.virtual_ns.at(3);
    EXPECT_LT(skipped, std::chrono::nanoseconds(skipped_virtual_ns / 2)) << "the skipped parts ran unseen";
}

// Right six times and Left three times, then F12, playing and paused: some
// fifteen seconds on, the screenshot is the frame of the refresh its name
// gives, and the title shows where the run is.
TEST_F(KeysOnX, ArrowsGoByFiveSecondsAndTheScreenshotIsTheFrameItNames) {
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "paused" : "playing");
        const auto folder = testing::fresh_test_folder();
        RunInWindow run({.screenshot_folder = folder});
        std::string title;
        if (pause) run.press(100ms, XK_space);
        run.press(300ms, XK_F12);
        auto at = 500ms;
        for (int i = 0; i < 6; ++i, at += 150ms) run.press(at, XK_Right);
        for (int i = 0; i < 3; ++i, at += 150ms) run.press(at, XK_Left);
        run.press(at + 200ms, XK_F12);
        run.at(at + 400ms, [&](Display* d, Window w) { title = title_of(d, w); });
        run.press(at + 600ms, XK_Escape);
        EXPECT_EQ(run.play_from(3), 0);

        const std::vector<Screenshot> shots = screenshots_in(folder);
        ASSERT_EQ(shots.size(), 2u);
        for (const Screenshot& shot : shots)
            EXPECT_EQ(shot.bytes, headless_snapshot(shot.refresh)) << "refresh " << shot.refresh;
        const Screenshot& after = shots[1];
        const std::int64_t moved_ns = refresh_time_ns(after.refresh) - refresh_time_ns(shots[0].refresh);
        // Each of the nine seeks lands on the refresh shown at its moment,
        // which began at most a refresh before it.
        EXPECT_GT(moved_ns, 15 * s_ns - refresh_time_ns(9));
        if (pause)
            EXPECT_LT(moved_ns, 15 * s_ns + refresh_time_ns(9));
        else
            EXPECT_LT(moved_ns, 25 * s_ns) << "fifteen seconds and the time played";
        if (pause) {
            EXPECT_EQ(title, window_title(after.scene, after.scene_name, after.refresh, std::nullopt, true));
        } else {
            // Playing, the title has gone on a little since F12.
            const std::string head = "treize - " + after.scene_name + " ";
            ASSERT_EQ(title.rfind(head, 0), 0u) << title;
            bool within = false;
            for (std::int64_t r = after.refresh; r < after.refresh + 3 * 71; ++r)
                within = within || title == window_title(after.scene, after.scene_name, r, std::nullopt, false);
            EXPECT_TRUE(within) << title << " is not a time shortly after refresh " << after.refresh;
        }
    }
}

// Paused in scene 3, 7 goes to the first refresh of scene 7 and shows it at
// once, still paused; the comma then goes back one refresh, into scene 6.
TEST_F(KeysOnX, PausedTheSceneKeysAndTheCommaShowTheirRefreshAtOnce) {
    const auto folder = testing::fresh_test_folder();
    RunInWindow run({.screenshot_folder = folder});
    testing::Capture shown;
    std::string title;
    run.press(100ms, XK_space);
    run.press(300ms, XK_7);
    run.at(900ms, [&](Display* d, Window w) { shown = testing::capture_window(d, w); });
    run.press(1100ms, XK_F12);
    run.press(1300ms, XK_comma);
    run.press(1500ms, XK_F12);
    run.at(1700ms, [&](Display* d, Window w) { title = title_of(d, w); });
    run.press(1900ms, XK_Escape);
    EXPECT_EQ(run.play_from(3), 0);
    EXPECT_TRUE(run.window.paused());

    const std::int64_t first = first_refresh_of(7);
    const std::vector<Screenshot> shots = screenshots_in(folder);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].refresh, first);
    EXPECT_EQ(shots[1].scene, 7);
    EXPECT_EQ(shots[0].refresh, first - 1);
    EXPECT_EQ(shots[0].scene, 6) << "one refresh back is the end of the scene before";
    for (const Screenshot& shot : shots)
        EXPECT_EQ(shot.bytes, headless_snapshot(shot.refresh)) << "refresh " << shot.refresh;
    EXPECT_EQ(title, window_title(6, shots[0].scene_name, first - 1, std::nullopt, true));
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    // Below the on-screen display, scene 7's first refresh; on it, the key's
    // message, which the screenshot of that refresh has not.
    const Box box = letterbox({640, 480});
    const int covered = box.height * on_screen_display_rows / screen_height;
    VgaState first_vga = headless_vga(first);
    EXPECT_EQ(wrong_pixels(shown, box, first_vga, 3, on_screen_display_rows), 0) << "scene 7's first refresh on screen";
    EXPECT_GT(wrong_pixels_quietly(shown, box, first_vga, covered), box.width * covered / 50)
        << "no message on the picture";
}

// The keys players share: End stops on the run's last refresh, paused, with the
// window still open; Home goes to the first scene's first refresh and N from
// there to the second's; the full stop while playing pauses and steps; Q ends
// the run. Each screenshot is the snapshot of the refresh it names.
TEST_F(KeysOnX, EndStopsOnTheLastRefreshAndHomeOnTheFirstScene) {
    const auto folder = testing::fresh_test_folder();
    RunInWindow run({.screenshot_folder = folder});
    std::string title_at_end;
    run.press(100ms, XK_End);
    run.press(900ms, XK_F12);
    run.at(1100ms, [&](Display* d, Window w) { title_at_end = title_of(d, w); });
    run.press(1300ms, XK_Home);
    run.press(1700ms, XK_F12);
    run.press(1900ms, XK_n);
    run.press(2300ms, XK_F12);
    run.press(2500ms, XK_k);
    run.press(2700ms, XK_period);
    run.press(3100ms, XK_F12);
    run.press(3300ms, XK_q);
    EXPECT_EQ(run.play_from(3), 0);
    EXPECT_TRUE(run.window.paused());

    struct Last : Backend {
        std::int64_t refresh = -1, end_ns = 0;
        void on_refresh(const MonitorSample& sample) override { refresh = sample.refresh; }
        void on_run_end(std::int64_t time_ns, int) override { end_ns = time_ns; }
    } last;
    run_headless(last);
    EXPECT_EQ(last_refresh_before(last.end_ns), last.refresh);

    const std::vector<Screenshot> shots = screenshots_in(folder);
    ASSERT_EQ(shots.size(), 4u);
    // By refresh: the first scene, the second, one refresh on from it, the end.
    const std::int64_t first = first_refresh_of(1), second = first_refresh_of(2);
    EXPECT_EQ(shots[3].refresh, last.refresh);
    EXPECT_EQ(shots[3].scene, scene_count);
    EXPECT_EQ(title_at_end.substr(title_at_end.size() - 8), ", paused") << title_at_end;
    EXPECT_EQ(shots[0].refresh, first);
    EXPECT_EQ(shots[0].scene, 1);
    EXPECT_EQ(shots[1].refresh, second);
    EXPECT_EQ(shots[1].scene, 2);
    EXPECT_GT(shots[2].refresh, second) << "K played on from there, and the full stop paused";
    for (const Screenshot& shot : shots)
        EXPECT_EQ(shot.bytes, headless_snapshot(shot.refresh)) << "refresh " << shot.refresh;
}

// A marks a loop's start and then its end: from then on each sample past the
// end goes back to the start, whose refresh comes next, exactly. R loops the
// scene on screen: the next scene begins, and the run goes back to the start
// of this one, again and again, and never gets further.
TEST_F(KeysOnX, LoopsGoBackToTheirStartAgainAndAgain) {
    const auto run_with = [&](std::vector<std::pair<std::chrono::milliseconds, KeySym>> keys, double speed,
                              RefreshesSeen& refreshes, SceneClock& scenes) {
        RunInWindow run({.speed = speed});
        for (const auto& [delay, key] : keys) run.press(delay, key);
        EXPECT_EQ(run.play_from(3, {&refreshes}), 0);
        scenes = run.scenes;
    };

    RefreshesSeen marked;
    SceneClock marked_scenes;
    run_with({{100ms, XK_a}, {500ms, XK_a}, {2500ms, XK_q}}, 1, marked, marked_scenes);
    std::vector<std::pair<std::int64_t, std::int64_t>> back;  // from, to
    for (std::size_t i = 1; i < marked.seen.size(); ++i)
        if (marked.seen[i] < marked.seen[i - 1]) back.emplace_back(marked.seen[i - 1], marked.seen[i]);
    ASSERT_GE(back.size(), 2u) << "the loop went back fewer than twice";
    for (const auto& [from, to] : back) {
        EXPECT_EQ(from, back[0].first) << "each time from the sample after the end";
        EXPECT_EQ(to, back[0].second) << "each time to the start";
    }
    EXPECT_GT(back[0].first - back[0].second, 10) << "about 400 ms between the marks";
    EXPECT_LE(marked.seen.back(), back[0].first);

    RefreshesSeen looped;
    SceneClock looped_scenes;
    run_with({{100ms, XK_r}, {3000ms, XK_q}}, 10, looped, looped_scenes);
    const std::int64_t first = first_refresh_of(3);
    const auto returns = std::count(looped.seen.begin(), looped.seen.end(), first);
    EXPECT_GE(returns, 2) << "scene 3's first refresh came again fewer than twice";
    EXPECT_FALSE(looped_scenes.virtual_ns.contains(5)) << "the run went past the scene after the loop";
}

// Paused in scene 3, an A-B loop's end at its start's refresh and one before
// it are refused, each with a line that says the start stays; A further on
// ends the loop from that start, and the run, played, goes back to it.
TEST_F(KeysOnX, ARefusedLoopEndKeepsTheStartAndSaysSo) {
    RunInWindow run({.program = "treize-tool"});
    RefreshesSeen refreshes;
    mark_refused_ends_then_an_end(run, XK_a);
    run.press(1700ms, XK_space);
    run.press(2700ms, XK_q);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.play_from(3, {&refreshes}), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();

    std::vector<std::pair<std::int64_t, std::int64_t>> back;  // from, to
    for (std::size_t i = 1; i < refreshes.seen.size(); ++i)
        if (refreshes.seen[i] < refreshes.seen[i - 1]) back.emplace_back(refreshes.seen[i - 1], refreshes.seen[i]);
    ASSERT_GE(back.size(), 3u) << "the step back, then the loop at least twice\n" << said;
    const std::int64_t marked = back[0].first;
    EXPECT_EQ(back[0].second, marked - 1) << "the step back from the start";
    // Four steps on from the refresh before the start: the loop's end is the
    // third after the start, and the sample after it goes back.
    for (std::size_t i = 1; i < back.size(); ++i)
        EXPECT_EQ(back[i], std::make_pair(marked + 4, marked)) << "going back " << i;
    const std::string stays = "; the start stays at " + refresh_clock_text(marked) + " (A: its end)\n";
    EXPECT_EQ(said, "treize-tool: a loop needs more than one refresh" + stays + "treize-tool: the loop's end (r" +
                        std::to_string(marked - 1) + ") comes before its start" + stays);
}

// A mouse move shows the seek bar at the picture's foot (on screen only: F12
// saves the run's frame); a click on it lands exactly on the refresh shown at
// the time under the pointer, as a headless run shows it.
TEST_F(KeysOnX, TheSeekBarShowsOnAMouseMoveAndAClickLandsWhereItSays) {
    struct Timeline : Backend {
        std::vector<std::int64_t> starts;
        std::int64_t end_ns = 0;
        void on_transition_begin(int, std::string_view, std::int64_t time_ns) override { starts.push_back(time_ns); }
        void on_scene_begin(int index, std::string_view, std::int64_t time_ns) override {
            if (index <= 2) starts.push_back(time_ns);
        }
        void on_run_end(std::int64_t time_ns, int) override { end_ns = time_ns; }
    } timeline;
    run_headless(timeline);

    const auto folder = testing::fresh_test_folder();
    RunInWindow run({.screenshot_folder = folder, .scene_starts_ns = timeline.starts, .run_end_ns = timeline.end_ns});
    testing::Capture with_bar;
    constexpr int column = 160;
    const Box box = letterbox({640, 480});
    const int px = box.x + column * box.width / screen_width + 1;
    const int py = box.y + (seek_bar_top + 13) * box.height / screen_height + 1;
    run.press(100ms, XK_space);
    run.at(300ms, [&](Display* d, Window w) {
        testing::send_pointer(d, w, px, py - 100, false);
        std::this_thread::sleep_for(300ms);
        with_bar = testing::capture_window(d, w);
        testing::send_pointer(d, w, px, py, true);
    });
    run.press(1400ms, XK_F12);
    run.press(1600ms, XK_q);
    EXPECT_EQ(run.play_from(3), 0);

    const std::vector<Screenshot> shots = screenshots_in(folder);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].refresh, refresh_shown_at(seek_bar_time(column, timeline.end_ns)));
    EXPECT_EQ(shots[0].bytes, headless_snapshot(shots[0].refresh));
    ASSERT_EQ(with_bar.width, 640);
    int differ = 0;
    const VgaState paused_at = headless_vga(first_refresh_of(3));
    for (int y = box.y + box.height * seek_bar_top / screen_height; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            differ += with_bar.at(x, y) != shown_colour(paused_at, (x - box.x) * screen_width / box.width,
                                                        (y - box.y) * screen_height / box.height);
    EXPECT_GT(differ, box.width * 4) << "no bar at the picture's foot";
}

// S marks a clip's start, S again its end, paused in scene 3: the recorder
// (here a stand-in that writes down its arguments) gets the run's options,
// the refreshes watched and the path beside the screenshots; an end before
// the start and a stretch of one refresh are refused with a message that
// says the start stays, and the S after them ends the clip from it. Q while
// the clip is written waits for it. A recorder that fails has its own line
// said, and no clip is left.
TEST_F(KeysOnX, SSavesTheStretchWatchedAndSaysWhyNot) {
    const std::string writes_its_arguments = "sleep 2; for last; do :; done; printf '%s\\n' \"$@\" > \"$last\"";
    const std::string fails = "echo 'treize-tool: cannot write /nowhere/x.mkv: No such file' >&2; exit 1";
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "saving");
        const auto folder = testing::fresh_test_folder();
        RunInWindow run({.screenshot_folder = folder,
                         .program = "treize-tool",
                         .clock = RunClock{"seed", 1},
                         .record_command = {"/bin/sh", "-c", failing ? fails : writes_its_arguments, "record",
                                            "--seed", "1"}});
        mark_refused_ends_then_an_end(run, XK_s);
        run.press(failing ? 2400ms : 1800ms, XK_q);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run.play_from(3), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();

        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        const std::string head = "treize-03-run_drifting_diamond-seed1-r";
        const auto start = said.find(head);
        ASSERT_NE(start, std::string::npos) << said;
        const std::int64_t marked = std::stoll(said.substr(start + head.size(), 6));
        const std::string name = head + refresh_text(marked) + "-r" + refresh_text(marked + 4) + ".mkv";
        const std::string path = (folder / name).string();
        const std::string stays = "; the start stays at " + refresh_clock_text(marked) + " (S: its end)\n";
        const std::string refusals = "treize-tool: no clip: a clip needs more than one refresh" + stays +
                                     "treize-tool: no clip: its end (r" + std::to_string(marked - 1) +
                                     ") comes before its start" + stays + "treize-tool: saving clip " + path + "\n";
        if (failing) {
            EXPECT_EQ(said, refusals + "treize-tool: no clip: cannot write /nowhere/x.mkv: No such file\n");
            EXPECT_TRUE(names.empty());
            continue;
        }
        EXPECT_EQ(said, refusals + "treize-tool: closing once " + path + " is saved\n" + "treize-tool: clip " + path +
                            "\n");
        ASSERT_EQ(names, std::vector<std::string>{name});
        // Four steps on from the refresh before the start: four refreshes, up to the fifth.
        EXPECT_EQ(testing::read_whole_file(folder / name),
                  "--seed\n1\n--at\nr" + std::to_string(marked) + "\n--until\nr" + std::to_string(marked + 4) +
                      "\n" + path + "\n");
    }
}

// While an A-B loop plays, S saves the loop: its marks are the clip's, its
// last refresh included, whatever refresh is on screen when S is pressed.
TEST_F(KeysOnX, SWhileALoopPlaysSavesTheLoop) {
    const auto folder = testing::fresh_test_folder();
    RunInWindow run({.screenshot_folder = folder,
                     .clock = RunClock{"seed", 1},
                     .record_command = {"/bin/sh", "-c", "for last; do :; done; printf '%s\\n' \"$@\" > \"$last\"",
                                        "record"}});
    run.press(100ms, XK_space);
    run.press(300ms, XK_a);
    for (const auto at : {500ms, 600ms, 700ms}) run.press(at, XK_period);
    run.press(900ms, XK_a);
    run.press(1000ms, XK_period);
    run.press(1200ms, XK_s);
    run.press(1600ms, XK_q);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.play_from(3), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::vector<std::filesystem::path> saved;
    for (const auto& e : std::filesystem::directory_iterator(folder)) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u) << said;
    const std::string name = saved[0].filename().string(), head = "treize-03-run_drifting_diamond-seed1-r";
    ASSERT_EQ(name.rfind(head, 0), 0u) << name;
    const std::int64_t start = std::stoll(name.substr(head.size(), 6));
    EXPECT_EQ(name, head + refresh_text(start) + "-r" + refresh_text(start + 4) + ".mkv");
    EXPECT_EQ(testing::read_whole_file(saved[0]), "--at\nr" + std::to_string(start) + "\n--until\nr" +
                                                      std::to_string(start + 4) + "\n" + saved[0].string() + "\n");
}

// At the native pace the time keys say once that they cannot, and change
// nothing; a scene key still goes to its scene's start.
TEST_F(KeysOnX, AtTheNativePaceOnlyTheSceneKeysSeek) {
    MachineOptions machine_options = testing::TestMachine::default_options();
    machine_options.pace = Pace::native;
    RunInWindow run({.program = "treize-tool"}, machine_options);
    // Scene 3 lasts some 1.5 s: all within it.
    for (const auto at : {50ms, 100ms, 150ms}) run.press(at, XK_Right);
    run.press(200ms, XK_comma);
    run.press(250ms, XK_space);
    run.press(300ms, XK_comma);
    run.press(350ms, XK_6);
    run.press(100ms, XK_Escape, 6);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.play_from(3), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "treize-tool: at the native pace the demo goes to a scene's start only (Home, P, N, 1-9, 0)\n");
    EXPECT_TRUE(run.scenes.virtual_ns.contains(6));
    EXPECT_FALSE(run.scenes.virtual_ns.contains(4)) << "6 went straight there";
}

}  // namespace
}  // namespace treize
