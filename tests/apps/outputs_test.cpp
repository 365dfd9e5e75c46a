// treize-tool's outputs at their edges, as users and other processes meet
// them: links swapped under the tool, devices, the run's own pictures, names
// that exist or are long, readers that go away, signals at any moment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/indexed_png.h"
#include "support/source_tree.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testing::Child;
using testing::Ran;

// A run of treize-tool in `folder`; `stdout_fd` (-1: kept) is its standard output.
testing::Launch tool(const fs::path& folder, const std::vector<std::string>& args, int stdout_fd = -1) {
    testing::Launch launch{{TREIZE_TOOL}, folder};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    launch.stdout_fd = stdout_fd;
    return launch;
}

Ran run_tool(const fs::path& folder, const std::vector<std::string>& args) { return testing::run(tool(folder, args)); }

// A record of a seed-1 run of the free pictures.
std::vector<std::string> record(std::vector<std::string> args) {
    args.insert(args.begin(), {"record", "--quiet", "--seed", "1", "--pictures", source_pictures.string()});
    return args;
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Any block device this system has, for the cases that need one.
std::optional<fs::path> some_block_device() {
    std::error_code error;
    for (const auto& e : fs::directory_iterator("/dev", error)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return e.path();
    }
    return std::nullopt;
}

// Another process swaps the names back and forth between a link to a device
// and a link to a file of the user's, as fast as it can, while short records
// write to them: each record writes to the device or refuses, and the file is
// never touched.
TEST(OutputEdges, ALinkSwappedBetweenADeviceAndAFileNeverWritesTheFile) {
    const auto folder = testing::fresh_test_folder();
    const std::string victim_text = "the user's own file\n";
    const std::vector<std::string> names = {"out.mkv", "trace.jsonl"};
    for (const std::string& name : names) {
        write_file(folder / ("victim-" + name), victim_text);
        // The names exist before the first record looks: one that appears
        // during a run is refused for that reason instead.
        ASSERT_EQ(::symlink("/dev/null", (folder / name).c_str()), 0);
    }
    std::atomic<bool> done{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const fs::path scratch = folder / "swap.tmp";
        for (bool to_device = true; !done; to_device = !to_device) {
            for (const std::string& name : names) {
                ::unlink(scratch.c_str());
                if (::symlink(to_device ? "/dev/null" : ("victim-" + name).c_str(), scratch.c_str()) == 0)
                    ::rename(scratch.c_str(), (folder / name).c_str());
            }
            ++swaps;
        }
    });
    int written = 0, refused = 0;
    constexpr int runs = 200, at_once = 4;
    for (int started = 0; started < runs; started += at_once) {
        std::vector<std::unique_ptr<Child>> batch;
        for (int i = 0; i < at_once; ++i)
            batch.push_back(
                std::make_unique<Child>(tool(folder, record({"--to", "1", "--trace", "trace.jsonl", "out.mkv"}))));
        for (auto& run : batch) {
            const Ran ran = run->finish();
            if (ran.exited_with(0)) {
                ++written;
                continue;
            }
            ++refused;
            EXPECT_TRUE(ran.exited_with(1)) << ran.status() << ": " << ran.err;
            EXPECT_EQ(testing::lines_of(ran.err).size(), 1u) << ran.err;
            // Both links may lead to the device or to files at the check's two looks.
            EXPECT_TRUE(ran.err.find(": is a symbolic link; name the file it points to, or remove the link\n") !=
                            std::string::npos ||
                        ran.err.find(": the same file, through a link\n") != std::string::npos)
                << ran.err;
        }
        for (const std::string& name : names)
            ASSERT_EQ(testing::read_whole_file(folder / ("victim-" + name)), victim_text)
                << "after " << started + at_once;
    }
    done = true;
    swapper.join();
    EXPECT_GT(swaps.load(), runs);
    EXPECT_EQ(written + refused, runs);
    EXPECT_EQ(testing::names_in(folder),
              (std::vector<std::string>{"out.mkv", "trace.jsonl", "victim-out.mkv", "victim-trace.jsonl"}));
}

