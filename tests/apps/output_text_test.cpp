// What the recorder's pictures say of themselves: the snapshots', the frames'
// and the GIF's text, read back as another program reads it, names the run
// well enough that `shot` makes those frames again.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/run_options.h"
#include "apps/scene_timing.h"
#include "apps/tool_version.h"
#include "machine/moment.h"
#include "support/child_process.h"
#include "support/indexed_png.h"
#include "support/source_tree.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Text = std::vector<std::pair<std::string, std::string>>;

// The runs recorded: seeded, and unseeded with the clock's start fixed as an
// F12 name or a recording's summary gives it; a stretch of scenes, and a
// stretch by moments that starts inside a refresh.
// clang-format off
const struct RecordedRun {
    std::string clock_key, clock_value;
    std::vector<std::string> stretch;
} recorded_runs[] = {
    {"seed", "5", {"--from", "3", "--to", "4"}},
    {"clock", "1767329000", {"--at", "sun_intro+1.2345", "--for", "0.4"}},
};
// clang-format on

// treize-tool with `args` in `folder`; the test fails unless it exits 0.
void run_tool(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), TREIZE_TOOL);
    testing::Child child(testing::Launch{args, folder});
    ASSERT_EQ(child.wait(120s), 0) << child.err();
}

// `record` of `run` with `outputs`, from the pictures of the source tree.
void record(const fs::path& folder, const RecordedRun& run, const std::vector<std::string>& outputs) {
    std::vector<std::string> args = {"record", "-q", "--pictures", source_pictures.string()};
    args.insert(args.end(), {"--" + run.clock_key, run.clock_value});
    args.insert(args.end(), run.stretch.begin(), run.stretch.end());
    args.insert(args.end(), outputs.begin(), outputs.end());
    run_tool(folder, args);
}

// The value that a trace line gives `key`, as written: "virtual_ms":21311.656.
std::string trace_field(const std::string& line, const std::string& key) {
    const std::string label = "\"" + key + "\":";
    const auto at = line.find(label);
    if (at == std::string::npos) return {};
    auto from = at + label.size();
    if (line[from] == '"') ++from;
    return line.substr(from, line.find_first_of("\",}", from) - from);
}

// The rows of frames.csv that name a file: the file and the run's refresh.
std::vector<std::pair<std::string, std::string>> listed_frames(const fs::path& frames) {
    std::vector<std::pair<std::string, std::string>> rows;
    const auto lines = testing::lines_of(testing::read_whole_file(frames / "frames.csv"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto file_at = line.find(',', line.find(',') + 1) + 1, refresh_at = line.rfind(',') + 1;
        if (refresh_at - 1 > file_at)
            rows.emplace_back(line.substr(file_at, refresh_at - 1 - file_at), line.substr(refresh_at));
    }
    return rows;
}

// The GIF's comments, each whole, from every image's extensions.
std::vector<std::string> gif_comments(const fs::path& path) {
    std::vector<std::string> comments;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << path;
        return comments;
    }
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // A long comment goes on in the blocks that follow it.
        bool in_comment = false;
        for (int k = 0; k < image.ExtensionBlockCount; ++k) {
            const ExtensionBlock& block = image.ExtensionBlocks[k];
            const std::string bytes(reinterpret_cast<const char*>(block.Bytes),
                                    static_cast<std::size_t>(block.ByteCount));
            if (block.Function == COMMENT_EXT_FUNC_CODE)
                comments.push_back(bytes);
            else if (block.Function == CONTINUE_EXT_FUNC_CODE && in_comment)
                comments.back() += bytes;
            if (block.Function != CONTINUE_EXT_FUNC_CODE) in_comment = block.Function == COMMENT_EXT_FUNC_CODE;
        }
    }
    DGifCloseFile(gif, &error);
    return comments;
}

// "name: value" lines.
std::map<std::string, std::string> comment_fields(const std::string& comment) {
    std::map<std::string, std::string> fields;
    for (const auto& line : testing::lines_of(comment)) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return fields;
}

// "07": as shot numbers its files.
std::string two_digits(std::size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The refresh that `moment` names in the one grammar every entry point reads.
std::int64_t refresh_named(const std::string& moment) {
    const MomentChoice choice = choose_moment(moment);
    if (!choice.target) {
        ADD_FAILURE() << moment << ": " << choice.error;
        return -1;
    }
    static const auto spans = time_scenes(testing::TestMachine::default_options());
    const auto time_ns = moment_in_run(*choice.target, spans);
    return time_ns ? moment_refresh(*choice.target, *time_ns) : -1;
}

// Every snapshot of a whole run names the run, its scene and the machine clock
// at the scene's end as the trace of the same run gives it; one whose screen
// the monitor showed names the refresh that showed it, and shot's frame of that
// refresh is the snapshot's picture.
TEST(OutputText, ASnapshotNamesItsSceneAndTheRefreshThatShowedIt) {
    const std::string version(tool_version());
    for (const RecordedRun& run : recorded_runs) {
        SCOPED_TRACE(run.clock_key + " " + run.clock_value);
        const fs::path folder = testing::fresh_test_folder();
        run_tool(folder, {"record", "-q", "--pictures", source_pictures.string(), "--" + run.clock_key, run.clock_value,
                          "--snapshots", "snaps", "--trace", "trace.jsonl"});
        const auto trace = testing::lines_of(testing::read_whole_file(folder / "trace.jsonl"));
        ASSERT_EQ(trace.size(), 11u);
        std::vector<std::pair<fs::path, std::string>> shown;  // a snapshot and the refresh it names
        for (const auto& line : trace) {
            const std::string index = trace_field(line, "index"), scene = trace_field(line, "scene");
            const fs::path file = folder / "snaps" / ((index.size() < 2 ? "0" : "") + index + "-" + scene + ".png");
            SCOPED_TRACE(file.filename().string());
            Text text = testing::read_indexed_png(file).text;
            if (text.size() > 3 && text[3].first == "refresh") {
                shown.emplace_back(file, text[3].second);
                text.erase(text.begin() + 3);
            }
            const Text expected = {{run.clock_key, run.clock_value},
                                   {"scene", index},
                                   {"routine", scene},
                                   {"virtual_ms", trace_field(line, "virtual_ms")},
                                   {"pace", "period"},
                                   {"version", version}};
            EXPECT_EQ(text, expected);
        }
        // The title card is held on screen to its end.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().first.filename(), "01-show_title_card.png");
        std::vector<std::string> args = {
            "shot", "-q", "--pictures", source_pictures.string(), "--" + run.clock_key, run.clock_value};
        for (const auto& [file, refresh] : shown) args.insert(args.end(), {"--at", refresh});
        args.push_back("shown.png");
        run_tool(folder, args);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i].first.filename().string() + " at " + shown[i].second);
            const auto snapshot = testing::read_indexed_png(shown[i].first);
            const auto shot = testing::read_indexed_png(
                folder / (shown.size() == 1 ? std::string("shown.png") : "shown-" + two_digits(i + 1) + ".png"));
            EXPECT_EQ(shot.pixels, snapshot.pixels);
            EXPECT_EQ(shot.palette, snapshot.palette);
        }
    }
}

