// The modules of the window and the encoders, seen from outside: which runs
// load them and their libraries, and what the tool says when one is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "support/child_process.h"
#include "support/test_machine.h"

namespace treize {
namespace {

namespace fs = std::filesystem;
using testing::Ran;

// Runs the built tool through the shell and judges it by its exit status, its text and the files
// it leaves. One test has the dynamic loader log what it opens, turns that log into a list of
// names and looks for the window and encoder libraries in it. The other copies the tool alone into
// a new folder, so that its modules cannot be found, and compares what it says with the paths it
// should have tried. Both walk a table of cases, and each test starts from its own fresh folder.
const fs::path pictures = fs::path(TREIZE_SOURCE_DIR) / "pictures";

// The files the dynamic loader opened during the command, one "file=" line each.
std::vector<std::string> loaded_files(const std::string& log) {
    std::vector<std::string> files;
    // The search resumes one character past the last match, so each entry is taken once, in log
    // order. A library the loader mentions twice is listed twice, which does no harm to a search
    // by name.
    for (std::size_t at = log.find("file="); at != std::string::npos; at = log.find("file=", at + 1)) {
        const std::size_t from = at + 5;
        // The name ends at a space or line end: "file=libgif.so.7 [0];" gives "libgif.so.7". When
        // the log stops inside a name, the search returns npos and min cuts it to the log's size.
        const std::size_t end = std::min(log.find_first_of(" \n", from), log.size());
        files.push_back(log.substr(from, end - from));
    }
    return files;
}

// Matches part of a name, so "libSDL2" also finds a full path or a name with a version after it.
bool any_named(const std::vector<std::string>& files, const std::string& part) {
    for (const std::string& file : files)
        if (file.find(part) != std::string::npos) return true;
    return false;
}

TEST(Modules, ARunMapsTheLibrariesOfWhatItShowsOrEncodesAndNoOthers) {
    const fs::path folder = testing::fresh_test_folder();
    const std::vector<std::string> run = {TREIZE_TOOL, "record", "--seed", "1", "--to", "1", "--pictures", pictures};
    const std::vector<std::string> window = {"treize-window.so", "libSDL2"};
    const std::vector<std::string> encoders = {"treize-record.so", "libavcodec", "libavformat", "libgif"};
    const struct {
        const char* what;
        std::vector<std::string> outputs;
        bool encodes;
    } cases[] = {
        {"a trace", {"--trace", folder / "trace.jsonl"}, false},
        {"snapshots and PNG frames", {"--snapshots", folder, (folder / "frames").string() + "/"}, false},
        {"a GIF", {folder / "run.gif"}, true},
        {"a video", {folder / "run.mkv"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Launch launch{run, folder, std::nullopt, {"LD_DEBUG=files"}};
        launch.args.insert(launch.args.end(), c.outputs.begin(), c.outputs.end());
        // The loader writes its log on the standard error.
        const Ran r = testing::run(launch);
        ASSERT_EQ(r.status(), 0) << r.out << r.err;
        const auto files = loaded_files(r.err);
        ASSERT_TRUE(any_named(files, "libstdc++")) << "the loader's log is not read: " << r.err;
        for (const std::string& part : window) EXPECT_FALSE(any_named(files, part)) << part;
        for (const std::string& part : encoders) EXPECT_EQ(any_named(files, part), c.encodes) << part;
    }
}

// The tool on its own, as if its modules had not been installed beside it.
TEST(Modules, WithoutItsModulesTheToolRunsUnseenAndNamesTheMissingOneInALine) {
    const fs::path folder = testing::fresh_test_folder();
    fs::create_directory(folder / "bin");
    const fs::path tool = folder / "bin" / "treize-tool";
    fs::copy_file(TREIZE_TOOL, tool);
    const auto record = [&](const std::vector<std::string>& outputs) {
        std::vector<std::string> args = {tool, "record", "--seed", "1", "--to", "1", "--pictures", pictures};
        args.insert(args.end(), outputs.begin(), outputs.end());
        return args;
    };
    const struct {
        const char* what;
        std::vector<std::string> command;
        int status;
        std::string says;  // in its one line on stderr, or in the help
        fs::path absent;   // not written
    } cases[] = {
        {"a trace", record({"--trace", folder / "trace.jsonl"}), 0, "", {}},
        {"PNG frames", record({(folder / "frames").string() + "/"}), 0, "", {}},
        {"the keys in the help of play", {tool, "play", "--help"}, 0, window_keys_help, {}},
        {"a GIF", record({folder / "run.gif"}), 1,
         "cannot load the video and GIF module " + (folder / "lib/games/treize/treize-record.so").string(),
         folder / "run.gif"},
        {"a window", {tool, "play", "--seed", "1"}, 1,
         "cannot load the window module " + (folder / "lib/games/treize/treize-window.so").string(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran r = testing::run({c.command, folder});
        // Both outputs, as a terminal shows them.
        const std::string said = r.out + r.err;
        EXPECT_EQ(r.status(), c.status) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (c.status != 0) {
            const auto line = said.find("treize-tool: cannot load");
            ASSERT_NE(line, std::string::npos) << said;
            EXPECT_EQ(said.find('\n', line), said.size() - 1) << "more than one line: " << said;
        }
        if (!c.absent.empty()) {
            EXPECT_FALSE(fs::exists(c.absent));
        }
    }
    // Not a single file of the missing encoders' output is left.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().string().find("run.gif"), std::string::npos) << entry.path();
    }
}

// A module that is there but is not whole or not ours: each is one line naming
// it and what is wrong, status 1, before the loader maps it (a module cut
// inside its code used to end the run with SIGBUS and no word).
TEST(Modules, ACutShortOrForeignModuleIsOneLineAndStatus1) {
    const fs::path folder = testing::fresh_test_folder();
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "lib/games/treize");
    const fs::path tool = folder / "bin" / "treize-tool";
    fs::copy_file(TREIZE_TOOL, tool);
    const fs::path module = folder / "lib/games/treize/treize-record.so";
    const std::string whole =
        testing::read_whole_file(fs::path(TREIZE_TOOL).parent_path() / "../lib/games/treize/treize-record.so");
    std::string foreign = whole;
    foreign[18] = static_cast<char>(foreign[18] ^ 0x40);  // e_machine
    const struct {
        const char* what;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"cut inside its code", whole.substr(0, whole.size() / 2), "cut short at"},
        {"cut before its section table", whole.substr(0, whole.size() - 64), "cut short at"},
        {"empty", "", "an empty file"},
        {"text", "not a module\n", "not a shared object"},
        {"another machine's", foreign, "another kind of machine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(module, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        const Ran r = testing::run(
            {{tool, "record", "--seed", "1", "--to", "1", "--pictures", pictures, (folder / "run.gif").string()},
             folder});
        EXPECT_TRUE(WIFEXITED(r.raw)) << "ended by a signal: " << r.status();
        EXPECT_EQ(r.status(), 1) << r.err;
        EXPECT_EQ(r.err.rfind("treize-tool: cannot load the video and GIF module " + module.string() + " (", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(testing::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_FALSE(fs::exists(folder / "run.gif"));
    }
}

}  // namespace
}  // namespace treize