// What an output can never be: each refused before the run in one line, and
// everything in the folder left as it was.
TEST(OutputEdges, WhatCannotTakeAnOutputIsRefusedInOneLine) {
    const auto folder = testing::fresh_test_folder();
    const fs::path pictures = folder / "mypics";
    fs::create_directory(pictures);
    for (const auto& e : fs::directory_iterator(source_pictures))
        if (e.path().extension() == ".pcx") fs::copy_file(e.path(), pictures / e.path().filename());
    fs::create_hard_link(pictures / "texte.pcx", folder / "also-texte.jsonl");
    ::mkfifo((folder / "fifo.mp4").c_str(), 0644);
    fs::create_symlink("/dev/null", folder / "null.mp4");
    const auto block = some_block_device();
    if (block) fs::create_symlink(*block, folder / "block.mkv");
    // A block device of its own where the system lets the test make one.
    const bool own_block = ::mknod((folder / "node.mkv").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;

    struct Case {
        std::vector<std::string> args;
        std::string says;
        bool runs_here = true;
    };
    const std::string with = "--pictures=" + pictures.string();
    const std::vector<Case> cases = {
        {{"-y", "--trace", "mypics/texte.pcx"}, "mypics/texte.pcx (--trace): is "},
        {{"-y", "--trace", "also-texte.jsonl"}, "also-texte.jsonl (--trace): is "},
        {{"-y", "mypics/great.pcx/"}, "mypics/great.pcx/: exists and is not a folder"},
        {{"fifo.mp4"}, "fifo.mp4: an MP4 must be a file"},
        {{"null.mp4"}, "null.mp4: an MP4 must be a file"},
        {{"-y", "block.mkv"}, "block.mkv: is a symbolic link to a block device", block.has_value()},
        {{"-y", "node.mkv"}, "node.mkv: is a block device", own_block},
    };
    const auto before = testing::names_in(folder);
    const std::string picture = testing::read_whole_file(pictures / "texte.pcx");
    for (const Case& c : cases) {
        if (!c.runs_here) continue;
        std::vector<std::string> args = {"record", "--quiet", "--seed", "1", with};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        const Ran ran = run_tool(folder, args);
        EXPECT_TRUE(ran.exited_with(1)) << c.says << ": " << ran.status() << " " << ran.err;
        EXPECT_EQ(ran.err.rfind("treize-tool: " + c.says, 0), 0u) << ran.err;
        EXPECT_EQ(testing::lines_of(ran.err).size(), 1u) << ran.err;
        if (c.says.ends_with(": is ")) {
            EXPECT_NE(ran.err.find("mypics/texte.pcx, which this run reads\n"), std::string::npos) << ran.err;
        }
        // Refused before the run, not after it (a whole run takes seconds).
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.says;
        EXPECT_EQ(testing::names_in(folder), before) << c.says;
        EXPECT_EQ(testing::read_whole_file(pictures / "texte.pcx"), picture);
    }
    // decode refuses its own input in the same words.
    fs::create_hard_link(pictures / "texte.pcx", pictures / "same.png");
    const Ran same = run_tool(folder, {"decode", "-y", "mypics/texte.pcx", "mypics/same.png"});
    EXPECT_TRUE(same.exited_with(1)) << same.err;
    EXPECT_NE(same.err.find("mypics/same.png (OUT): is mypics/texte.pcx, which this run reads\n"), std::string::npos)
        << same.err;
    EXPECT_EQ(testing::read_whole_file(pictures / "texte.pcx"), picture);
}

// Pictures from DOS archives come as TEXTE.PCX, and the demo finds them in any
// case, the exact name first: an output named as one in another case would be
// read in its place by this run or the next, so it is refused as the picture
// itself is, whatever the kind of output (those of shot and decode end in .png).
TEST(OutputEdges, AnOutputNamedAsAPictureInAnotherCaseIsRefused) {
    const auto folder = testing::fresh_test_folder();
    const fs::path pictures = folder / "dos";
    fs::create_directory(pictures);
    for (const auto& e : fs::directory_iterator(source_pictures))
        if (e.path().extension() == ".pcx") {
            std::string name = e.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            fs::copy_file(e.path(), pictures / name);
        }
    const std::string with = "--pictures=dos";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{"record", with, "--trace", "dos/texte.pcx"}, "dos/texte.pcx (--trace): is dos/TEXTE.PCX"},
        {{"record", with, "-y", "--trace", "dos/Texte.Pcx"}, "dos/Texte.Pcx (--trace): is dos/TEXTE.PCX"},
        {{"record", with, "--snapshots", "dos/soleil.pcx/"}, "dos/soleil.pcx/ (--snapshots): is dos/SOLEIL.PCX"},
        {{"record", with, "dos/intro.pcx/"}, "dos/intro.pcx/ (OUTPUT): is dos/INTRO.PCX"},
    };
    // clang-format on
    const auto before = testing::names_in(pictures);
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--quiet", "--seed", "1"});
        const Ran ran = run_tool(folder, args);
        EXPECT_TRUE(ran.exited_with(1)) << c.says << ": " << ran.status() << " " << ran.err;
        EXPECT_EQ(ran.err, "treize-tool: " + c.says + " in another case, which this run reads\n");
        EXPECT_TRUE(ran.out.empty()) << ran.out;
        EXPECT_EQ(testing::names_in(pictures), before) << c.says;
    }
    // A name that is not a picture's in any case is taken.
    const Ran ran =
        run_tool(folder, {"record", "--quiet", "--seed", "1", with, "--to", "1", "--trace", "dos/texte.pcx.jsonl"});
    EXPECT_TRUE(ran.exited_with(0)) << ran.err;
}

