// The scene times kept between runs: believed only when the file is whole and
// the key is the run's own, rewritten otherwise, and shared safely by runs
// that write it at the same time.
#include "apps/scene_time_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/source_tree.h"
#include "support/test_crc.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Spans = std::array<SceneSpan, scene_count>;

const Spans& real_spans() {
    static const Spans spans = time_scenes(testing::TestMachine::default_options());
    return spans;
}

// Times no run makes, yet a run could: each a microsecond later.
Spans made_up_spans() {
    Spans spans = real_spans();
    for (SceneSpan& span : spans) {
        span.begin_ns += 1000;
        span.end_ns += 1000;
    }
    return spans;
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's body with its check line made as the program makes it, so that a
// row fails for what it changed and not for a wrong check.
std::string with_check(const std::string& body) {
    const std::uint32_t crc = testing::crc32_of(0, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    char line[32];
    std::snprintf(line, sizeof line, "check %08x\n", crc);
    return body + line;
}

std::string without_check(const std::string& text) { return text.substr(0, text.rfind("check ")); }

// A file that holds made-up times under the run's own key is believed, so a
// run is spared; any other is never believed: the run's real times come back
// and the file is rewritten to hold them.
TEST(SceneTimeCache, OnlyAWholeFileWithTheRunsOwnKeyIsBelieved) {
    const fs::path folder = testing::fresh_test_folder();
    const MachineOptions options = testing::TestMachine::default_options();
    const std::string key = *scene_time_key(options);
    MachineOptions seed_2 = options;
    seed_2.seed = 2;
    const std::string good = scene_times_text({{key, made_up_spans()}});
    std::string one_digit = good;
    one_digit[one_digit.find('\t') + 3] = one_digit[one_digit.find('\t') + 3] == '7' ? '8' : '7';
    std::string other_version = key;
    other_version.replace(other_version.find(' '), 1, " 0.0.1-other ");
    Spans backwards = made_up_spans();
    std::swap(backwards[4].begin_ns, backwards[4].end_ns);

    struct Case {
        const char* name;
        std::string text;
        bool believed;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"whole, the run's key", good, true},
        {"whole, the run's key after another's", scene_times_text({{*scene_time_key(seed_2), real_spans()},
                                                                  {key, made_up_spans()}}), true},
        {"one digit changed", one_digit, false},
        {"cut short, as a half-written file", good.substr(0, good.size() / 2), false},
        {"its check line lost", without_check(good), false},
        {"another layout", with_check(without_check(good).replace(without_check(good).find("layout 1"), 8,
                                                                   "layout 2")), false},
        {"another program's version", scene_times_text({{other_version, made_up_spans()}}), false},
        {"another seed's", scene_times_text({{*scene_time_key(seed_2), made_up_spans()}}), false},
        {"a scene ending before it begins", scene_times_text({{key, backwards}}), false},
        {"empty", "", false},
        {"not text", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "scene-times";
        write_file(file, c.text);
        const Spans got = time_scenes_once(options, scene_count, file);
        EXPECT_EQ(got == made_up_spans(), c.believed);
        if (c.believed) continue;
        EXPECT_TRUE(got == real_spans());
        const auto kept = read_scene_times(read_file(file));
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front().key, key);
        EXPECT_TRUE(kept.front().spans == real_spans());
    }
}

// The key holds the pictures' bytes: times kept for a folder are not believed
// once a picture in it has changed, though its name, size and place have not.
TEST(SceneTimeCache, ChangedPicturesAreNotTheKeptOnes) {
    const fs::path folder = testing::fresh_test_folder();
    fs::copy(source_pictures, folder / "pictures");
    MachineOptions options = testing::TestMachine::default_options();
    options.picture_folder = folder / "pictures";
    const std::string before = *scene_time_key(options);
    write_file(folder / "scene-times", scene_times_text({{before, made_up_spans()}}));
    // The last byte of a picture is in its palette: the scenes last as long.
    const fs::path picture = folder / "pictures" / "intro.pcx";
    std::string bytes = read_file(picture);
    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    write_file(picture, bytes);

    EXPECT_NE(*scene_time_key(options), before);
    EXPECT_TRUE(time_scenes_once(options, scene_count, folder / "scene-times") == real_spans());
}

// Times that differ from run to run are never kept, and a cache that cannot
// be written is only a run without one.
TEST(SceneTimeCache, KeepsOnlyWhatARunCanMakeAgain) {
    MachineOptions native = testing::TestMachine::default_options();
    native.pace = Pace::native;
    MachineOptions time_of_day = testing::TestMachine::default_options();
    time_of_day.seed.reset();
    MachineOptions clock = time_of_day;
    clock.clock_start = 1'000'000;
    EXPECT_FALSE(scene_time_key(native));
    EXPECT_FALSE(scene_time_key(time_of_day));
    ASSERT_TRUE(scene_time_key(clock));
    EXPECT_NE(*scene_time_key(clock), *scene_time_key(testing::TestMachine::default_options()));

    const fs::path folder = testing::fresh_test_folder();
    write_file(folder / "a-file", "");
    const MachineOptions options = testing::TestMachine::default_options();
    EXPECT_TRUE(time_scenes_once(options, scene_count, folder / "a-file" / "scene-times") == real_spans());
    // A run cut short at scene 4 leaves the file as it was, and is answered
    // from a whole run's times when the file has them.
    EXPECT_TRUE(time_scenes_once(options, 4, folder / "scene-times")[4].end_ns == 0);
    EXPECT_FALSE(fs::exists(folder / "scene-times"));
    write_file(folder / "scene-times", scene_times_text({{*scene_time_key(options), made_up_spans()}}));
    const Spans four = time_scenes_once(options, 4, folder / "scene-times");
    EXPECT_EQ(four[3].end_ns, made_up_spans()[3].end_ns);
    EXPECT_EQ(four[4].begin_ns, 0);
}

// Runs of several seeds at once, all sharing one cache folder, each list the
// times a run without a cache lists, and leave a file the next runs believe.
TEST(SceneTimeCache, RunsAtTheSameTimeShareOneFile) {
    const fs::path folder = testing::fresh_test_folder();
    write_file(folder / "a-file", "");
    const auto scenes = [&](int seed, const std::string& cache) {
        return std::make_unique<testing::Child>(testing::Launch{
            {TREIZE_TOOL, "scenes", "--seed", std::to_string(seed), "--pictures", source_pictures.string()},
            folder,
            std::nullopt,
            {"XDG_CACHE_HOME=" + cache}});
    };
    const auto lists = [&](const std::string& cache) {
        std::vector<std::unique_ptr<testing::Child>> runs;
        for (int seed = 1; seed <= 6; ++seed) runs.push_back(scenes(seed, cache));
        std::vector<std::string> out;
        for (auto& run : runs) {
            EXPECT_EQ(run->wait(120s), 0) << run->err();
            out.push_back(run->out());
        }
        return out;
    };
    const auto uncached = lists((folder / "a-file").string());
    EXPECT_EQ(lists((folder / "cache").string()), uncached);
    EXPECT_FALSE(read_scene_times(read_file(folder / "cache" / "treize" / "scene-times")).empty());
    EXPECT_EQ(lists((folder / "cache").string()), uncached);
    for (const auto& entry : fs::directory_iterator(folder / "cache" / "treize"))
        EXPECT_EQ(entry.path().filename(), "scene-times") << "left behind";
}

}  // namespace
}  // namespace treize
