#include "platform/record/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A run seen by a Progress with a clock the test moves: each step is one
// refresh of virtual time `virtual_step` apart and `real_step` of real time.
struct ProgressRun {
    std::FILE* out = std::tmpfile();
    Clock::time_point now = Clock::time_point{} + 1h;
    std::int64_t frames = 0;

    // The first `unseen` steps take a tenth of `real_step` each, as scenes run
    // unseen before a recorded part do.
    std::string run(ProgressSettings settings, int columns, int steps, std::chrono::milliseconds real_step,
                    std::int64_t virtual_step, int status = 0, int unseen = 0) {
        {
            Progress progress(true, std::move(settings), out, columns, [this] { return now; });
            progress.on_scene_begin(10, "run_slide_show", 0);
            VgaState vga;
            std::int64_t t = 0;
            for (int i = 0; i < steps; ++i) {
                now += i < unseen ? real_step / 10 : real_step;
                t += virtual_step;
                ++frames;
                progress.on_refresh(MonitorSample{vga, i, t, false});
            }
            progress.on_run_end(t, status);
        }
        std::rewind(out);
        std::string text;
        for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
        std::fclose(out);
        return text;
    }
};

// The progress lines of `text` (each drawn after a carriage return) and the
// lines written after them.
std::vector<std::string> drawn_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            if (!current.empty()) lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

TEST(Progress, ShowsPercentAndTimeLeftWithinTheTerminalWidthThenASummary) {
    const auto folder = testing::fresh_test_folder();
    std::ofstream(folder / "clip.gif") << std::string(2600, 'x');
    ProgressRun r;
    ProgressSettings settings;
    settings.output = folder / "clip.gif";
    settings.frames = [&r] { return r.frames; };
    settings.length_ns = [] { return std::int64_t{20'000'000'000}; };
    settings.total_ns = 20'000'000'000;
    settings.clock = RunClock{"seed", 1767225600};
    // 20 s of virtual time in 4 s of real time: five times real time.
    const std::string text = r.run(settings, 50, 160, 25ms, 125'000'000);
    const std::vector<std::string> lines = drawn_lines(text);
    ASSERT_GE(lines.size(), 3u) << text;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // "\033[K" clears what a longer line before left; it takes no column.
        const std::string shown = lines[i].substr(0, lines[i].find('\033'));
        EXPECT_LE(shown.size(), 49u) << "never wraps: " << shown;
    }
    // Half-way: 2 s of real time gone at five times real time, 10 s of virtual time left.
    bool half_way = false;
    for (const std::string& line : lines)
        half_way = half_way || (line.find(" 50%") != std::string::npos && line.find("0:02.0 left") != std::string::npos);
    EXPECT_TRUE(half_way) << text;
    const std::string& summary = lines.back();
    EXPECT_EQ(text.back(), '\n');
    for (const std::string& part : {(folder / "clip.gif").string() + ": ", std::string("160 frames"),
                                   std::string("0:20.0 long"), std::string("3 KB"), std::string("5.0x real time"),
                                   std::string("seed 1767225600")})
        EXPECT_NE(summary.find(part), std::string::npos) << part << " in " << summary;
}

// The scenes before the recorded part run far faster than it: the time left
// comes from the speed of the part itself.
TEST(Progress, TimeLeftIsReckonedAtTheRecordedPartsOwnSpeed) {
    ProgressRun r;
    ProgressSettings settings;
    settings.output = "clip.gif";
    settings.frames = [&r] { return r.frames; };
    settings.begin_ns = 125 * 125'000'000LL;
    settings.total_ns = 160 * 125'000'000LL;
    // 125 unseen steps in a quarter of a second, then the part at five times real time.
    const std::string text = r.run(settings, 100, 285, 25ms, 125'000'000, 0, 125);
    bool half_way = false;
    for (const std::string& line : drawn_lines(text))
        half_way = half_way || (line.find(" 50%") != std::string::npos && line.find("0:02.0 left") != std::string::npos &&
                                line.find("5.0x real time") != std::string::npos);
    EXPECT_TRUE(half_way) << text;
}

// What went through a pipe or to a device has no size there: the summary
// gives none rather than 0 bytes, and names standard output in words.
TEST(Progress, ASummaryOfAPipeOrADeviceGivesNoSize) {
    const struct {
        const char* output;
        const char* summary;  // how the last line begins
    } cases[] = {
        {"/dev/null", "/dev/null: 40 frames, 0:04.0 long, made at "},
        // `-`, opened as /dev/stdout, is named in words.
        {"/dev/stdout", "standard output: 40 frames, 0:04.0 long"},
    };
    for (const auto& c : cases) {
        ProgressRun r;
        ProgressSettings settings;
        settings.output = c.output;
        settings.frames = [&r] { return r.frames; };
        const std::vector<std::string> lines = drawn_lines(r.run(settings, 80, 40, 50ms, 100'000'000));
        ASSERT_FALSE(lines.empty()) << c.output;
        EXPECT_EQ(lines.back().rfind(c.summary, 0), 0u) << lines.back();
    }
}

TEST(Progress, ARunOfLessThanASecondShowsNoLineAndAFailedRunNoSummary) {
    ProgressSettings trace_only;
    trace_only.output = "trace.jsonl";
    EXPECT_EQ(ProgressRun().run(trace_only, 80, 10, 50ms, 100'000'000), "") << "half a second, no frames";
    const std::string long_one = ProgressRun().run(trace_only, 80, 40, 50ms, 100'000'000);
    EXPECT_NE(long_one.find("run_slide_show"), std::string::npos) << "two seconds: shown";
    EXPECT_NE(long_one.find("trace.jsonl: "), std::string::npos) << long_one;

    const std::string failed = ProgressRun().run(trace_only, 80, 40, 50ms, 100'000'000, 1);
    EXPECT_EQ(failed.find("trace.jsonl: "), std::string::npos) << failed;
    EXPECT_EQ(failed.back(), '\n') << "the error that follows starts on a line of its own";
}

}  // namespace
}  // namespace treize