// An output that exists is refused without --overwrite, naming it and the
// option, and left as it was; with -y it is replaced.
TEST(OutputEdges, AnExistingOutputIsReplacedOnlyWithOverwrite) {
    struct Case {
        std::string name;  // what exists before
        std::vector<std::string> args;
        std::string says;
    };
    const std::string pcx = (source_pictures / "texte.pcx").string();
    const std::vector<Case> cases = {
        {"demo.mkv", record({"--to", "1", "demo.mkv"}), "demo.mkv: exists; --overwrite (-y) replaces it"},
        {"clip.gif", record({"--to", "1", "clip.gif"}), "clip.gif: exists; --overwrite (-y) replaces it"},
        {"t.jsonl", record({"--to", "1", "--trace", "t.jsonl"}), "t.jsonl: exists; --overwrite (-y) replaces it"},
        {"frames", record({"--to", "1", "frames/"}), "frames/: already exists and is not an empty folder; --overwrite (-y)"},
        {"snaps", record({"--to", "1", "--snapshots", "snaps"}), "snaps: holds snapshots already; --overwrite (-y)"},
        {"k.png", {"decode", pcx, "k.png"}, "k.png: exists; --overwrite (-y) replaces it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = testing::fresh_test_folder();
        const fs::path old = folder / c.name;
        const bool folder_output = c.name == "frames" || c.name == "snaps";
        const fs::path old_file = folder_output ? old / (c.name == "frames" ? "000000.png" : "01-show_title_card.png") : old;
        if (folder_output) fs::create_directory(old);
        write_file(old_file, "old");
        const Ran refused = run_tool(folder, c.args);
        EXPECT_TRUE(refused.exited_with(1)) << refused.status() << ": " << refused.err;
        EXPECT_EQ(refused.err.rfind("treize-tool: " + c.says, 0), 0u) << refused.err;
        EXPECT_EQ(testing::lines_of(refused.err).size(), 1u) << refused.err;
        EXPECT_EQ(testing::read_whole_file(old_file), "old");
        EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{c.name});

        std::vector<std::string> again = c.args;
        again.insert(again.begin() + 1, "--overwrite");
        const Ran replaced = run_tool(folder, again);
        EXPECT_TRUE(replaced.exited_with(0)) << replaced.status() << ": " << replaced.err;
        EXPECT_NE(testing::read_whole_file(old_file), "old");
        EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{c.name});
        // A snapshot of the run is written over the old one of its name.
        if (c.name == "snaps") {
            EXPECT_GT(fs::file_size(old_file), 3u);
        }
    }
}