// Every frame names the run, its refresh as frames.csv lists it and a moment
// that means that refresh; the GIF names the run, the stretch and the refresh
// it opens at, the first of the frames of the same stretch.
TEST(OutputText, EachFrameAndTheGifNameTheRunTheyCameFrom) {
    const std::string version(tool_version());
    for (const RecordedRun& run : recorded_runs) {
        SCOPED_TRACE(run.clock_key + " " + run.clock_value);
        const fs::path folder = testing::fresh_test_folder();
        record(folder, run, {"frames/"});
        record(folder, run, {"clip.gif"});

        const auto frames = listed_frames(folder / "frames");
        ASSERT_GE(frames.size(), 2u);
        for (const auto& [file, run_refresh] : frames) {
            SCOPED_TRACE(file);
            const Text text = testing::read_indexed_png(folder / "frames" / file).text;
            ASSERT_EQ(text.size(), 5u);
            EXPECT_EQ(text[0], (std::pair<std::string, std::string>{run.clock_key, run.clock_value}));
            EXPECT_EQ(text[1], (std::pair<std::string, std::string>{"refresh", "r" + run_refresh}));
            EXPECT_EQ(text[2].first, "moment");
            EXPECT_EQ(refresh_named(text[2].second), std::stoll(run_refresh)) << text[2].second;
            EXPECT_EQ(text[3], (std::pair<std::string, std::string>{"pace", "period"}));
            EXPECT_EQ(text[4], (std::pair<std::string, std::string>{"version", version}));
        }

        const auto comments = gif_comments(folder / "clip.gif");
        ASSERT_EQ(comments.size(), 1u);
        auto fields = comment_fields(comments[0]);
        EXPECT_EQ(fields[run.clock_key], run.clock_value) << comments[0];
        EXPECT_EQ(fields["pace"], "period");
        EXPECT_EQ(fields["version"], version);
        EXPECT_EQ(fields["stretch"].rfind(run.stretch[0] + " " + run.stretch[1] + " ", 0), 0u) << fields["stretch"];
        EXPECT_NE(fields["stretch"].find("at most 50 frames a second"), std::string::npos) << fields["stretch"];
        EXPECT_EQ(fields["refresh"], "r" + frames.front().second);
        EXPECT_EQ(refresh_named(fields["moment"]), std::stoll(frames.front().second)) << fields["moment"];
    }
}

// `shot` given only what a frame's chunks say (the clock, the pace, and the
// refresh or the moment) writes the frame's pixels and colours.
TEST(OutputText, AShotFromAFramesTextIsThatFrame) {
    for (const RecordedRun& run : recorded_runs) {
        SCOPED_TRACE(run.clock_key + " " + run.clock_value);
        const fs::path folder = testing::fresh_test_folder();
        record(folder, run, {"frames/"});
        const auto frames = listed_frames(folder / "frames");
        ASSERT_GE(frames.size(), 3u);
        for (const auto& file : {frames.front().first, frames[frames.size() / 2].first, frames.back().first}) {
            SCOPED_TRACE(file);
            const testing::IndexedPng frame = testing::read_indexed_png(folder / "frames" / file);
            std::map<std::string, std::string> said(frame.text.begin(), frame.text.end());
            ASSERT_EQ(said.count(run.clock_key), 1u);
            fs::remove_all(folder / "shots");
            fs::create_directory(folder / "shots");
            run_tool(folder,
                     {"shot", "-q", "--" + run.clock_key, said[run.clock_key], "--pace", said["pace"], "--pictures",
                      source_pictures.string(), "--at", said["refresh"], "--at", said["moment"], "shots/shot.png"});
            for (const char* shot : {"shot-01.png", "shot-02.png"}) {
                SCOPED_TRACE(shot);
                const testing::IndexedPng made = testing::read_indexed_png(folder / "shots" / shot);
                EXPECT_EQ(made.pixels, frame.pixels);
                EXPECT_EQ(made.palette, frame.palette);
            }
        }
    }
}

}  // namespace
}  // namespace treize
