// Moments on the command line: the one grammar, treize-tool shot, and record
// of a stretch between moments, against what a recording of the same refreshes holds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/run_options.h"
#include "apps/scene_timing.h"
#include "demo/demo.h"
#include "machine/moment.h"
#include "platform/clock_text.h"
#include "support/child_process.h"
#include "support/indexed_png.h"
#include "support/source_tree.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Moments, SecondsMinutesOrASceneWithAnOffset) {
    const struct {
        const char* word;
        int scene;
        std::int64_t offset_ns;
    } good[] = {
        {"0", 0, 0},
        {"83.2", 0, 83'200'000'000},
        {"83.245", 0, 83'245'000'000},
        {"0.0000000015", 0, 2},  // past the ninth decimal, rounded
        {"1:23.2", 0, 83'200'000'000},
        {"0:05", 0, 5'000'000'000},
        {"12:00.25", 0, 720'250'000'000},
        {"fountain+2.5", 11, 2'500'000'000},
        {"FOUNTAIN+1:02.5", 11, 62'500'000'000},
        {"fountain", 11, 0},
        {"3+0.5", 3, 500'000'000},
        {"heart_stamps+1", 6, 1'000'000'000},
        {"r0", 0, 0},
        {"r8349", 0, refresh_time_ns(8349)},
        {"R1", 0, refresh_time_ns(1)},
        {"0000000000000000000000005", 0, 5'000'000'000},  // any number of digits, checked, not cut
        {"9223372036.854775807", 0, INT64_MAX},
        {"153722867:00", 0, 153'722'867LL * 60 * 1'000'000'000},
    };
    for (const auto& c : good) {
        const MomentChoice choice = choose_moment(c.word);
        ASSERT_TRUE(choice.target) << c.word << ": " << choice.error;
        EXPECT_EQ(choice.target->scene, c.scene) << c.word;
        EXPECT_EQ(choice.target->offset_ns, c.offset_ns) << c.word;
    }
    const std::string forms =
        "takes a moment: seconds (83.2), m:ss.s (1:23.2), SCENE+SECONDS (fountain+2.5), SCENE or a refresh (r8349)";
    const std::string past = "is past the end of the run";
    const struct {
        const char* word;
        std::string error;
    } bad[] = {
        {"", forms},
        {"abc", forms},
        {"1:5", forms},
        {"1:60", forms},
        {"1:05:00", forms},
        {"83.", forms},
        {".5", forms},
        {"8e1", forms},
        {"+5", forms},
        {"fountain+", forms},
        {"fountain+x", forms},
        {"fountain-2", forms},
        {"0x10", forms},
        {" 5", forms},
        {"-1", "'-1' is before the start of the run"},
        {"-0:01.5", "'-0:01.5' is before the start of the run"},
        {"nope+2", "'nope' is no scene; give 1-11"},
        {"12+1", "'12' is no scene: they are numbered 1 to 11"},
        {"heart", "'heart' could be run_heart_stamps or run_heart_and_arrow_stamps"},
        {"r-5", forms},
        {"r5.5", forms},
        {"fountain+r5", forms},
        {"r8349x", forms},
        {"-r5", "'-r5' is before the start of the run"},
        // Past what 64-bit nanoseconds hold: refused, never wrapped round to a
        // moment inside the run.
        {"18446744083.709551616", past},
        {"9223372036.854775808", past},
        {"99999999999", past},
        {"153722868:00", past},
        {"99999999999999999999:00", past},
        {"fountain+9223372037", past},
        {"r646432046292", past},
        {"r99999999999999999999999", past},
    };
    for (const auto& c : bad) {
        const MomentChoice choice = choose_moment(c.word);
        EXPECT_FALSE(choice.target) << c.word;
        EXPECT_NE(choice.error.find(c.error), std::string::npos) << c.word << " gave: " << choice.error;
    }
    EXPECT_EQ(moment_text(123'449'499'999), "2:03.449");
    EXPECT_EQ(moment_text(123'449'500'000), "2:03.450");
}


struct Outcome {
    std::optional<int> status;
    std::string err;
};

// treize-tool with `args` (seed 1 unless told, the free pictures), in `folder`, without a display.
Outcome run_tool(const fs::path& folder, const std::string& command, std::vector<std::string> args,
                 const std::string& seed = "1") {
    std::vector<std::string> argv = {TREIZE_TOOL, command, "--seed", seed, "--pictures", source_pictures.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::Child child({argv, folder, std::nullopt});
    Outcome o;
    o.status = child.wait(120s);
    o.err = child.err();
    return o;
}

// Seconds with nine decimals: exactly `ns`.
std::string seconds_text(std::int64_t ns) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / 1'000'000'000),
                  static_cast<long long>(ns % 1'000'000'000));
    return text;
}

// A shot at a moment in every scene is the frame that a PNG-folder recording
// from the refresh on screen there starts with, and its --scale form is
// exactly that frame in blocks of 5 x 6. The scaled shots are asked for from
// the last moment back to the first, so that each one seeks back.
TEST(ShotCommand, IsTheRecordedFrameOfItsRefreshInEveryScene) {
    const auto folder = testing::fresh_test_folder();
    const auto spans = time_scenes(testing::TestMachine::default_options());
    std::vector<std::string> moments;
    std::vector<std::int64_t> refreshes;
    for (const SceneSpan& span : spans) {
        const std::int64_t t = span.begin_ns + (span.end_ns - span.begin_ns) * 37 / 100;
        moments.push_back(seconds_text(t));
        // The refresh on the monitor at t: the last to begin at or before it.
        std::int64_t r = t * 1007 / 14'368'000'000;
        while (refresh_time_ns(r + 1) <= t) ++r;
        while (refresh_time_ns(r) > t) --r;
        refreshes.push_back(r);
    }
    std::vector<std::string> args;
    for (const auto& m : moments) args.insert(args.end(), {"--at", m});
    args.push_back("shot.png");
    const Outcome shot = run_tool(folder, "shot", args);
    ASSERT_EQ(shot.status, 0) << shot.err;
    args.clear();
    for (auto m = moments.rbegin(); m != moments.rend(); ++m) args.insert(args.end(), {"--at", *m});
    args.insert(args.end(), {"big.png", "--scale"});
    ASSERT_EQ(run_tool(folder, "shot", args).status, 0);

    for (std::size_t i = 0; i < moments.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "-%02zu", i + 1);
        const std::string frames = "scene" + std::to_string(i + 1) + "/";
        const Outcome record = run_tool(
            folder, "record", {"--at", seconds_text(refresh_time_ns(refreshes[i])), "--for", "0.01", frames});
        ASSERT_EQ(record.status, 0) << record.err;
        const auto recorded = testing::read_indexed_png(folder / frames / "000000.png");
        const auto taken = testing::read_indexed_png(folder / ("shot" + std::string(number) + ".png"));
        ASSERT_EQ(taken.width, screen_width) << moments[i];
        ASSERT_EQ(taken.height, screen_height);
        EXPECT_TRUE(taken.indexed);
        EXPECT_EQ(taken.pixels, recorded.pixels) << "scene " << i + 1 << " at " << moments[i];
        EXPECT_EQ(taken.palette, recorded.palette) << "scene " << i + 1;
        EXPECT_NE(shot.err.find(refresh_clock_text(refreshes[i]) + ","), std::string::npos) << shot.err;

        std::snprintf(number, sizeof number, "-%02zu", moments.size() - i);
        const auto big = testing::read_indexed_png(folder / ("big" + std::string(number) + ".png"));
        ASSERT_EQ(big.width, 1600);
        ASSERT_EQ(big.height, 1200);
        EXPECT_EQ(big.palette, taken.palette);
        bool blocks = true;
        for (int y = 0; y < 1200 && blocks; ++y)
            for (int x = 0; x < 1600 && blocks; ++x)
                blocks = big.pixels[static_cast<std::size_t>(y * 1600 + x)] ==
                         taken.pixels[static_cast<std::size_t>(y / 6 * 320 + x / 5)];
        EXPECT_TRUE(blocks) << "scene " << i + 1;
    }
}

// --size names the picture a shot writes, each pixel a block as at record's
// --size; --scale, the older spelling of --size 1600x1200, writes the same bytes.
TEST(ShotCommand, SizeGivesTheBlocksAndScaleIsItsOlderSpelling) {
    const auto folder = testing::fresh_test_folder();
    ASSERT_EQ(run_tool(folder, "shot", {"--at", "1:23.2", "plain.png"}).status, 0);
    const auto plain = testing::read_indexed_png(folder / "plain.png");
    ASSERT_EQ(plain.width, screen_width);
    const struct {
        std::vector<std::string> option;
        int block_width, block_height;
    } cases[] = {
        {{"--size", "320x200"}, 1, 1},
        {{"--size", "1600x1200"}, 5, 6},
        {{"--scale"}, 5, 6},
        {{"--size", "3200x2400"}, 10, 12},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--at", "1:23.2", "-y", "out.png"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        const Outcome o = run_tool(folder, "shot", args);
        ASSERT_EQ(o.status, 0) << c.option[0] << ": " << o.err;
        const auto out = testing::read_indexed_png(folder / "out.png");
        ASSERT_EQ(out.width, screen_width * c.block_width) << c.option.back();
        ASSERT_EQ(out.height, screen_height * c.block_height) << c.option.back();
        EXPECT_EQ(out.palette, plain.palette);
        bool blocks = true;
        for (int y = 0; y < out.height && blocks; ++y)
            for (int x = 0; x < out.width && blocks; ++x)
                blocks = out.pixels[static_cast<std::size_t>(y * out.width + x)] ==
                         plain.pixels[static_cast<std::size_t>(y / c.block_height * screen_width + x / c.block_width)];
        EXPECT_TRUE(blocks) << c.option.back();
        if (c.option[0] == "--scale") {
            ASSERT_EQ(run_tool(folder, "shot", {"--at", "1:23.2", "-y", "--size", "1600x1200", "sized.png"}).status, 0);
            EXPECT_EQ(testing::read_whole_file(folder / "out.png"), testing::read_whole_file(folder / "sized.png"));
        }
    }
}

// The refresh on the monitor at `t`, found by walking the refreshes' own
// times: the last to begin at or before it.
std::int64_t reference_shown_at(std::int64_t t) {
    std::int64_t r = t / refresh_time_ns(1);
    while (refresh_time_ns(r + 1) <= t) ++r;
    while (r > 0 && refresh_time_ns(r) > t) --r;
    return r;
}

// The refresh that shot reports for the moment it took ("1:59.125 · r8349,").
std::vector<std::int64_t> refreshes_reported(const std::string& err) {
    std::vector<std::int64_t> refreshes;
    for (const std::string& line : testing::lines_of(err)) {
        const auto at = line.find("\u00b7 r");
        if (at != std::string::npos) refreshes.push_back(std::stoll(line.substr(at + 4)));
    }
    return refreshes;
}

// One moment, one refresh: for every scene start (by name, and as SCENE+0),
// moments inside a refresh, exactly at a refresh's start and a nanosecond
// before it, the last refresh, and rN, shot names the refresh the rule gives
// and a recording from the same moment starts with the same picture; with
// two seeds, whose scenes start at different times.
TEST(MomentRule, ShotAndRecordLandEveryMomentOnTheSameRefresh) {
    const auto folder = testing::fresh_test_folder();
    for (const char* seed : {"1", "4242"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        MachineOptions options = testing::TestMachine::default_options();
        options.seed = std::stoll(seed);
        const auto spans = time_scenes(options);
        struct Case {
            std::string moment;
            std::int64_t refresh;
        };
        std::vector<Case> cases;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            // A scene alone is its first refresh: the first to begin at or after its start.
            std::int64_t first = reference_shown_at(spans[i].begin_ns);
            if (refresh_time_ns(first) < spans[i].begin_ns) ++first;
            if (i % 3 == 0) cases.push_back({std::string(demo_scenes[i].name), first});
            if (i % 3 == 1) cases.push_back({std::to_string(i + 1) + "+0", first});
            // A millisecond in, the monitor may still show the refresh before the scene's first.
            if (i % 3 == 2)
                cases.push_back({std::to_string(i + 1) + "+0.001", reference_shown_at(spans[i].begin_ns + 1'000'000)});
        }
        const std::int64_t k = 5000;
        cases.push_back({seconds_text(refresh_time_ns(k)), k});
        cases.push_back({seconds_text(refresh_time_ns(k) - 1), k - 1});
        cases.push_back({seconds_text(refresh_time_ns(k) + 7'000'000), k});
        cases.push_back({std::string("r").append(std::to_string(k + 1)), k + 1});
        cases.push_back({seconds_text(spans.back().end_ns - 1), reference_shown_at(spans.back().end_ns - 1)});

        std::vector<std::string> args;
        for (const Case& c : cases) args.insert(args.end(), {"--at", c.moment});
        args.insert(args.end(), {"shot.png", "-y"});
        const Outcome shot = run_tool(folder, "shot", args, seed);
        ASSERT_EQ(shot.status, 0) << shot.err;
        const std::vector<std::int64_t> reported = refreshes_reported(shot.err);
        ASSERT_EQ(reported.size(), cases.size()) << shot.err;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(reported[i], c.refresh) << c.moment;
            char number[24];
            std::snprintf(number, sizeof number, "-%02zu", i + 1);
            fs::remove_all(folder / "frames");
            const Outcome record = run_tool(folder, "record", {"--at", c.moment, "--for", "0.001", "frames/"}, seed);
            ASSERT_EQ(record.status, 0) << c.moment << ": " << record.err;
            const auto recorded = testing::read_indexed_png(folder / "frames" / "000000.png");
            const auto taken = testing::read_indexed_png(folder / ("shot" + std::string(number) + ".png"));
            EXPECT_EQ(taken.pixels, recorded.pixels) << c.moment;
            EXPECT_EQ(taken.palette, recorded.palette) << c.moment;
        }
    }
}

// Whether process `pid` has a handler of its own for `signo`.
bool catches_signal(pid_t pid, int signo) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signo - 1)) & 1;
    return false;
}

// Ctrl+C while shot runs (in its timing run, running on to a moment, or
// seeking back to the next) ends it at once with status 130 and no PNG, or,
// once the run is done, with both PNGs whole. The moments are the end of the
// run and then its start, so that the run plays through and seeks back. The
// signal comes at fractions of what the command takes here once it catches
// the signal, measured first, so that it falls in each of those however fast the run is.
TEST(ShotCommand, ACtrlCStopsItWhereverItIs) {
    const auto start_shot = [](const std::filesystem::path& folder) {
        auto run = std::make_unique<testing::Child>(
            testing::Launch{{TREIZE_TOOL, "shot", "--seed", "1", "--pictures", source_pictures.string(), "--at", "2:25",
                             "--at", "1", "shot.png"},
                            folder,
                            std::nullopt});
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (!catches_signal(run->pid(), SIGINT) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        return run;
    };
    const auto whole = start_shot(testing::fresh_test_folder());
    const auto timed_from = std::chrono::steady_clock::now();
    ASSERT_EQ(whole->wait(30s), 0) << whole->err();
    const auto takes = std::chrono::steady_clock::now() - timed_from;
    for (const double fraction : {0.0, 0.1, 0.25, 0.5, 0.75}) {
        SCOPED_TRACE(std::to_string(fraction) + " of the whole command");
        const auto folder = testing::fresh_test_folder();
        const auto run = start_shot(folder);
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(takes * fraction));
        kill(run->pid(), SIGINT);
        const auto status = run->wait(30s);
        ASSERT_TRUE(status);
        const auto names = testing::names_in(folder);
        const std::vector<std::string> both = {"shot-01.png", "shot-02.png"};
        // A later signal can come after a run that went faster than the timed
        // one (on a busy machine the timing is only a guide): that run ended
        // normally, with both pictures. The first signal always finds it running.
        if (*status == 0 && fraction > 0) {
            EXPECT_EQ(names, both);
            continue;
        }
        EXPECT_EQ(*status, 130) << run->err();
        EXPECT_TRUE(names.empty() || names == both) << run->err();
    }
}

// --for and --until end a stretch at the first refresh at or after its end, so
// the recording holds the refreshes that begin within it.
TEST(RecordCommand, AStretchBetweenMomentsHoldsTheRefreshesThatBeginInIt) {
    const auto folder = testing::fresh_test_folder();
    // Both ends are moments: the recording starts with the refresh shown at
    // --at and ends where the one shown at --until begins.
    const std::int64_t from = refresh_time_ns(refresh_shown_at(61'000'000'000));
    const auto refreshes_in = [](std::int64_t begin, std::int64_t end) {
        std::int64_t n = 0;
        for (std::int64_t r = 0; refresh_time_ns(r) < end; ++r) n += refresh_time_ns(r) >= begin;
        return n;
    };
    const struct {
        std::vector<std::string> args;
        std::int64_t refreshes;
    } cases[] = {
        {{"--at", "1:01", "--for", "2.5"}, refreshes_in(from, from + 2'500'000'000)},
        {{"--at", "61", "--until", "1:03.5"}, refreshes_in(from, refresh_time_ns(refresh_shown_at(63'500'000'000)))},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder / "frames");
        std::vector<std::string> args = c.args;
        args.push_back("frames/");
        const Outcome o = run_tool(folder, "record", args);
        ASSERT_EQ(o.status, 0) << o.err;
        const auto lines = testing::lines_of(testing::read_whole_file(folder / "frames" / "frames.csv"));
        ASSERT_FALSE(lines.empty());
        // The last line marks where the last picture ends.
        const std::string& last = lines.back();
        const double end_ms = std::stod(last.substr(last.find(',') + 1));
        EXPECT_NEAR(end_ms, static_cast<double>(refresh_time_ns(c.refreshes)) / 1e6, 1e-3) << c.args[3];
    }
}

}  // namespace
}  // namespace treize