// A folder of frames that holds anything besides frames is not the tool's to
// throw away, -y or not.
TEST(OutputEdges, OverwriteReplacesOnlyAFolderOfFrames) {
    const auto folder = testing::fresh_test_folder();
    fs::create_directory(folder / "frames");
    write_file(folder / "frames" / "000000.png", "old");
    write_file(folder / "frames" / "notes.txt", "mine");
    const Ran ran = run_tool(folder, record({"-y", "--to", "1", "frames/"}));
    EXPECT_TRUE(ran.exited_with(1)) << ran.err;
    EXPECT_EQ(ran.err, "treize-tool: frames/: holds files that are not a recording's frames; it is left as it is\n");
    EXPECT_EQ(testing::names_in(folder / "frames"), (std::vector<std::string>{"000000.png", "notes.txt"}));
}

// Two records to one name, started together: both pass the check before the
// run, and the one that finishes second finds the name taken and refuses.
TEST(OutputEdges, OfTwoRecordsRacingToOneNameTheSecondRefuses) {
    for (const std::string name : {"same.gif", "same/"}) {
        SCOPED_TRACE(name);
        const auto folder = testing::fresh_test_folder();
        Child first(tool(folder, record({"--to", "2", name})));
        Child second(tool(folder, record({"--to", "2", name})));
        std::vector<Ran> ran = {first.finish(), second.finish()};
        std::sort(ran.begin(), ran.end(), [](const Ran& a, const Ran& b) { return a.status() < b.status(); });
        EXPECT_TRUE(ran[0].exited_with(0)) << ran[0].err;
        EXPECT_TRUE(ran[1].exited_with(1)) << ran[1].err;
        EXPECT_EQ(ran[1].err.rfind("treize-tool: " + name, 0), 0u) << ran[1].err;
        EXPECT_EQ(testing::lines_of(ran[1].err).size(), 1u) << ran[1].err;
        EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{name.substr(0, name.find('/'))});
    }
}

// The temporary names beside an output are cut to fit a file name, however
// long the output's name is: each can be made, then replaced.
TEST(OutputEdges, NamesUpToTheLongestAreMadeAndReplaced) {
    const auto folder = testing::fresh_test_folder();
    for (const std::size_t length : {std::size_t{238}, std::size_t{250}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string video = std::string(length - 4, 'v') + ".mkv";
        const std::string trace = std::string(length, 't');
        const std::string frames = std::string(length, 'f');
        for (int time = 0; time < 2; ++time) {
            const Ran ran = run_tool(folder, record({"-y", "--to", "1", "--trace", trace, video}));
            EXPECT_TRUE(ran.exited_with(0)) << ran.err;
            const Ran framed = run_tool(folder, record({"-y", "--to", "1", frames + "/"}));
            EXPECT_TRUE(framed.exited_with(0)) << framed.err;
        }
        EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{frames, trace, video}));
        EXPECT_FALSE(fs::is_empty(folder / frames));
        fs::remove_all(folder / frames);
        fs::remove(folder / trace);
        fs::remove(folder / video);
    }
}

// A reader that goes away is one line and status 1, not a silent SIGPIPE.
TEST(OutputEdges, AReaderThatGoesAwayIsOneLineAndStatus1) {
    const auto folder = testing::fresh_test_folder();
    fs::create_symlink("/dev/stdout", folder / "out.mkv");
    fs::create_symlink("/dev/stdout", folder / "out.gif");
    struct Case {
        std::vector<std::string> args;
        std::size_t reads;  // bytes read before the reader goes (head -c 10)
        std::string says;
    };
    const std::vector<Case> cases = {
        {record({"--to", "4", "out.mkv"}), 10, "treize-tool: the reader of out.mkv went away\n"},
        {record({"--to", "4", "out.gif"}), 10, "treize-tool: the reader of out.gif went away\n"},
        {record({"--to", "4", "--trace", "/dev/stdout"}), 0,
         "treize-tool: the reader of the standard output went away\n"},
        {record({"--to", "4", "-f", "mkv", "-"}), 10, "treize-tool: the reader of the standard output went away\n"},
        {{"scenes", "--quiet", "--pictures", source_pictures.string()}, 0,
         "treize-tool: the reader of the standard output went away\n"},
    };
    for (const Case& c : cases) {
        int fds[2];
        // Close-on-exec: the tool must not hold the reading end itself.
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        Child run(tool(folder, c.args, fds[1]));
        close(fds[1]);
        // A few bytes, then gone (the outputs that are read are far larger
        // than a pipe holds); or gone before the tool writes at all.
        char head[16];
        std::size_t got = 0;
        while (got < c.reads) {
            const ssize_t n = read(fds[0], head + got, c.reads - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        EXPECT_EQ(got, c.reads);
        close(fds[0]);
        const Ran ran = run.finish();
        EXPECT_TRUE(ran.exited_with(1)) << ran.status() << ": " << ran.err;
        EXPECT_EQ(ran.err, c.says);
    }
    EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"out.gif", "out.mkv"}));
}

