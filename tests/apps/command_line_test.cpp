// treize-tool's command line as a newcomer meets it: versions, help, one-line
// errors with status 2, scenes by name, and record runs that refuse or fail
// without leaving anything under the output's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/run_options.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/moment.h"
#include "support/child_process.h"
#include "support/source_tree.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every key of the window, as its help and the manual pages name it.
constexpr const char* window_keys[] = {"Space", "Left and Right", "J and L", ", and .", "comma and full stop", "Home",
                                       "P and N", "1 to 9 and 0", "F12", "F11", "Alt+Enter", "Esc"};

struct Outcome {
    int status = -1;
    std::string out, err;
};

// treize-tool with `args`, run in `folder` without a display.
Outcome tool(const fs::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {TREIZE_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    const testing::Ran ran = testing::run({.args = argv, .folder = folder});
    return {WIFEXITED(ran.raw) ? WEXITSTATUS(ran.raw) : -1, ran.out, ran.err};
}

TEST(ToolCommandLine, VersionAndHelpGoToStdoutWithStatusZero) {
    const auto folder = testing::fresh_test_folder();
    const Outcome version = tool(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    int major = -1, minor = -1, patch = -1;
    char after = 0;
    EXPECT_GE(std::sscanf(version.out.c_str(), "treize-tool %d.%d.%d%c", &major, &minor, &patch, &after), 4)
        << version.out;
    EXPECT_TRUE(after == '\n' || version.out.find(" (git ") != std::string::npos) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;

    // help COMMAND is COMMAND --help; the text names the program, never a build path.
    const Outcome help = tool(folder, {"help", "play"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, tool(folder, {"play", "--help"}).out);
    EXPECT_NE(help.out.find("Usage: treize-tool play"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find(TREIZE_SOURCE_DIR), std::string::npos) << help.out;
    for (const char* shown : {"--pictures DIR", "--speed X", "--seed N", "--from SCENE", "--at MOMENT", "Space", "F12"})
        EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
    for (const char* key : window_keys)
        EXPECT_NE(help.out.find(key), std::string::npos) << key << " in play --help";
    EXPECT_NE(tool(folder, {"record", "--help"}).out.find("--fps N (1-70)"), std::string::npos);
    // Q ends a run as Esc does, with status 0, as the keys say.
    EXPECT_NE(tool(folder, {"--help"}).out.find("Esc or Q pressed"), std::string::npos);
    const testing::Ran demo_help = testing::run({.args = {TREIZE_DEMO, "--help"}, .folder = folder});
    EXPECT_NE(demo_help.out.find("Esc or Q pressed"), std::string::npos) << demo_help.out;
    // Each option's name stands alone beside what it does, without CLI11's notes.
    for (const char* command : {"play", "record", "shot", "scenes", "check", "decode"})
        for (const char* note : {"Excludes:", "Needs:", "REQUIRED"})
            EXPECT_EQ(tool(folder, {command, "--help"}).out.find(note), std::string::npos) << note << " in " << command;
    EXPECT_EQ(tool(folder, {"help"}).out, tool(folder, {"--help"}).out);
    const Outcome help_help = tool(folder, {"help", "--help"});
    EXPECT_EQ(help_help.status, 0) << help_help.err;
    EXPECT_EQ(help_help.out, tool(folder, {"--help"}).out);
}

// What the tool writes on stdout can fail too: one line, status 1.
TEST(ToolCommandLine, AStdoutThatCannotBeWrittenIsOneLineAndStatusOne) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const std::string command : {"scenes", "check", "--help"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> argv = {TREIZE_TOOL, command};
        if (command == "scenes") argv.insert(argv.end(), {"--quiet", "--pictures", source_pictures.string()});
        if (command == "check") argv.push_back(source_pictures.string());
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        const testing::Ran ran =
            testing::run({.args = argv, .folder = testing::fresh_test_folder(), .stdout_fd = full});
        ::close(full);
        EXPECT_TRUE(ran.exited_with(1)) << ran.raw;
        EXPECT_EQ(ran.err, "treize-tool: cannot write the standard output: No space left on device\n");
    }
}

// The manual pages that the build makes from the programs' help.
TEST(ManualPages, EachProgramsPageHasItsKeysAndExitStatuses) {
    const fs::path pages = fs::path(TREIZE_TOOL).parent_path().parent_path() / "man";
    if (!fs::exists(pages)) GTEST_SKIP() << "this build has no help2man";
    for (const char* page : {"treize.6", "treize-tool.1"}) {
        const std::string text = testing::read_whole_file(pages / page);
        EXPECT_NE(text.find(".TH "), std::string::npos) << page;
        for (const char* part : {"pauses and resumes", "saves the refresh on screen", "Exit status", "130"})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << page;
        for (const char* key : window_keys) EXPECT_NE(text.find(key), std::string::npos) << key << " in " << page;
    }
    // The files and the environment as the programs name and read them.
    const std::string tool_page = testing::read_whole_file(pages / "treize-tool.1");
    for (const char* part : {"treize-NN-SCENE-seedS-rREFRESH.png", "treize-NN-SCENE-seedS-rFROM-rUNTIL.mkv",
                             "frame,time_ms,file,run_refresh", "XDG_CACHE_HOME"})
        EXPECT_NE(tool_page.find(part), std::string::npos) << part << " in treize-tool.1";
    EXPECT_NE(testing::read_whole_file(pages / "treize.6").find("treize-NN-SCENE-clockT-rREFRESH.png"),
              std::string::npos);
    for (const char* command : {"record", "shot"})
        EXPECT_NE(testing::read_whole_file(pages / "treize-tool.1").find(".SS \"treize-tool " + std::string(command) + "\""),
                  std::string::npos)
            << "every command's options: " << command;
}

// Every refusal: one line that starts with treize-tool: and names what is
// wrong, status 2, and nothing run or written.
TEST(ToolCommandLine, BadCommandLinesGetOneLineAndStatusTwo) {
    const auto folder = testing::fresh_test_folder();
    const struct {
        std::vector<std::string> args;
        const char* line;  // the whole line, or a part that names the fault
    } cases[] = {
        {{"frobnicate"}, "treize-tool: unknown command 'frobnicate'; see treize-tool --help"},
        {{"--bogus"}, "treize-tool: unknown option '--bogus'; see treize-tool --help"},
        {{}, "treize-tool: name a command"},
        {{"help", "nope"}, "treize-tool: unknown command 'nope'"},
        {{"play", "--bogus"}, "treize-tool: play has no option '--bogus'; see treize-tool play --help"},
        {{"play", "--seed", "abc"}, "--seed takes a whole number that fits in 64 bits, not 'abc'"},
        {{"play", "--seed", "18446744073709551616"}, "--seed takes a whole number"},
        {{"play", "--seed"}, "--seed needs a value"},
        {{"play", "--seed", "1", "--seed", "2"}, "--seed is given twice; give it once; see treize-tool play --help"},
        {{"record", "--to", "3", "--to", "4", "demo.mkv"}, "--to is given twice"},
        {{"play", "--seed", "0x10"}, "--seed takes a whole number that fits in 64 bits, not '0x10'"},
        {{"shot", "--seed", "1", "--clock", "2", "--at", "5", "a.png"},
         "--seed and --clock both set the clock: give one of them; see treize-tool shot --help"},
        {{"scenes", "--clock", "2", "--seed", "1"}, "--seed and --clock both set the clock: give one of them"},
        {{"record", "--clock", "+5", "a.gif"}, "--clock takes a whole number that fits in 64 bits, not '+5'"},
        {{"play", "--speed", "0x10"}, "--speed takes a number from 0.01 to 1000, not '0x10'"},
        {{"play", "--speed", "inf"}, "--speed takes a number from 0.01 to 1000, not 'inf'"},
        {{"play", "--speed", " 2"}, "--speed takes a number from 0.01 to 1000"},
        {{"record", "--fps", "1e1", "demo.mkv"},
         "--fps takes a whole number from 1 to 70, or monitor (70.086, the monitor's own rate), not '1e1'"},
        {{"record", "--quality", "52", "demo.mp4"}, "--quality takes a whole number from 0 to 51, not '52'"},
        {{"record", "--preset", "fastest", "demo.mp4"},
         "--preset takes one of ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow, not "
         "'fastest'"},
        {{"record", "--quality", "30", "demo.mkv"}, "--quality applies to .mp4 and .webm outputs only"},
        {{"record", "--preset", "slow", "clip.gif"}, "--preset applies to .mp4 outputs only"},
        {{"record", "--scale", "2.0", "clip.gif"}, "--scale takes a whole number from 1 to 4, not '2.0'"},
        {{"record", "--pictures", "new\nline", "demo.mkv"}, "--pictures 'new\\nline' does not exist"},
        {{"play", "--speed", "0.001"}, "--speed takes a number from 0.01 to 1000"},
        {{"play", "--speed", "1e9"}, "--speed takes a number from 0.01 to 1000"},
        {{"play", "--size", "200x150"}, "--size 200x150 is smaller than the smallest window, 320x240"},
        {{"play", "--size", "640"}, "--size takes a size such as 1280x960"},
        {{"shot", "--at", "5", "--scale=3", "a.png"}, "--scale is a yes/no switch and takes no value"},
        {{"shot", "--at", "5", "--size", "640x480", "a.png"},
         "--size takes one of 320x200, 1600x1200, 3200x2400, not '640x480'"},
        {{"shot", "--at", "5", "--scale", "--size", "1600x1200", "a.png"},
         "--scale and --size both give the size: give one of them; see treize-tool shot --help"},
        {{"shot", "--at", "5", "--overwrite=0", "a.png"}, "--overwrite is a yes/no switch and takes no value"},
        {{"play", "--fullscreen=no"}, "--fullscreen is a yes/no switch and takes no value"},
        // One strict reader of numbers: nothing wraps round, no sign or space
        // is skipped, and the refusal escapes what it quotes.
        {{"play", "--size", "4294967616x240"}, "--size takes a size such as 1280x960, not '4294967616x240'"},
        {{"play", "--size", "+320x+240"}, "--size takes a size such as 1280x960, not '+320x+240'"},
        {{"play", "--size", " 320x240"}, "--size takes a size such as 1280x960, not ' 320x240'"},
        {{"play", "--size", "320x240x2"}, "--size takes a size such as 1280x960, not '320x240x2'"},
        {{"play", "--size", "320\nx\x1b[2J240"}, "--size takes a size such as 1280x960, not '320\\nx\\x1b[2J240'"},
        {{"play", "--from", "heart"}, "--from 'heart' could be run_heart_stamps or run_heart_and_arrow_stamps"},
        {{"play", "--from", "sparkles"},
         "--from 'sparkles' is no scene; give 1-11 or a part of a name: show_title_card"},
        {{"play", "--from", "12"}, "--from '12' is no scene"},
        {{"play", "--pace", "turbo"}, "--pace takes period or native, not 'turbo'"},
        {{"play", "--pictures", "/nonexistent"}, "--pictures '/nonexistent' does not exist"},
        {{"record"}, "record needs something to write"},
        {{"record", "demo.avi"}, "OUTPUT 'demo.avi' names no format"},
        {{"record", "a.mkv", "b.gif", "./a.mkv"}, "./a.mkv: named by both OUTPUT 1 and OUTPUT 3"},
        {{"record", "--fps", "0", "demo.mkv"}, "--fps takes a whole number from 1 to 70, or monitor"},
        {{"record", "--fps", "30", "clip.gif"}, "--fps applies to .mkv, .mp4 and .webm outputs only"},
        {{"record", "--from", "5", "--to", "4", "demo.mkv"}, "--from 5 comes after --to 4"},
        {{"play", "--at", "1:75"},
         "--at takes a moment: seconds (83.2), m:ss.s (1:23.2), SCENE+SECONDS (fountain+2.5), SCENE or a refresh "
         "(r8349), not '1:75'"},
        {{"play", "--at", "-2.5"}, "--at '-2.5' is before the start of the run"},
        // Past what 64-bit nanoseconds hold, in every command: past the end,
        // never wrapped round to a moment inside the run.
        {{"play", "--at", "18446744083.709551616"}, "--at '18446744083.709551616' is past the end of the run"},
        {{"record", "--at", "153722868:00", "a.gif"}, "--at '153722868:00' is past the end of the run"},
        {{"record", "--at", "5", "--until", "r646432046292", "a.gif"}, "--until 'r646432046292' is past the end"},
        {{"record", "--pictures", source_pictures.string(), "--at", "5", "--for", "9223372036", "a.gif"},
         "--at 5 --for 9223372036 goes past the end of the run"},
        {{"shot", "--at", "99999999999", "a.png"}, "--at '99999999999' is past the end of the run"},
        {{"shot", "--pictures", source_pictures.string(), "--at", "9200000", "a.png"},
         "--at 9200000 is past the end of the run ("},
        {{"shot", "--pictures", source_pictures.string(), "--at", "r99999", "a.png"},
         "--at r99999 is past the end of the run ("},
        {{"play", "--at", "5", "--from", "3"}, "--at and --from both say where to start"},
        {{"play", "--pictures", source_pictures.string(), "--at", "20:00"}, "--at 20:00 is past the end of the run ("},
        {{"play", "--pace", "native", "--at", "fountain+2"}, "--at fountain+2 is not a scene's start"},
        {{"record", "--at", "5", "--from", "3", "a.mkv"}, "--at does not go with --from or --to"},
        {{"record", "--at", "5", "--to", "3", "a.mkv"}, "--at does not go with --from or --to"},
        {{"record", "--for", "5", "a.mkv"}, "--for needs --at"},
        {{"record", "--until", "9", "a.mkv"}, "--until needs --at"},
        {{"record", "--at", "5", "--for", "2", "--until", "9", "a.mkv"}, "--for and --until both say"},
        {{"record", "--at", "5", "--for", "0", "a.mkv"}, "--for takes a length of time"},
        {{"record", "--at", "fountain+x", "a.mkv"}, "--at takes a moment"},
        {{"record", "--pictures", source_pictures.string(), "--at", "9999", "a.mkv"}, "--at 9999 is past the end"},
        {{"record", "--pictures", source_pictures.string(), "--at", "10", "--until", "9", "a.mkv"},
         "--until 9 is not after --at 10"},
        {{"record", "--pictures", source_pictures.string(), "--at", "2:20", "--for", "1:00", "a.mkv"},
         "goes past the end of the run"},
        {{"record", "--pace", "native", "--at", "fountain", "a.mkv"}, "--at needs the period pace"},
        {{"shot", "a.png"}, "shot needs --at MOMENT"},
        {{"shot", "--at", "5"}, "shot needs OUT"},
        {{"shot", "--at", "nope+2", "a.png"}, "--at 'nope' is no scene"},
        {{"shot", "--at", "5", "a.jpg"}, "OUT 'a.jpg' does not end in .png"},
        {{"shot", "--pictures", source_pictures.string(), "--at", "5", "--at", "3:00", "a.png"},
         "--at 3:00 is past the end of the run ("},
        {{"shot", "--pictures", source_pictures.string(), "--pace", "native", "--at", "30", "a.png"},
         "--at 30 is not a scene's start"},
        {{"decode", "in.pcx"}, "decode needs OUT"},
        {{"decode", "in.pcx", "out.jpg"}, "OUT 'out.jpg' does not end in .png"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const Outcome o = tool(folder, c.args);
        EXPECT_EQ(o.status, 2) << shown << o.err;
        const auto lines = testing::lines_of(o.err);
        ASSERT_EQ(lines.size(), 1u) << shown << o.err;
        EXPECT_EQ(lines[0].rfind("treize-tool: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << shown << "gave: " << lines[0];
        EXPECT_TRUE(o.out.empty()) << shown << o.out;
        EXPECT_TRUE(testing::names_in(folder).empty()) << shown;
    }
}

// Any whole number of 64 bits seeds the run; the generators see it modulo 2^32.
TEST(ToolCommandLine, SeedsThatAgreeModulo2To32GiveTheSameRun) {
    const auto folder = testing::fresh_test_folder();
    const auto trace_of = [&](const std::string& seed) {
        const Outcome o = tool(folder, {"record", "--seed", seed, "--pictures", source_pictures.string(), "--to",
                                        "3", "--trace", "t.jsonl", "--overwrite"});
        EXPECT_EQ(o.status, 0) << seed << ": " << o.err;
        return testing::read_whole_file(folder / "t.jsonl");
    };
    const std::string low = trace_of("4294967295");
    EXPECT_EQ(trace_of("18446744073709551615"), low);
    EXPECT_EQ(trace_of("-1"), low);
    EXPECT_NE(trace_of("4294967294"), low);
}

TEST(SceneNames, ANumberANameOrAUniquePartOfOne) {
    const struct {
        const char* word;
        int number;
    } cases[] = {
        {"1", 1},          {"7", 7},          {"11", 11},
        {"show_title_card", 1}, {"fountain", 11},  {"run_fountain", 11},
        {"heart_stamps", 6}, {"arrow", 7},
        {"title", 1},      {"TITLE_CARD", 1},
        // A whole name wins over the longer names that hold it.
        {"run_wandering_diamond", 5}, {"wandering_diamond", 5},
        {"paced", 8},
        {"0", 0}, {"12", 0}, {"heart", 0}, {"diamond", 0}, {"", 0}, {"nothing", 0}, {"run_nothing", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_scene(c.word).number, c.number) << c.word;
    EXPECT_EQ(choose_scene("stamps").error,
              "'stamps' could be run_diamond_stamps, run_heart_stamps or run_heart_and_arrow_stamps");
}

struct TraceLine {
    int index = 0;
    double virtual_ms = 0;
};

std::vector<TraceLine> read_trace(const fs::path& path) {
    std::vector<TraceLine> lines;
    for (const std::string& line : testing::lines_of(testing::read_whole_file(path))) {
        const auto index = line.find("\"index\":"), time = line.find("\"virtual_ms\":");
        if (index != std::string::npos && time != std::string::npos)
            lines.push_back({std::stoi(line.substr(index + 8)), std::stod(line.substr(time + 13))});
    }
    return lines;
}

// m:ss.sss
double clock_seconds(const std::string& text) {
    const auto colon = text.find(':');
    return std::stod(text.substr(0, colon)) * 60 + std::stod(text.substr(colon + 1));
}

// The first refresh that begins at or after `time_ms` of a trace.
std::int64_t first_refresh_from_ms(double time_ms) {
    const auto ns = static_cast<std::int64_t>(std::llround(time_ms * 1e6));
    const std::int64_t shown = refresh_shown_at(ns);
    return refresh_time_ns(shown) < ns ? shown + 1 : shown;
}

// Each scene starts at the first refresh that begins once the one before it
// returned and the demo's mode sets between them are done (graphics mode
// before the title card, text mode and graphics mode again after the sun
// intro), and lasts up to the first refresh that begins once it returned, as
// the trace says: its start cut to the millisecond (typed back, it names the
// same refresh), its length the refreshes it shows.
TEST(ScenesCommand, ElevenScenesWhoseTimesAgreeWithATrace) {
    constexpr int mode_sets_before[] = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    const double mode_set_ms = static_cast<double>(period_cost_ns(Cost::mode_set)) / 1e6;
    const auto folder = testing::fresh_test_folder();
    const Outcome scenes = tool(folder, {"scenes", "--seed", "1", "--pictures", source_pictures.string()});
    ASSERT_EQ(scenes.status, 0) << scenes.err;
    const auto lines = testing::lines_of(scenes.out);
    ASSERT_EQ(lines.size(), 11u) << scenes.out;

    ASSERT_EQ(tool(folder, {"record", "--seed", "1", "--pictures", source_pictures.string(), "--trace", "t.jsonl"})
                  .status,
              0);
    const auto trace = read_trace(folder / "t.jsonl");
    ASSERT_EQ(trace.size(), 11u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // "number  routine  m:ss.sss  length s  what it shows"
        std::istringstream row(lines[i]);
        int number = 0;
        std::string routine, start, unit, shows;
        double length_s = 0;
        row >> number >> routine >> start >> length_s >> unit;
        std::getline(row, shows);
        ASSERT_TRUE(row || row.eof()) << lines[i];
        EXPECT_EQ(number, static_cast<int>(i) + 1);
        EXPECT_EQ(unit, "s") << lines[i];
        const double previous_end_ms = i == 0 ? 0 : trace[i - 1].virtual_ms;
        const std::int64_t first = first_refresh_from_ms(previous_end_ms + mode_sets_before[i] * mode_set_ms);
        const std::int64_t end = first_refresh_from_ms(trace[i].virtual_ms);
        EXPECT_EQ(refresh_shown_at(static_cast<std::int64_t>(std::llround(clock_seconds(start) * 1e9))), first)
            << lines[i];
        EXPECT_NEAR(length_s, static_cast<double>(refresh_time_ns(end) - refresh_time_ns(first)) / 1e9, 0.0005)
            << lines[i];
        EXPECT_GT(shows.size(), 10u) << lines[i];
    }
    EXPECT_NE(lines[10].find("run_fountain"), std::string::npos);
}

// An unseeded run's clock goes on with the run, so its times are not those
// of a seed; scenes names the clock's start that gives them again.
TEST(ScenesCommand, AnUnseededRunNamesTheClockThatGivesItsTimesAgain) {
    const auto folder = testing::fresh_test_folder();
    const std::vector<std::string> scenes = {"scenes", "--pictures", source_pictures.string()};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), scenes.begin(), scenes.end());
        return tool(folder, more);
    };
    const Outcome unseeded = with({});
    ASSERT_EQ(unseeded.status, 0) << unseeded.err;
    const std::string said = "treize-tool: clock ";
    ASSERT_EQ(unseeded.err.rfind(said, 0), 0u) << unseeded.err;
    const std::string start = unseeded.err.substr(said.size(), unseeded.err.find(' ', said.size()) - said.size());
    EXPECT_EQ(unseeded.err, said + start + " (the time of day at the start; --clock " + start +
                                " gives these times again)\n");
    const Outcome again = with({"--clock", start});
    EXPECT_EQ(again.out, unseeded.out);
    EXPECT_EQ(again.err, "");
    // The listing counts whole refreshes, which a clock's run and a seed's may
    // share; their traces (draws, screens, times) tell them apart.
    const auto trace_with = [&](const std::string& option) {
        const std::string trace = option.substr(2) + ".jsonl";
        const Outcome o =
            tool(folder, {"record", "--pictures", source_pictures.string(), option, "1767329000", "--trace", trace});
        EXPECT_EQ(o.status, 0) << o.err;
        return testing::read_whole_file(folder / trace);
    };
    EXPECT_NE(trace_with("--clock"), trace_with("--seed"))
        << "with a clock, the diamonds and the fountain each read the time of day at their start";
}

// Scenes after a picture that would stop the demo never run: they have no times.
TEST(ScenesCommand, APictureThatWouldStopTheDemoEndsTheTimes) {
    const auto folder = testing::fresh_test_folder();
    const fs::path pictures = folder / "pictures";
    fs::create_directories(pictures);
    for (const auto& e : fs::directory_iterator(source_pictures))
        if (e.path().extension() == ".pcx" && e.path().filename() != "great.pcx")
            fs::copy_file(e.path(), pictures / e.path().filename());
    const Outcome o = tool(folder, {"scenes", "--seed", "1", "--pictures", pictures.string()});
    EXPECT_EQ(o.status, 1);
    const auto lines = testing::lines_of(o.out);
    ASSERT_EQ(lines.size(), 11u) << o.out;
    EXPECT_NE(lines[8].find(" s  "), std::string::npos) << "scene 9 has its times: " << lines[8];
    for (const std::size_t i : {9u, 10u}) EXPECT_NE(lines[i].find(" -  "), std::string::npos) << lines[i];
    EXPECT_EQ(testing::lines_of(o.err).size(), 1u) << o.err;
    EXPECT_NE(o.err.find((pictures / "great.pcx").string() + ": missing"), std::string::npos) << o.err;
}

// A scene recorded alone lasts what `scenes` says, to its millisecond: from
// its first refresh to the next scene's first (to its return for the last).
// A recording from the first scene holds the run's first refresh, before the
// title, too.
TEST(RecordCommand, AClipOfOneSceneLastsWhatScenesSays) {
    const auto folder = testing::fresh_test_folder();
    const std::vector<std::string> run = {"--seed", "1", "--pictures", source_pictures.string()};
    auto args = run;
    args.insert(args.begin(), "scenes");
    const Outcome scenes = tool(folder, args);
    ASSERT_EQ(scenes.status, 0) << scenes.err;
    const auto listing = testing::lines_of(scenes.out);
    ASSERT_EQ(listing.size(), 11u) << scenes.out;
    const double refresh_ms = static_cast<double>(refresh_time_ns(1)) / 1e6;
    const struct {
        std::string scene;
        int number;
        double more_ms;  // what the clip holds besides the scene
    } cases[] = {
        {"title_card", 1, refresh_ms},
        {"sun_intro", 2, 0},
        {"drifting", 3, 0},
        {"diamond_stamps", 4, 0},
        {"arrow", 7, 0},
        {"fountain", 11, 0},
    };
    for (const auto& c : cases) {
        std::istringstream row(listing[static_cast<std::size_t>(c.number - 1)]);
        int number = 0;
        std::string routine, start;
        double listed_s = 0;
        row >> number >> routine >> start >> listed_s;
        fs::remove_all(folder / "frames");
        args = run;
        args.insert(args.begin(), "record");
        args.insert(args.end(), {"--from", c.scene, "--to", c.scene, "frames/"});
        const Outcome clip = tool(folder, args);
        ASSERT_EQ(clip.status, 0) << clip.err;
        const auto index = testing::lines_of(testing::read_whole_file(folder / "frames" / "frames.csv"));
        ASSERT_GE(index.size(), 2u);
        const std::string& end = index.back();  // "refreshes,time_ms,,run_refresh" marks where the last picture ends
        const double clip_ms = std::stod(end.substr(end.find(',') + 1));
        EXPECT_NEAR(clip_ms, listed_s * 1000 + c.more_ms, 0.5) << c.scene << ": " << listing[number - 1];
    }
}

// The free pictures with nous.pcx replaced by a file that is not a picture.
fs::path pictures_with_broken_slide(const fs::path& folder) {
    const fs::path pictures = folder / "pictures";
    fs::create_directories(pictures);
    for (const auto& e : fs::directory_iterator(source_pictures))
        if (e.path().extension() == ".pcx") fs::copy_file(e.path(), pictures / e.path().filename());
    fs::remove(pictures / "nous.pcx");
    std::ofstream(pictures / "nous.pcx") << "not a picture";
    return pictures;
}

TEST(RecordCommand, APictureThatWouldStopTheDemoIsNamedBeforeAnythingIsRendered) {
    const auto folder = testing::fresh_test_folder();
    const fs::path pictures = pictures_with_broken_slide(folder);
    const Outcome o = tool(folder, {"record", "--pictures", pictures.string(), "--trace", "t.jsonl", "demo.mkv"});
    EXPECT_EQ(o.status, 1);
    // The demo's own message, as the demo writes it, on stdout.
    EXPECT_NE(o.out.find("Erreur: le fichier n'est pas une image 8 bits !\n"), std::string::npos) << o.out;
    const auto lines = testing::lines_of(o.err);
    ASSERT_EQ(lines.size(), 1u) << o.err;
    EXPECT_NE(lines[0].find((pictures / "nous.pcx").string() + ": 13 bytes, too short"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("run_slide_show"), std::string::npos) << lines[0];
    EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{"pictures"}) << "no output, no trace";

    // A range that ends before the slide show does not read the picture.
    EXPECT_EQ(tool(folder, {"record", "--pictures", pictures.string(), "--to", "3", "clip.gif"}).status, 0);
}

// The picture breaks after the check, while the scenes before the recorded
// one run unseen: the run stops there and leaves no output.
TEST(RecordCommand, APictureThatFailsDuringTheRunLeavesNoOutput) {
    const auto folder = testing::fresh_test_folder();
    const fs::path pictures = pictures_with_broken_slide(folder);
    fs::copy_file(source_pictures / "nous.pcx", pictures / "nous.pcx", fs::copy_options::overwrite_existing);
    testing::Child child({{TREIZE_TOOL, "record", "--pictures", pictures.string(), "--from", "10", "--to", "10",
                           "--trace", "t.jsonl", "slides.gif"},
                          folder,
                          std::nullopt},
                         folder / "stderr.txt");
    // The outputs are opened after the check and before the run: once the tool
    // holds a file in the folder (by whatever temporary name), the check is over.
    const auto holds_an_output = [&] {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child.pid()) + "/fd", error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target.rfind(folder.string() + "/", 0) == 0 && target.rfind(pictures.string(), 0) != 0 &&
                target.find("stderr.txt") == std::string::npos)
                return true;
        }
        return false;
    };
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!holds_an_output() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(holds_an_output());
    kill(child.pid(), SIGSTOP);
    std::ofstream(pictures / "nous.pcx", std::ios::trunc) << "gone bad";
    kill(child.pid(), SIGCONT);
    EXPECT_EQ(child.wait(60s), 1) << testing::read_whole_file(folder / "stderr.txt");
    const auto names = testing::names_in(folder);
    EXPECT_EQ(std::count(names.begin(), names.end(), "slides.gif"), 0);
    for (const std::string& name : names) EXPECT_EQ(name.find("slides.gif"), std::string::npos) << name;
    // The same English line as the check before the run gives.
    const auto lines = testing::lines_of(testing::read_whole_file(folder / "stderr.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("treize-tool: " + (pictures / "nous.pcx").string() + ": 8 bytes, too short", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("; treize-tool play --pictures "), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace treize
