/*
 * Checks on the real file system that outputs appear under their names only when complete, that
 * failed or abandoned ones leave nothing there, and that links planted by others are not written
 * through. The tests work in fresh folders: they write through a single file, a folder of frames,
 * snapshots or a trace, interfere before or during the writing, then compare names, contents and
 * modes. An output gets its name only by commit or finish, so inner scopes end a writer's life
 * before the folder is inspected. The last test covers the check made on planned paths before any
 * writing.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/output_file.h"
#include "platform/output_folders.h"
#include "platform/output_plan.h"
#include "platform/record/png_frames.h"
#include "platform/record/recorder.h"
#include "platform/snapshots.h"
#include "platform/trace.h"
#include "support/test_machine.h"

namespace treize {
namespace {

namespace fs = std::filesystem;

// The run that the snapshots of these tests name.
const RunFacts some_run{{"seed", 1}, "period", "test"};

// Uses lstat, so that a link would show itself and not the file it leads to. The mask drops the
// file type bits and keeps the permissions with setuid, setgid and sticky.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

mode_t current_umask() {
    // The umask can be read only by setting it, so a passing value goes in and the next call puts
    // the old one back. The umask belongs to the whole process: a file made by another thread in
    // between would get 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

TEST(OutputFile, TargetAppearsOnlyWhenCompleteAndNothingElseEver) {
    const auto folder = testing::fresh_test_folder();
    const auto target = folder / "out.txt";
    {
        OutputFile file(target);
        file.write("abc", 3);
        // The file being written has no name at all, not even a temporary one.
        EXPECT_TRUE(fs::is_empty(folder));
        file.commit();
    }
    EXPECT_EQ(testing::read_whole_file(target), "abc");
    EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{"out.txt"});
    // A new file gets the mode that an ordinary open would give it: with a umask of 022, 0666
    // becomes 0644.
    EXPECT_EQ(mode_of(target), 0666 & ~current_umask());

    {
        // Destroyed without commit, so the three bytes written must vanish with the object.
        OutputFile file(folder / "abandoned.txt");
        file.write("abc", 3);
    }
    EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{"out.txt"});
}

TEST(OutputFile, AReplacedFileKeepsItsModeAndALinkInItsPlaceIsNeverWrittenThrough) {
    const auto folder = testing::fresh_test_folder();
    const auto target = folder / "private.txt";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    {
        // The target exists already, so replacing has to be asked for.
        OutputFile file(target, Durability::sync_each, Existing::replace);
        file.write("new", 3);
        // Planted while the output is written: the rename replaces the link itself.
        fs::remove(target);
        std::ofstream(folder / "victim") << "victim's";
        fs::create_symlink("victim", target);
        file.commit();
    }
    EXPECT_EQ(testing::read_whole_file(target), "new");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(testing::read_whole_file(folder / "victim"), "victim's");

    // Again without interference: here the old file is still in place at commit, so its mode of
    // 0600 must pass to the new one, whatever the umask says.
    std::ofstream(folder / "kept") << "old";
    ASSERT_EQ(::chmod((folder / "kept").c_str(), 0600), 0);
    {
        OutputFile file(folder / "kept", Durability::sync_each, Existing::replace);
        file.write("new", 3);
        file.commit();
    }
    EXPECT_EQ(testing::read_whole_file(folder / "kept"), "new");
    EXPECT_EQ(mode_of(folder / "kept"), 0600u);
    EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"kept", "private.txt", "victim"}));
}

// The names the outputs' temporary files once had (NAME.part-PID), each planted
// as a link to a private file of someone else's, and a file already at one of
// them: every output comes out whole and none of them is touched.
TEST(OutputFile, PlantedLinksAndFilesAtTemporaryNamesAreLeftAlone) {
    const auto folder = testing::fresh_test_folder();
    const auto victim = folder / "victim";
    std::ofstream(victim) << "secret";
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    // The planted names hold this process's own id, so they are exactly the names that the
    // NAME.part-PID scheme would pick during this test.
    const std::string pid = std::to_string(::getpid());
    const std::vector<std::string> outputs = {"demo.mkv", "demo.mp4", "clip.gif", "frames", "trace.jsonl"};
    for (const auto& name : outputs) fs::create_symlink(victim, folder / (name + ".part-" + pid));
    std::ofstream(folder / ("out.txt.part-" + pid)) << "someone's";

    Frame screen{};
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i % 251);
    Palette dac{};
    // The modulus keeps each palette value within 0 to 63, the 6-bit range of the VGA DAC.
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
    for (const auto& [name, format] : std::vector<std::pair<std::string, RecordFormat>>{
             {"demo.mkv", RecordFormat::mkv},
             {"demo.mp4", RecordFormat::mp4},
             {"clip.gif", RecordFormat::gif},
             {"frames/", RecordFormat::png_folder}}) {
        RecordSettings settings;
        settings.output = folder / name;
        settings.format = format;
        auto sink = open_picture_sink(settings);
        sink->add_picture(screen, dac, 0);
        // One pixel changes, so the second picture differs from the first and cannot pass for a
        // repeat; the GIF below must hold 2 images.
        screen[0] ^= 1;
        // The last argument numbers the picture: 0 and 3 come back below as 000000.png and
        // 000003.png.
        sink->add_picture(screen, dac, 3);
        sink->finish(10);
    }
    {
        TraceWriter trace(folder / "trace.jsonl");
        trace.on_scene_begin(1, "show_title_card", 0);
        trace.on_scene_end(SceneReport{1, "show_title_card", 1, 2, 3, 4}, VgaState{});
        trace.finish();
        OutputFile plain(folder / "out.txt");
        plain.write("mine", 4);
        plain.commit();
    }

    EXPECT_EQ(testing::read_whole_file(victim), "secret");
    EXPECT_EQ(mode_of(victim), 0600u);
    EXPECT_EQ(testing::read_whole_file(folder / ("out.txt.part-" + pid)), "someone's");
    for (const auto& name : outputs) EXPECT_TRUE(fs::is_symlink(folder / (name + ".part-" + pid))) << name;
    EXPECT_EQ(testing::read_whole_file(folder / "out.txt"), "mine");
    // A find result of 0 means that the trace begins with this text, not merely that it holds it
    // somewhere.
    EXPECT_EQ(testing::read_whole_file(folder / "trace.jsonl").find("{\"index\":1,\"scene\":\"show_title_card\""), 0u);
    int error = 0;
    GifFileType* gif = DGifOpenFileName((folder / "clip.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 2);
    DGifCloseFile(gif, &error);
    for (const char* video : {"demo.mkv", "demo.mp4"}) {
        // Opening the file and finding a duration above 0 shows that the container was finished,
        // not just that a file has the name.
        AVFormatContext* format = nullptr;
        ASSERT_EQ(avformat_open_input(&format, (folder / video).c_str(), nullptr, nullptr), 0) << video;
        EXPECT_GE(avformat_find_stream_info(format, nullptr), 0) << video;
        EXPECT_GT(format->duration, 0) << video;
        avformat_close_input(&format);
    }
    EXPECT_EQ(testing::names_in(folder / "frames"), (std::vector<std::string>{"000000.png", "000003.png", "frames.csv"}));
    // The outputs, the planted names, and nothing else.
    EXPECT_EQ(testing::names_in(folder).size(), outputs.size() * 2 + 3);
}

// Someone who can write to the output's folder moves the folder of frames being
// built and puts a link to another folder at its name: no frame goes there, and
// the output does not take the link's place.
TEST(OutputFile, FramesGoOnlyIntoTheFolderBeingBuilt) {
    const auto folder = testing::fresh_test_folder();
    fs::create_directory(folder / "victim");
    Frame screen{};
    const Palette dac{};
    PngFrames frames(folder / "frames/");
    frames.add_picture(screen, dac, 0);
    // The folder being built is looked up by its prefix, as the rest of its name is left open
    // here. Exactly one must match, or the swap below would hit the wrong folder.
    std::vector<std::string> built;
    for (const auto& name : testing::names_in(folder))
        if (name.rfind("frames.part-", 0) == 0) built.push_back(name);
    ASSERT_EQ(built.size(), 1u);
    // The order matters: the real folder has to leave its name before the link can take it.
    fs::rename(folder / built[0], folder / "moved");
    fs::create_directory_symlink("victim", folder / built[0]);
    screen[0] = 1;
    frames.add_picture(screen, dac, 5);
    // By now the name leads to the link, so finishing must fail rather than move the link to the
    // output's place.
    EXPECT_THROW(frames.finish(9), OutputError);
    EXPECT_TRUE(fs::is_empty(folder / "victim"));
    EXPECT_FALSE(fs::exists(folder / "frames"));
    // The second frame and the index were written after the move and still landed here: the writer
    // follows the folder it made, not the folder's name.
    EXPECT_EQ(testing::names_in(folder / "moved"), (std::vector<std::string>{"000000.png", "000005.png", "frames.csv"}));
}

// Another process that can write the output's folder swaps a link to another
// folder in and out at a folder output's name, as fast as it can, while a run
// writes there: for each kind of folder output, hundreds of runs, and the other
// folder is never touched (each run writes where it was asked or refuses).
TEST(OutputFile, ALinkSwappedInForAFolderOutputNeverReachesAnotherFolder) {
    // The runs are plain function pointers, so the lambdas below can capture nothing and get all
    // they need from the target.
    struct Case {
        const char* what;
        // One run against `target`; an OutputError is a refusal.
        void (*run)(const fs::path& target);
    };
    // clang-format off
    const Case cases[] = {
        {"frames replaced with -y", [](const fs::path& target) {
            PngFrames frames(target, 1, Existing::replace);
            Frame screen{};
            frames.add_picture(screen, Palette{}, 0);
            frames.finish(3);
        }},
        {"snapshots", [](const fs::path& target) {
            SnapshotWriter snapshots(target, some_run, Existing::replace);
            const VgaState vga{};
            // Three scenes give several files per run, and so several moments at which the swap
            // can strike. Index 1 yields 01-run_scene.png, a name that also waits in the victim
            // folder.
            for (int index = 1; index <= 3; ++index)
                snapshots.on_scene_end(SceneReport{index, "run_scene", 0, 0, 0, 0}, vga);
            snapshots.finish();
        }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto folder = testing::fresh_test_folder();
        const fs::path target = folder / "out", held = folder / "held", link = folder / "link";
        const fs::path victim = folder / "victim";
        fs::create_directory(victim);
        // These are names that the runs themselves write, so a stray write would replace one of
        // the texts; a stray file of another name would show in the count of names.
        const std::vector<std::pair<std::string, std::string>> victims = {
            {"000000.png", "the other folder's frame"},
            {"01-run_scene.png", "the other folder's snapshot"},
            {"frames.csv", "the other folder's index"}};
        for (const auto& [name, text] : victims) std::ofstream(victim / name) << text;
        int runs = 0, refused = 0;
        for (; runs < 300; ++runs) {
            // Each round starts from the same layout, whatever the last one left. On a link,
            // remove_all removes the link and not the folder behind it, so the victim survives
            // this.
            for (const auto& name : testing::names_in(folder))
                if (name != "victim") fs::remove_all(folder / name);
            fs::create_directory(target);
            // An old frame gives the replacing run something to replace.
            std::ofstream(target / "000000.png") << "old";
            fs::create_directory_symlink("victim", link);
            std::atomic<bool> stop{false};
            // One turn of four renames moves the real folder aside, puts the link at its name,
            // takes the link away again and brings the folder back. Results are ignored because
            // the run may have renamed or replaced something in between, and then a step simply
            // fails. The flag is tested only between turns.
            std::thread swapper([&] {
                while (!stop) {
                    ::rename(target.c_str(), held.c_str());
                    ::rename(link.c_str(), target.c_str());
                    ::rename(target.c_str(), link.c_str());
                    ::rename(held.c_str(), target.c_str());
                }
            });
            // A refusal is an allowed outcome, so it is counted and not reported. What must hold
            // in either case is checked after the join.
            try {
                c.run(target);
            } catch (const OutputError&) {
                ++refused;
            }
            stop = true;
            // The thread must be finished before the checks, and before the next round clears the
            // folder, or its renames would go on underneath them.
            swapper.join();
            for (const auto& [name, text] : victims)
                ASSERT_EQ(testing::read_whole_file(victim / name), text) << "run " << runs << ": " << name;
            ASSERT_EQ(testing::names_in(victim).size(), victims.size()) << "run " << runs;
        }
        // If all 300 runs were refused, the untouched victim would prove nothing about writing.
        EXPECT_LT(refused, runs) << "some runs must get through";
    }
}

// Snapshots of a run that is not finished, or whose writing fails, leave
// nothing: neither a snapshot nor the folder made for them.
void snapshots_on_a_full_disk(const fs::path& folder) {
    // A write past the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
    // the write fail with EFBIG, which the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit counts for each file, not for their sum: 16 KiB is ample for the flat first
    // picture and too little for the noise.
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 3;
    try {
        SnapshotWriter snapshots(folder, some_run);
        VgaState vga{};
        snapshots.on_scene_end(SceneReport{1, "run_flat", 0, 0, 0, 0}, vga);
        std::uint32_t state = 1;
        // The top byte of a linear congruential generator looks random, so PNG can hardly compress
        // the screen and the file passes 16 KiB. The fixed start value makes every run alike.
        for (auto& b : vga.screen) b = static_cast<std::uint8_t>((state = state * 1103515245U + 12345U) >> 24);
        snapshots.on_scene_end(SceneReport{2, "run_noise", 0, 0, 0, 0}, vga);
        snapshots.finish();
        status = 2;  // nothing failed
    } catch (const OutputError&) {
        // Leaving the try block has already destroyed the writer, so its clean-up is over when the
        // folder is looked for. Status 0 means that nothing stayed, 1 that the folder did.
        status = fs::exists(folder) ? 1 : 0;
    }
    // Ends the child at once, without exit handlers or static destructors. The lowered limit and
    // the ignored signal last as long as the process, so this function must run only in a child.
    std::_Exit(status);
}

TEST(SnapshotWriter, AnUnfinishedOrFailedRunLeavesNoSnapshotNorItsFolder) {
    const auto folder = testing::fresh_test_folder();
    {
        SnapshotWriter snapshots(folder / "snaps", some_run);
        snapshots.on_scene_end(SceneReport{1, "run_scene", 0, 0, 0, 0}, VgaState{});
    }
    EXPECT_FALSE(fs::exists(folder / "snaps")) << "never finished";
    // The threadsafe style starts the test program afresh for the child instead of going on from a
    // bare fork, which matters in a program that also uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(snapshots_on_a_full_disk(folder / "full"), ::testing::ExitedWithCode(0), "")
        << "the second snapshot does not fit: the first must not stay";
    {
        SnapshotWriter snapshots(folder / "whole", some_run);
        snapshots.on_scene_end(SceneReport{1, "run_scene", 0, 0, 0, 0}, VgaState{});
        snapshots.on_scene_end(SceneReport{2, "run_other", 0, 0, 0, 0}, VgaState{});
        // Both scenes have been handed over, yet the folder must not appear before finish.
        EXPECT_FALSE(fs::exists(folder / "whole")) << "before the end";
        snapshots.finish();
    }
    EXPECT_EQ(testing::names_in(folder / "whole"), (std::vector<std::string>{"01-run_scene.png", "02-run_other.png"}));
}

TEST(OutputFile, ALinkAtTheOutputsNameIsRefusedUnlessItLeadsToADevice) {
    const auto folder = testing::fresh_test_folder();
    std::ofstream(folder / "target") << "kept";
    fs::create_symlink("target", folder / "to-file");
    fs::create_symlink("missing", folder / "dangling");
    fs::create_directory(folder / "sub");
    // A link to a file, a link to nothing and a folder: all three are refused when opened, before
    // a byte is written.
    for (const char* name : {"to-file", "dangling", "sub"}) {
        try {
            OutputFile file(folder / name);
            ADD_FAILURE() << name << " was opened";
        } catch (const OutputError& e) {
            // The message must begin with the path as it was given, followed by a colon.
            EXPECT_EQ(std::string(e.what()).find((folder / name).string() + ": "), 0u) << e.what();
        }
    }
    EXPECT_EQ(testing::read_whole_file(folder / "target"), "kept");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    // Opening through the dangling link for writing would have created this file.
    EXPECT_FALSE(fs::exists(folder / "missing"));

    // A device is written in place and not replaced by a rename, so this link is accepted and must
    // still be a link after commit.
    fs::create_symlink("/dev/null", folder / "to-null");
    OutputFile file(folder / "to-null");
    file.write("abc", 3);
    file.commit();
    EXPECT_TRUE(fs::is_symlink(folder / "to-null"));
}

TEST(OutputFile, DevicesAndPipesAreWrittenInPlaceAndFailuresReported) {
    {
        OutputFile file("/dev/null");
        file.write("abc", 3);
        file.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // A commit that renamed a finished file over the device would leave a regular file here.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // Writing to /dev/full fails with ENOSPC. The three bytes are accepted by write and the
    // failure comes out at commit, so a caller that skips commit would not hear of it. The device
    // is not on every system, hence the test.
    if (fs::exists("/dev/full")) {
        OutputFile file("/dev/full");
        file.write("abc", 3);
        EXPECT_THROW(file.commit(), OutputError);
        ASSERT_EQ(::stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    const auto folder = testing::fresh_test_folder();
    std::ofstream(folder / "plain") << "x";
    // A plain file stands where a folder is needed, so neither a file nor a folder can be made
    // below it.
    EXPECT_THROW(OutputFile(folder / "plain" / "out.txt"), OutputError);
    EXPECT_THROW(create_output_folder(folder / "plain" / "sub"), OutputError);

    // A pipe no one reads is reported at once instead of waiting in open for ever.
    const auto pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    try {
        OutputFile file(pipe);
        ADD_FAILURE() << "a pipe without a reader was opened";
    } catch (const OutputError& e) {
        EXPECT_NE(std::string(e.what()).find("no process is reading"), std::string::npos) << e.what();
    }
    // O_NONBLOCK lets the reading end open while there is no writer. Without it this open would
    // wait for ever, as the writer comes later in the same thread.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        OutputFile file(pipe);
        file.write("abc", 3);
        file.commit();
    }
    // Zeroed and larger than the text, so the three bytes read are followed by a terminator for
    // the string comparison.
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "abc");
    ::close(reader);
}

// What output_problem finds, from plain files and folders laid out as the case needs.
TEST(OutputProblem, RefusesWhatCannotBeWrittenBeforeAnyWork) {
    const auto folder = testing::fresh_test_folder();
    // Joins the name as it is written, so that forms such as ./both.gif and a trailing slash reach
    // the check unchanged.
    const auto at = [&](const char* name) { return (folder / name).string(); };
    fs::create_directory(folder / "dir.gif");
    fs::create_directory(folder / "full");
    std::ofstream(folder / "full" / "x") << "x";
    fs::create_directory(folder / "empty");
    std::ofstream(folder / "plain") << "x";
    std::ofstream(folder / "a.jsonl") << "x";
    // Two names for one file: comparing paths cannot find this, only comparing the files
    // themselves.
    fs::create_hard_link(folder / "a.jsonl", folder / "b.jsonl");
    // The link leads to its own folder, so here/clip.gif and clip.gif are one file, even though it
    // does not exist yet.
    fs::create_directory_symlink(".", folder / "here");
    // Holds only names that a recording writes, so it may be replaced; the folder called full
    // holds a foreign file and may not be, even with overwriting.
    fs::create_directory(folder / "frames_only");
    std::ofstream(folder / "frames_only" / "000001.png") << "x";
    std::ofstream(folder / "frames_only" / "frames.csv") << "x";
    fs::create_directory(folder / "old_snaps");
    std::ofstream(folder / "old_snaps" / "01-show_title_card.png") << "x";
    const auto file = [&](const char* name, const char* option = "OUTPUT") {
        return PlannedOutput{at(name), OutputKind::file, option};
    };
    const auto made = [&](const char* name) { return PlannedOutput{at(name), OutputKind::new_folder, "OUTPUT"}; };
    const auto added = [&](const char* name) {
        return PlannedOutput{at(name), OutputKind::added_to_folder, "--snapshots"};
    };
    // In the table, status 2 goes with paths that clash by their names alone, and status 1 with
    // what is found on disk. A row that names no Existing value keeps what is there.
    struct Case {
        std::vector<PlannedOutput> outputs;
        int status;  // 0: no problem
        std::string says;
        Existing existing = Existing::keep;
    };
    constexpr Existing replace = Existing::replace;
    // The a.jsonl and b.jsonl rows also fix an order: while existing files are kept, the existing
    // file is reported first, and only with replace does the shared file come up. A trace may lie
    // inside a folder that is added to, but not inside one made new.
    const std::vector<Case> cases = {
        {{file("clip.gif"), file("t.jsonl", "--trace"), added("snap")}, 0, ""},
        {{file("both.gif"), file("./both.gif", "--trace")}, 2, "named by both OUTPUT and --trace"},
        {{made("frames/"), added("frames")}, 2, "named by both"},
        {{made("frames/"), file("frames/trace.jsonl", "--trace")}, 2, "inside"},
        {{file("snap/t.jsonl", "--trace"), made("snap")}, 2, "inside"},
        {{added("empty"), file("empty/t.jsonl", "--trace")}, 0, ""},
        {{file("clip.gif"), file("here/clip.gif", "--trace")}, 1, "the same file, through a link"},
        {{file("a.jsonl"), file("b.jsonl", "--trace")}, 1, "the same file", replace},
        {{file("a.jsonl"), file("b.jsonl", "--trace")}, 1, "a.jsonl: exists; --overwrite (-y) replaces it"},
        {{file("plain")}, 0, "", replace},
        {{made("full/")}, 1, "full/: already exists and is not an empty folder; --overwrite (-y)"},
        {{made("full/")}, 1, "full/: holds files that are not a recording's frames", replace},
        {{made("frames_only/")}, 0, "", replace},
        {{added("old_snaps")}, 1, "old_snaps: holds snapshots already; --overwrite (-y)"},
        {{added("old_snaps")}, 0, "", replace},
        {{added("full")}, 0, ""},
        {{file("dir.gif")}, 1, "dir.gif: is a folder"},
        {{made("plain/")}, 1, "plain/: exists and is not a folder"},
        {{added("plain")}, 1, "exists and is not a folder"},
        {{made("empty/")}, 0, ""},
        {{file("missing/clip.gif")}, 1, "clip.gif: no folder"},
        {{made("missing/frames/")}, 1, "no folder"},
        {{file("plain/clip.gif")}, 1, "plain/clip.gif: "},
        {{added("missing/deeper/snap")}, 0, ""},
        {{PlannedOutput{"/dev/null", OutputKind::file, "OUTPUT"}, PlannedOutput{"/dev/null", OutputKind::file, "--trace"}},
         0,
         ""},
    };
    for (const Case& c : cases) {
        const std::optional<OutputProblem> problem = output_problem(c.outputs, c.existing);
        const std::string first = c.outputs[0].path;
        if (c.status == 0) {
            // The streamed text is evaluated only when the expectation fails, that is when there
            // is a problem, so the empty optional is not read.
            EXPECT_FALSE(problem) << first << ": " << problem->message;
            continue;
        }
        // Must be an ASSERT: the lines below read the problem, which has to be there.
        ASSERT_TRUE(problem) << first;
        EXPECT_EQ(problem->status, c.status) << problem->message;
        EXPECT_NE(problem->message.find(c.says), std::string::npos) << problem->message;
        // The message has to stay on one line.
        EXPECT_EQ(std::count(problem->message.begin(), problem->message.end(), '\n'), 0);
    }
}

}  // namespace
}  // namespace treize