// `-` on a standard output that is a file (`record -f gif - > clip.gif`):
// the file could not take its name only when whole, so it is refused in one
// line that says to name it, and nothing is written to it.
TEST(OutputEdges, AStandardOutputThatIsAFileIsRefusedInOneLine) {
    const auto folder = testing::fresh_test_folder();
    for (const auto& args : {record({"--to", "1", "-f", "gif", "-"}), record({"--to", "1", "--trace", "-"}),
                             record({"--to", "1", "-f", "mkv", "/dev/stdout"})}) {
        SCOPED_TRACE(args.back());
        const int file = ::open((folder / "redirected").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        const Ran ran = testing::run(tool(folder, args, file));
        ::close(file);
        EXPECT_TRUE(ran.exited_with(1)) << ran.status() << ": " << ran.err;
        EXPECT_EQ(ran.err, "treize-tool: standard output is a file; name that file as the output in place of -\n");
        EXPECT_EQ(fs::file_size(folder / "redirected"), 0u);
    }
    EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{"redirected"});
}

// A recording on a standard output that is a terminal would only garble the
// screen: it is refused in one line. The trace, which is text, goes there.
TEST(OutputEdges, ARecordingOnATerminalIsRefusedButATraceIsShown) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) GTEST_SKIP() << "no pseudo-terminal";
    const auto folder = testing::fresh_test_folder();
    const auto on_terminal = [&](const std::vector<std::string>& args) {
        const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(screen, 0);
        Child run(tool(folder, args, screen));
        ::close(screen);
        // Read what reaches the screen, so that the tool never waits on it.
        std::string shown;
        char buffer[4096];
        for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
        return std::pair{run.finish(), shown};
    };
    for (const char* format : {"gif", "mkv"}) {
        SCOPED_TRACE(format);
        const auto [ran, shown] = on_terminal(record({"--to", "1", "-f", format, "-"}));
        EXPECT_TRUE(ran.exited_with(1)) << ran.status() << ": " << ran.err;
        EXPECT_EQ(ran.err,
                  "treize-tool: standard output is a terminal; send the recording to a program (| ffprobe -) or "
                  "name a file\n");
        EXPECT_EQ(shown, "");
    }
    const auto [traced, shown] = on_terminal(record({"--to", "1", "--trace", "-"}));
    EXPECT_TRUE(traced.exited_with(0)) << traced.status() << ": " << traced.err;
    EXPECT_NE(shown.find("\"scene\":\"show_title_card\""), std::string::npos) << shown;
    ::close(terminal);
    EXPECT_TRUE(testing::names_in(folder).empty());
}

// Whether the process has its handler for `signo` (SigCgt in its status).
bool catches(pid_t pid, int signo) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signo - 1)) & 1;
    return false;
}

