// The modules of the window and the encoders, seen from outside: which runs
// load them and their libraries, and what the tool says when one is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "support/shell_command.h"
#include "support/test_machine.h"

namespace treize {
namespace {

namespace fs = std::filesystem;
using testing::run_shell;
using testing::shell_quoted;
using testing::ShellResult;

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
    const std::string run_options = " record --seed 1 --to 1 --pictures " + shell_quoted(pictures) + " ";
    const std::vector<std::string> window = {"treize-window.so", "libSDL2"};
    const std::vector<std::string> encoders = {"treize-record.so", "libavcodec", "libavformat", "libgif"};
    const struct {
        const char* what;
        std::string outputs;
        bool encodes;
    } cases[] = {
        {"a trace", "--trace " + shell_quoted(folder / "trace.jsonl"), false},
        {"snapshots and PNG frames", "--snapshots " + shell_quoted(folder) + " " + shell_quoted(folder / "frames") + "/", false},
        {"a GIF", shell_quoted(folder / "run.gif"), true},
        {"a video", shell_quoted(folder / "run.mkv"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // LD_DEBUG=files makes glibc's loader write its log to stderr; the test looks for it in
        // r.out, mixed with the tool's own text.
        const ShellResult r = run_shell("LD_DEBUG=files " + std::string(TREIZE_TOOL) + run_options + c.outputs, true);
        ASSERT_EQ(r.status, 0) << r.out;
        const auto files = loaded_files(r.out);
        // Without this check an empty log would satisfy every expectation that a library is
        // absent.
        ASSERT_TRUE(any_named(files, "libstdc++")) << "the loader's log is not read: " << r.out;
        for (const std::string& part : window) EXPECT_FALSE(any_named(files, part)) << part;
        // Checked both ways: a GIF must load the video libraries too, and a trace or PNG frames
        // must load none of the four.
        for (const std::string& part : encoders) EXPECT_EQ(any_named(files, part), c.encodes) << part;
    }
}

// The tool on its own, as if its modules had not been installed beside it.
TEST(Modules, WithoutItsModulesTheToolRunsUnseenAndNamesTheMissingOneInALine) {
    const fs::path folder = testing::fresh_test_folder();
    // The tool sits in bin because the messages expected below name lib/games/treize beside that
    // folder.
    fs::create_directory(folder / "bin");
    const fs::path tool = folder / "bin" / "treize-tool";
    fs::copy_file(TREIZE_TOOL, tool);
    const std::string run_options = " --seed 1 --to 1 --pictures " + shell_quoted(pictures) + " ";
    const struct {
        const char* what;
        std::string command;
        int status;
        std::string says;  // in its one line on stderr, or in the help
        fs::path absent;   // not written
    } cases[] = {
        {"a trace", "record" + run_options + "--trace " + shell_quoted(folder / "trace.jsonl"), 0, "", {}},
        {"PNG frames", "record" + run_options + shell_quoted(folder / "frames") + "/", 0, "", {}},
        {"the keys in the help of play", "play --help", 0, window_keys_help, {}},
        {"a GIF", "record" + run_options + shell_quoted(folder / "run.gif"), 1,
         "cannot load the video and GIF module " + (folder / "lib/games/treize/treize-record.so").string(),
         folder / "run.gif"},
        {"a window", "play --seed 1", 1,
         "cannot load the window module " + (folder / "lib/games/treize/treize-window.so").string(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShellResult r = run_shell(shell_quoted(tool) + " " + c.command, true);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        if (c.status != 0) {
            const auto line = r.out.find("treize-tool: cannot load");
            ASSERT_NE(line, std::string::npos) << r.out;
            // The first line end after the message must be the last character of the output, so
            // nothing may follow it, though text may come before.
            EXPECT_EQ(r.out.find('\n', line), r.out.size() - 1) << "more than one line: " << r.out;
        }
        if (!c.absent.empty()) {
            EXPECT_FALSE(fs::exists(c.absent));
        }
    }
    // Not a single file of the missing encoders' output is left.
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Looking for the name as a part also catches a temporary file named after run.gif.
        EXPECT_EQ(entry.path().string().find("run.gif"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace treize