// Ctrl+C at any moment once the process runs its own code (its handlers are
// the first thing it sets up): a run stopped once ends with status 130 by its
// own exit, its outputs either as they were or whole; stopped twice, it ends
// at once and no temporary file or folder is left, and what was there before
// is untouched unless the new output was already whole. Before that, while
// the system's loader links the libraries, Ctrl+C ends it by the default
// action, before it has opened anything.
TEST(OutputEdges, OneOrTwoCtrlCAtAnyMomentLeaveTheOldOutputsOrWholeOnes) {
    const std::vector<int> first_after_ms = {-1, 0, 10, 100, 400};  // -1: at once
    const std::vector<std::optional<int>> second_after_ms = {std::nullopt, 0, 20};
    for (const std::optional<int> second : second_after_ms) {
        for (const int first : first_after_ms) {
            SCOPED_TRACE((first < 0 ? std::string("first at once") : "first " + std::to_string(first) + " ms after the handlers") + ", second " +
                         (second ? "after " + std::to_string(*second) + " ms more" : "never"));
            const auto folder = testing::fresh_test_folder();
            write_file(folder / "t.jsonl", "old\n");
            fs::create_directory(folder / "frames");
            write_file(folder / "frames" / "000000.png", "old");
            write_file(folder / "frames" / "frames.csv", "old");
            Child run(tool(folder, record({"-y", "--to", "4", "--trace", "t.jsonl", "frames/"})));
            if (first >= 0) {
                const auto give_up = std::chrono::steady_clock::now() + 20s;
                while (!catches(run.pid(), SIGINT) && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::yield();
                ASSERT_TRUE(catches(run.pid(), SIGINT));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(first, 0)));
            kill(run.pid(), SIGINT);
            if (second) {
                std::this_thread::sleep_for(std::chrono::milliseconds(*second));
                kill(run.pid(), SIGINT);
            }
            const Ran ran = run.finish();
            if (!second && first >= 0) {
                // By its own exit, the outputs finished (or a run that was done first).
                EXPECT_TRUE(ran.exited_with(130) || ran.exited_with(0)) << ran.status() << ": " << ran.err;
            } else {
                EXPECT_TRUE(ran.status() == 130 || ran.exited_with(0)) << ran.status() << ": " << ran.err;
            }
            EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"frames", "t.jsonl"}));
            const std::string trace = testing::read_whole_file(folder / "t.jsonl");
            // The old one, or whole: no line cut short (none at all when no scene ended).
            EXPECT_TRUE(trace == "old\n" || trace.empty() || trace.substr(trace.size() - 2) == "}\n") << trace;
            const std::string index = testing::read_whole_file(folder / "frames" / "frames.csv");
            if (index == "old") {
                EXPECT_EQ(testing::names_in(folder / "frames"), (std::vector<std::string>{"000000.png", "frames.csv"}));
                EXPECT_EQ(testing::read_whole_file(folder / "frames" / "000000.png"), "old");
            } else {
                // Whole: its last line marks where the last picture ends, with no file.
                EXPECT_EQ(index.rfind("frame,time_ms,file,run_refresh\n", 0), 0u) << index;
                const std::string last = index.substr(index.rfind('\n', index.size() - 2) + 1);
                EXPECT_NE(last.find(",,"), std::string::npos) << index;  // no file, then the run's refresh
                EXPECT_EQ(last.back(), '\n') << index;
                EXPECT_NE(testing::read_whole_file(folder / "frames" / "000000.png"), "old");
            }
        }
    }
}

// A first signal in the first milliseconds of an encoded recording, before its
// output is open or its first refresh recorded: the run ends by its own exit
// with 128 + the signal's number, and either the output is whole or there is
// none and one line says so.
TEST(OutputEdges, AFirstSignalInTheFirstMillisecondsLeavesAWholeOutputOrSaysSo) {
    struct Format {
        std::string name;
        std::string starts;  // the container's first bytes
    };
    const Format formats[] = {{"x.gif", "GIF89a"}, {"x.mkv", "\x1a\x45\xdf\xa3"}, {"x.mp4", ""}};
    for (const Format& format : formats)
        for (const int after_ms : {0, 3, 6, 10, 20, 35, 50}) {
            SCOPED_TRACE(format.name + ", SIGTERM " + std::to_string(after_ms) + " ms after the handlers");
            const auto folder = testing::fresh_test_folder();
            Child run(tool(folder, record({format.name})));
            const auto give_up = std::chrono::steady_clock::now() + 20s;
            while (!catches(run.pid(), SIGTERM) && std::chrono::steady_clock::now() < give_up)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
            kill(run.pid(), SIGTERM);
            const Ran ran = run.finish();
            EXPECT_TRUE(ran.exited_with(143)) << ran.status() << ": " << ran.err;
            if (fs::exists(folder / format.name)) {
                const std::string bytes = testing::read_whole_file(folder / format.name);
                EXPECT_EQ(bytes.rfind(format.starts, 0), 0u);
                if (format.name == "x.mp4") {
                    EXPECT_EQ(bytes.substr(4, 4), "ftyp");
                }
                if (format.name == "x.gif") {
                    EXPECT_EQ(bytes.back(), ';') << "the GIF's trailer";
                }
                EXPECT_EQ(ran.err, "");
            } else {
                EXPECT_EQ(ran.err, "treize-tool: " + format.name +
                                       ": not written: the run was stopped before its first refresh\n");
            }
            const bool written = fs::exists(folder / format.name);
            EXPECT_EQ(testing::names_in(folder),
                      written ? std::vector<std::string>{format.name} : std::vector<std::string>{})
                << "no temporary file";
        }
}

// SIGKILL at any moment of a run leaves no part of a snapshot: they are written
// only after the recording, with the trace, and each takes its name whole. So a
// run killed before that leaves neither a new folder nor a file in one that was
// there; one killed while they take their names (a millisecond or so), only
// whole snapshots under their own names; one that ended first made all eleven.
TEST(OutputEdges, SigkillAtAnyMomentLeavesNoPartOfASnapshot) {
    for (const int after_ms : {0, 5, 20, 50, 100}) {
        SCOPED_TRACE("SIGKILL after " + std::to_string(after_ms) + " ms");
        const auto folder = testing::fresh_test_folder();
        fs::create_directory(folder / "kept");
        Child with_frames(tool(folder, record({"--snapshots", "new/", "--trace", "t.jsonl", "frames/"})));
        Child alone(tool(folder, record({"--snapshots", "kept/"})));
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        kill(with_frames.pid(), SIGKILL);
        kill(alone.pid(), SIGKILL);
        const struct {
            Ran ran;
            fs::path snapshots;
        } runs[] = {{with_frames.finish(), folder / "new"}, {alone.finish(), folder / "kept"}};
        for (const auto& r : runs) {
            if (r.ran.exited_with(0)) {
                EXPECT_EQ(testing::names_in(r.snapshots).size(), 11u);
                continue;
            }
            EXPECT_EQ(r.ran.status(), 128 + SIGKILL) << r.ran.err;
            if (!fs::exists(r.snapshots)) {
                EXPECT_EQ(r.snapshots, folder / "new");
                continue;
            }
            for (const std::string& name : testing::names_in(r.snapshots)) {
                SCOPED_TRACE(name);
                EXPECT_TRUE(name.size() > 7 && name[2] == '-' && name.ends_with(".png"));
                EXPECT_EQ(testing::read_indexed_png(r.snapshots / name).width, 320);
            }
        }
        EXPECT_TRUE(fs::exists(folder / "kept"));
    }
}

// On a terminal the demo's own message, which has no line end, gets one before
// the English line, so that the two do not run together.
TEST(PictureStopMessage, OnATerminalTheDemosMessageEndsItsLine) {
    const auto folder = testing::fresh_test_folder();
    fs::create_directory(folder / "empty");
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    // Read as it is written: what a terminal shows.
    std::string shown;
    std::thread reader([&] {
        char buffer[256];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<std::size_t>(n));
    });
    Child run(tool(folder, {"record", "--pictures", "empty", "--trace", "t.jsonl"}, terminal));
    close(terminal);
    const Ran ran = run.finish();
    reader.join();
    close(master);
    EXPECT_TRUE(ran.exited_with(1)) << ran.err;
    EXPECT_TRUE(shown.ends_with(" !\r\n")) << shown;
    EXPECT_EQ(ran.err.rfind("treize-tool: no texte.pcx in empty; ", 0), 0u) << ran.err;
    EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{"empty"});
}

}  // namespace
}  // namespace treize
