// treize-tool record as its users meet it: a separate process, its exit status,
// its messages, and files that other programs can read.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo.h"
#include "machine/dac.h"
#include "machine/machine.h"
#include "machine/moment.h"
#include "platform/record/recorder.h"
#include "platform/scene_range.h"
#include "support/child_process.h"
#include "support/indexed_png.h"
#include "support/rgb_png.h"
#include "support/source_tree.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// treize-tool record with `args`, in `folder`, its stderr kept.
class Recording {
public:
    Recording(const fs::path& folder, std::vector<std::string> args, const std::string& shell_prefix = "")
        : child_(launch(folder, std::move(args), shell_prefix)) {}

    // The tool's own process in both cases, because the shell replaces itself with the tool by
    // exec. Signals sent here therefore reach the tool and not a shell around it.
    pid_t pid() const { return child_.pid(); }

    // The exit status (128 + signal when killed), or nothing within `limit`.
    std::optional<int> wait(std::chrono::milliseconds limit = 120s) { return child_.wait(limit); }

    std::string error_text() const { return child_.err(); }

private:
    // Static because it runs while child_ is being constructed, when there is no complete
    // Recording to work on.
    static testing::Launch launch(const fs::path& folder, std::vector<std::string> args,
                                  const std::string& shell_prefix) {
        // The seed and the pictures are fixed here and must stay the same as in count_scenes, or
        // the counts expected from it would no longer fit the files.
        std::vector<std::string> argv = {TREIZE_TOOL, "record", "--seed", "1", "--pictures", source_pictures.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!shell_prefix.empty()) {
            std::string command = shell_prefix + " exec";
            // Each argument is put in single quotes as it is, so none may contain a single quote
            // itself.
            for (const auto& a : argv) command += " '" + a + "'";
            argv = {"/bin/sh", "-c", command};
        }
        return {argv, folder, std::nullopt};
    }

    testing::Child child_;
};

// What scenes `from` to `to` of a seed-1 period run hold: their refreshes, and the
// distinct pictures that a recorder finds in them at the monitor's rate, at 10
// and at 50 a second. Counted in this process, behind the same gate the tool uses.
struct RangeCounts {
    std::int64_t refreshes = 0;
    std::int64_t pictures = 0, pictures_50 = 0;
};

RangeCounts count_scenes(int from, int to) {
    struct CountingSink : PictureSink {
        std::int64_t& pictures;
        explicit CountingSink(std::int64_t& p) : pictures(p) {}
        void add_picture(const Frame&, const Palette&, std::int64_t) override { ++pictures; }
        void finish(std::int64_t) override {}
    };
    struct Fan : Backend {
        RangeCounts counts;
        Recorder native{std::make_unique<CountingSink>(counts.pictures), refresh_rate, "native"};
        Recorder fifty{std::make_unique<CountingSink>(counts.pictures_50), TickRate{50, 1}, "50"};
        void on_refresh(const MonitorSample& sample) override {
            ++counts.refreshes;
            native.on_refresh(sample);
            fifty.on_refresh(sample);
        }
    } fan;
    MachineOptions options;
    options.seed = 1;
    options.picture_folder = source_pictures.string();
    Machine m(options);
    SceneRange range(from, to, fan);
    m.backends.push_back(&range);
    run_on_machine(m, run_demo);
    return fan.counts;
}

struct VideoHeader {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    AVRational sample_aspect{0, 1};
    double duration_s = 0;
    std::vector<std::uint32_t> last_frame_rgb;  // 0x00RRGGBB, when decoded
    std::int64_t packets = 0;
    AVRational real_rate{0, 1}, average_rate{0, 1};
    std::vector<std::pair<double, std::string>> chapters;  // start in seconds, title
    std::map<std::string, std::string> tags;               // the file's, names in lower case
};

// Decodes the video stream of `path` as a player does, handing each frame
// and its time in seconds to `take`; returns the packets read.
std::int64_t decode_video(const fs::path& path, const std::function<void(const AVFrame&, double)>& take) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libavformat cannot open " << path;
        return 0;
    }
    EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        ADD_FAILURE() << "no video stream in " << path;
        avformat_close_input(&format);
        return 0;
    }
    const AVStream* stream = format->streams[video];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    EXPECT_GE(avcodec_open2(decoder, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::int64_t packets = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            take(*frame, static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) {
            ++packets;
            avcodec_send_packet(decoder, packet);
        }
        av_packet_unref(packet);
        receive();
    }
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return packets;
}

VideoHeader read_video_header(const fs::path& path, bool decode_last = false) {
    VideoHeader h;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libavformat cannot open " << path;
        return h;
    }
    EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
    AVStream* stream = format->streams[0];
    h.codec = stream->codecpar->codec_id;
    h.width = stream->codecpar->width;
    h.height = stream->codecpar->height;
    h.sample_aspect = av_guess_sample_aspect_ratio(format, stream, nullptr);
    h.duration_s = static_cast<double>(format->duration) / AV_TIME_BASE;
    h.real_rate = stream->r_frame_rate;
    h.average_rate = stream->avg_frame_rate;
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* c = format->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
        h.chapters.emplace_back(static_cast<double>(c->start) * av_q2d(c->time_base), title ? title->value : "");
    }
    for (const AVDictionaryEntry* tag = nullptr;
         (tag = av_dict_get(format->metadata, "", tag, AV_DICT_IGNORE_SUFFIX));) {
        std::string key = tag->key;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        h.tags[key] = tag->value;
    }
    avformat_close_input(&format);
    if (decode_last)
        h.packets = decode_video(path, [&h](const AVFrame& frame, double) {
            h.last_frame_rgb.assign(screen_bytes, 0);
            for (int y = 0; y < frame.height && frame.format == AV_PIX_FMT_GBRP; ++y)
                for (int x = 0; x < frame.width; ++x) {
                    const auto at = [&](int plane) {
                        return std::uint32_t{frame.data[plane][y * frame.linesize[plane] + x]};
                    };
                    h.last_frame_rgb[static_cast<std::size_t>(y * screen_width + x)] = at(2) << 16 | at(0) << 8 | at(1);
                }
        });
    return h;
}

// The header of a video as the reader of a pipe sees it, never seeking: what
// is written only at the end is not in it.
VideoHeader read_streamed_header(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    VideoHeader h = read_video_header("pipe:" + std::to_string(fd));
    ::close(fd);
    return h;
}

// A snapshot PNG through its palette, as 0x00RRGGBB.
std::vector<std::uint32_t> snapshot_colours(const fs::path& path) {
    const testing::IndexedPng png = testing::read_indexed_png(path);
    if (png.width == 0) ADD_FAILURE() << "no snapshot " << path;
    std::vector<std::uint32_t> out;
    for (const std::uint8_t index : png.pixels) {
        const std::uint8_t* c = &png.palette[3 * std::size_t{index}];
        out.push_back(std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]);
    }
    return out;
}

TEST(RecordCommand, BadArgumentsAreUsageErrorsAndWriteNothing) {
    const auto folder = testing::fresh_test_folder();
    const std::vector<std::vector<std::string>> cases = {
        {"demo.avi"},
        {"--fps", "60", "clip.gif"},
        {"--fps", "0", "demo.mkv"},
        {"--scale", "2", "demo.mkv"},
        {"--scale", "5", "clip.gif"},
        {"--square-pixels", "demo.mkv"},
        {"--from", "5", "--to", "4", "demo.mkv"},
        {"--from", "run_nothing", "demo.mkv"},
        {"--to", "12", "demo.mkv"},
        {"--quality", "52", "demo.mp4"},
        {"--quality", "20", "demo.mkv"},
        {"--preset", "ultrafast", "clip.gif"},
        {"--preset", "fastest", "demo.mp4"},
        {"-"},
        {"-f", "mp4", "-"},
        {"-f", "png", "-"},
        {"--trace", "demo.mkv", "demo.mkv"},
        {"--chapters", "demo.txt"},
        {"--chapters", "demo.doc", "demo.mkv"},
        {"--chapters", "demo.mkv", "demo.mkv"},
        {"--size", "800x600", "demo.mp4"},
        {"--size", "3200x2400", "clip.gif"},
        {"--preset", "fast", "page.webm"},
        {"--quality", "52", "page.webm"},
        {"demo.mkv", "clip.gif", "./demo.mkv"},
        {"-f", "mkv", "-", "--trace", "-"},
        {"-f", "webm", "-", "pipe:1"},
        {"-f", "mkv", "demo.mkv", "clip.gif"},
        {"--fps", "30", "clip.gif", "frames/"},
        {"--preset", "fast", "demo.mkv", "page.webm"},
        {"--storyboard", "board.txt", "demo.mkv"},
        {"--storyboard", "demo.vtt", "--chapters", "demo.vtt", "demo.mkv"},
    };
    for (const auto& args : cases) {
        Recording r(folder, args);
        EXPECT_EQ(r.wait(), 2) << args.front() << " " << args.back();
        EXPECT_TRUE(testing::names_in(folder).empty()) << args.front();
    }
}

TEST(RecordCommand, AnOutputThatCannotBeWrittenIsNamedWithExit1) {
    const auto folder = testing::fresh_test_folder();
    std::ofstream(folder / "plain") << "x";
    for (const std::string output : {"plain/demo.mkv", "plain/clip.gif", "plain/frames/"}) {
        Recording r(folder, {"--to", "1", output});
        EXPECT_EQ(r.wait(), 1) << output;
        const std::string text = r.error_text();
        EXPECT_NE(text.find("treize-tool: plain/"), std::string::npos) << text;
    }
    EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{"plain"});
}

TEST(RecordCommand, AFullDiskIsExit1AndLeavesNoFile) {
    // The file-size limit plays the full disk for the tool alone.
    // With several outputs the one that fails ends the run: the frames, whole
    // by then, are not named, nor is any other.
    const auto folder = testing::fresh_test_folder();
    const struct {
        std::vector<std::string> outputs;
        std::string failing;
    } cases[] = {
        {{"--to", "1", "demo.mkv"}, "demo.mkv"},
        {{"--to", "1", "demo.mp4"}, "demo.mp4"},
        {{"--to", "1", "clip.gif"}, "clip.gif"},
        {{"--from", "3", "--to", "4", "--trace", "t.jsonl", "frames/", "demo.mkv", "clip.gif"}, "clip.gif"},
    };
    for (const auto& c : cases) {
        Recording r(folder, c.outputs, "trap '' XFSZ; ulimit -f 16;");
        EXPECT_EQ(r.wait(), 1) << c.failing;
        EXPECT_NE(r.error_text().find("treize-tool: " + c.failing + ": "), std::string::npos) << r.error_text();
        EXPECT_TRUE(testing::names_in(folder).empty()) << testing::names_in(folder).front();
    }
}

TEST(RecordCommand, APartOfTheRunHasThatPartsLengthInEveryFormat) {
    const auto folder = testing::fresh_test_folder();
    const RangeCounts counts = count_scenes(3, 4);
    const std::int64_t refreshes = counts.refreshes;
    ASSERT_GT(counts.pictures, 1);
    const double length_s = static_cast<double>(refresh_time_ns(refreshes)) / 1e9;
    const std::vector<std::string> range = {"--from", "run_drifting_diamond", "--to", "4"};
    const auto record = [&](std::vector<std::string> args) {
        args.insert(args.begin(), range.begin(), range.end());
        Recording r(folder, args);
        EXPECT_EQ(r.wait(), 0) << args.back() << ": " << r.error_text();
    };

    record({"demo.mkv"});
    const VideoHeader mkv = read_video_header(folder / "demo.mkv", true);
    EXPECT_EQ(mkv.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(mkv.width, 320);
    EXPECT_EQ(mkv.height, 200);
    EXPECT_EQ(av_cmp_q(mkv.sample_aspect, AVRational{5, 6}), 0);
    EXPECT_NEAR(mkv.duration_s, length_s, 0.002);
    // Every picture, and the last once more when it is held to the end.
    EXPECT_GE(mkv.packets, counts.pictures);
    EXPECT_LE(mkv.packets, counts.pictures + 1);

    // Ten a second keeps the encoding short; the length stays the range's, and
    // every tick has its frame.
    record({"--fps", "10", "demo.mp4"});
    const VideoHeader mp4 = read_video_header(folder / "demo.mp4", true);
    EXPECT_EQ(mp4.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(mp4.width, 1600);
    EXPECT_EQ(mp4.height, 1200);
    EXPECT_NEAR(mp4.duration_s, first_tick_of_refresh(refreshes, {10, 1}) / 10.0, 0.002);
    EXPECT_EQ(mp4.packets, first_tick_of_refresh(refreshes, {10, 1}));

    record({"clip.gif"});
    int error = 0;
    GifFileType* gif = DGifOpenFileName((folder / "clip.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 240);  // 4:3, rows repeated
    long hundredths = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        hundredths += control.DelayTime;
    }
    EXPECT_EQ(gif->ImageCount, counts.pictures_50);
    DGifCloseFile(gif, &error);
    EXPECT_EQ(hundredths, 2 * first_tick_of_refresh(refreshes, {50, 1}));

    record({"frames/"});
    std::ifstream index(folder / "frames" / "frames.csv");
    std::string line, first, last;
    std::int64_t pictures = -2;  // besides the header and the end line
    while (std::getline(index, line)) {
        if (pictures == -1) first = line;
        last = line, ++pictures;
    }
    const std::string end_line = std::to_string(refreshes) + "," + [&] {
        const std::int64_t ns = refresh_time_ns(refreshes);
        char text[64];
        std::snprintf(text, sizeof text, "%lld.%06lld,,", static_cast<long long>(ns / 1000000),
                      static_cast<long long>(ns % 1000000));
        return std::string(text);
    }();
    ASSERT_EQ(last.substr(0, end_line.size()), end_line);
    // The last column counts in the run's refreshes, the first in the recording's.
    const auto run_refresh = [](const std::string& row) { return std::stoll(row.substr(row.rfind(',') + 1)); };
    EXPECT_EQ(run_refresh(last) - run_refresh(first), refreshes) << first << " / " << last;
    // A PNG for every picture, each listed, besides the index and its end line.
    EXPECT_EQ(pictures, counts.pictures);
    EXPECT_EQ(static_cast<std::int64_t>(std::distance(fs::directory_iterator(folder / "frames"), {})),
              counts.pictures + 1);
    EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"clip.gif", "demo.mkv", "demo.mp4", "frames"}));
}

// Several outputs from one run are each what a run of its own makes, byte for
// byte (a folder of frames file for file); an option meant for some formats
// goes to those alone.
TEST(RecordCommand, SeveralOutputsOfOneRunEqualSeparateRuns) {
    struct Output {
        std::string name;
        std::vector<std::string> alone;  // the options a run of this output alone takes
    };
    struct Case {
        std::vector<std::string> shared;
        std::vector<Output> outputs;
    };
    const std::vector<Case> cases = {
        {{}, {{"demo.mkv", {}}, {"demo.mp4", {}}, {"clip.gif", {}}, {"frames/", {}}}},
        {{"--fps", "25", "--quality", "30", "--scale", "2"},
         {{"a.mkv", {"--fps", "25"}}, {"a.webm", {"--fps", "25", "--quality", "30"}}, {"a.gif", {"--scale", "2"}}}},
    };
    const std::vector<std::string> range = {"--from", "3", "--to", "3"};
    const auto contents = [](const fs::path& path) {
        std::map<std::string, std::string> files;
        if (fs::is_directory(path))
            for (const auto& e : fs::directory_iterator(path)) files[e.path().filename()] = testing::read_whole_file(e);
        else
            files[""] = testing::read_whole_file(path);
        return files;
    };
    for (const Case& c : cases) {
        const auto together = testing::fresh_test_folder();
        std::vector<std::string> args = range;
        args.insert(args.end(), c.shared.begin(), c.shared.end());
        for (const Output& o : c.outputs) args.push_back(o.name);
        Recording all(together, args);
        ASSERT_EQ(all.wait(), 0) << all.error_text();
        // One summary line for each.
        const auto lines = testing::lines_of(all.error_text());
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.ends_with("x real time"); }),
                  static_cast<std::ptrdiff_t>(c.outputs.size()))
            << all.error_text();
        const auto apart = testing::fresh_test_folder();
        for (const Output& o : c.outputs) {
            SCOPED_TRACE(o.name);
            std::vector<std::string> one = range;
            one.insert(one.end(), o.alone.begin(), o.alone.end());
            one.push_back(o.name);
            Recording alone(apart, one);
            ASSERT_EQ(alone.wait(), 0) << alone.error_text();
            const auto want = contents(apart / o.name);
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(contents(together / o.name) == want);
        }
    }
}

// The refresh `shot --at MOMENT` of the same run reports ("1:59.125 · r8349, ...").
std::int64_t shot_refresh(const fs::path& folder, const std::string& moment) {
    testing::Child shot(testing::Launch{
        {TREIZE_TOOL, "shot", "--seed", "1", "--pictures", source_pictures.string(), "-y", "--at", moment, "s.png"},
        folder});
    EXPECT_EQ(shot.wait(60s), 0) << shot.err();
    const std::string text = shot.err();
    const std::size_t r = text.find(" \u00b7 r");
    EXPECT_NE(r, std::string::npos) << text;
    return r == std::string::npos ? -1 : std::stoll(text.substr(r + std::strlen(" \u00b7 r")));
}

// frames.csv names each frame's refresh of the run as its last column, while
// the files count from the recording's start: a recording's first row is the
// refresh that `shot` gives its start, and its end row the refresh after its last.
TEST(RecordCommand, FramesNameTheRunsRefreshOfEachFrame) {
    const auto folder = testing::fresh_test_folder();
    const struct {
        std::vector<std::string> args;
        std::string moment;  // the shot of the recording's first frame
    } cases[] = {
        {{"--from", "11", "--to", "11"}, "fountain"},
        {{"--from", "sun_intro", "--to", "2"}, "sun_intro"},
        {{"--at", "fountain", "--for", "0.1"}, "fountain"},
        {{"--at", "1:01", "--for", "0.1"}, "1:01"},
        {{"--at", "fountain+0.001", "--for", "0.1"}, "fountain+0.001"},
        {{"--at", "r5000", "--for", "0.1"}, "r5000"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder / "frames");
        std::vector<std::string> args = c.args;
        args.push_back("frames/");
        Recording r(folder, args);
        ASSERT_EQ(r.wait(), 0) << c.moment << ": " << r.error_text();
        const auto lines = testing::lines_of(testing::read_whole_file(folder / "frames" / "frames.csv"));
        ASSERT_GE(lines.size(), 3u) << c.moment;
        EXPECT_EQ(lines.front(), "frame,time_ms,file,run_refresh");
        const std::int64_t first = shot_refresh(folder, c.moment);
        EXPECT_EQ(lines[1], "0,0.000000,000000.png," + std::to_string(first)) << c.moment;
        const std::string& end = lines.back();
        const std::int64_t recorded = std::stoll(end.substr(0, end.find(',')));
        EXPECT_EQ(end.substr(end.rfind(',') + 1), std::to_string(first + recorded)) << c.moment;
    }
    // The rule itself, beside the shots: --at 1:01 starts at the refresh shown then.
    EXPECT_EQ(shot_refresh(folder, "1:01"), refresh_shown_at(61'000'000'000));
    EXPECT_EQ(shot_refresh(folder, "r5000"), 5000);
}

// What a video site and an editor need: a constant rate whose every tick is a
// frame, a chapter per scene from the scene's first refresh, the facts to make
// any frame again, and the same bytes from the same run.
TEST(RecordCommand, AConstantRateVideoHasAFrameATickChaptersAndTags) {
    const auto folder = testing::fresh_test_folder();
    const std::vector<std::string> range = {"--from", "3", "--to", "4"};
    const auto record = [&](std::vector<std::string> args) {
        args.insert(args.begin(), range.begin(), range.end());
        Recording r(folder, args);
        EXPECT_EQ(r.wait(), 0) << args.back() << ": " << r.error_text();
        return r.error_text();
    };
    const RangeCounts counts = count_scenes(3, 3);
    const double scene_3_s = static_cast<double>(refresh_time_ns(counts.refreshes)) / 1e9;

    const std::string summary = record({"--fps", "60", "demo.mp4"});
    const VideoHeader mp4 = read_video_header(folder / "demo.mp4", true);
    EXPECT_EQ(av_cmp_q(mp4.real_rate, AVRational{60, 1}), 0);
    EXPECT_EQ(av_cmp_q(mp4.average_rate, AVRational{60, 1}), 0);
    EXPECT_NEAR(static_cast<double>(mp4.packets), 60 * mp4.duration_s, 1.0);
    // Off a terminal the run still ends with its summary, counting every frame.
    EXPECT_NE(summary.find("demo.mp4: " + std::to_string(mp4.packets) + " frames, "), std::string::npos) << summary;

    record({"--chapters", "demo.vtt", "demo.mkv"});
    record({"again.mkv"});
    for (const VideoHeader& video : {mp4, read_video_header(folder / "demo.mkv")}) {
        ASSERT_EQ(video.chapters.size(), 2U);
        EXPECT_EQ(video.chapters[0], std::make_pair(0.0, std::string("Scene 3: run_drifting_diamond")));
        EXPECT_EQ(video.chapters[1].second, "Scene 4: run_diamond_stamps");
        EXPECT_NEAR(video.chapters[1].first, scene_3_s, 1.0 / 60);
        auto tags = video.tags;
        EXPECT_EQ(tags["title"], "treize");
        EXPECT_EQ(tags["seed"], "1");
        EXPECT_EQ(tags["pace"], "period");
        EXPECT_EQ(tags["stretch"].rfind("--from 3 --to 4, ", 0), 0U) << tags["stretch"];
        EXPECT_FALSE(tags["version"].empty());
        EXPECT_FALSE(tags["pictures"].empty());
    }
    const auto bytes = [&](const char* name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(bytes("demo.mkv") == bytes("again.mkv"));
    // The WebVTT chapters beside it are the file's own.
    const std::string vtt = bytes("demo.vtt");
    EXPECT_EQ(vtt.rfind("WEBVTT\n\n1\n00:00:00.000 --> 00:00:01.5", 0), 0U) << vtt;
    EXPECT_NE(vtt.find("\nScene 3: run_drifting_diamond\n\n2\n00:00:01.5"), std::string::npos) << vtt;
    EXPECT_NE(vtt.find("\nScene 4: run_diamond_stamps\n"), std::string::npos) << vtt;

    // An unseeded run is tagged, as its summary names it, by the clock's
    // start that --clock makes it again from, and has no seed.
    testing::Child unseeded({{TREIZE_TOOL, "record", "--pictures", source_pictures.string(), "--from", "3", "--to",
                              "3", "unseeded.mkv"},
                             folder,
                             std::nullopt});
    ASSERT_EQ(unseeded.wait(120s), 0) << unseeded.err();
    auto tags = read_video_header(folder / "unseeded.mkv").tags;
    EXPECT_EQ(tags.count("seed"), 0U);
    ASSERT_FALSE(tags["clock"].empty());
    EXPECT_NE(unseeded.err().find(", clock " + tags["clock"] + ", "), std::string::npos) << unseeded.err();
}

// `-` is standard output, for the formats that stream: the MKV read back from
// the pipe holds what the file holds, its chapters and tags where a reader of
// the pipe finds them, and the trace is the trace.
TEST(RecordCommand, StandardOutputTakesTheFormatsThatStream) {
    const auto folder = testing::fresh_test_folder();
    const std::string tool =
        std::string(TREIZE_TOOL) + " record -q --seed 1 --pictures '" + source_pictures.string() + "' --from 3 --to 4 ";
    const auto piped = [&](const std::string& args, const std::string& name) {
        const std::string command =
            "cd '" + folder.string() + "' && { " + tool + args + "; echo $? > status; } | cat > " + name;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream status(folder / "status");
        int code = -1;
        status >> code;
        EXPECT_EQ(code, 0) << args;
    };
    piped("-f mkv -", "piped.mkv");
    piped("--format mkv pipe:1", "piped1.mkv");
    piped("--trace -", "trace.jsonl");
    piped("-f webm --size 640x480 -", "piped.webm");
    Recording r(folder, {"--from", "3", "--to", "4", "file.mkv"});
    EXPECT_EQ(r.wait(), 0) << r.error_text();
    const VideoHeader file = read_video_header(folder / "file.mkv", true);
    ASSERT_EQ(file.chapters.size(), 2U);
    for (const char* name : {"piped.mkv", "piped1.mkv"}) {
        const VideoHeader pipe = read_video_header(folder / name, true);
        EXPECT_EQ(pipe.packets, file.packets) << name;
        EXPECT_EQ(pipe.width, 320) << name;
        EXPECT_TRUE(pipe.last_frame_rgb == file.last_frame_rgb) << name;
    }
    for (const char* name : {"piped.mkv", "piped1.mkv", "piped.webm"}) {
        const VideoHeader streamed = read_streamed_header(folder / name);
        EXPECT_EQ(streamed.chapters, file.chapters) << name;
        EXPECT_EQ(streamed.tags.at("seed"), "1") << name;
        EXPECT_EQ(streamed.tags.at("stretch"), file.tags.at("stretch")) << name;
    }
    const VideoHeader webm = read_video_header(folder / "piped.webm");
    EXPECT_EQ(webm.codec, AV_CODEC_ID_VP9);
    EXPECT_EQ(webm.width, 640);
    std::ifstream trace(folder / "trace.jsonl");
    std::string first;
    std::getline(trace, first);
    EXPECT_EQ(first.rfind("{\"index\":1,\"scene\":\"show_title_card\"", 0), 0U) << first;
}

// The frame a player shows at a tick of a constant-rate MP4 is the frame
// `shot --at` gives for that moment, slides and moving scenes alike: compared
// at every screen pixel's centre in luma, allowing for the lossy codec. (Between
// two ticks a player still shows the earlier tick's frame.)
TEST(RecordCommand, AConstantRateFrameIsTheShotOfItsMoment) {
    const auto folder = testing::fresh_test_folder();
    // The last of the five diamonds, the transition and the first slide.
    Recording r(folder, {"--at", "78", "--for", "3", "--fps", "25", "clip.mp4"});
    ASSERT_EQ(r.wait(), 0) << r.error_text();
    // The recording starts with the refresh shown at 78 s and ends at the first
    // refresh at or after 3 s later: a frame at every tick before that.
    const std::int64_t first = refresh_shown_at(78'000'000'000);
    const double start_s = static_cast<double>(refresh_time_ns(first)) / 1e9;
    std::int64_t last = first;
    while (refresh_time_ns(last) < refresh_time_ns(first) + 3'000'000'000) ++last;
    const std::int64_t length_ns = refresh_time_ns(last) - refresh_time_ns(first);
    const std::size_t ticks = static_cast<std::size_t>((length_ns * 25 + 999'999'999) / 1'000'000'000);
    std::vector<double> offsets;
    for (const int tick : {0, 7, 19, 30, 36, 37, 38, 52, 62, 74}) offsets.push_back(tick / 25.0);
    std::vector<std::string> shot = {TREIZE_TOOL, "shot", "-q", "--seed", "1", "--pictures", source_pictures.string()};
    for (const double t : offsets) {
        char moment[32];
        // A microsecond in, so that rounding the text never lands in the refresh before.
        std::snprintf(moment, sizeof moment, "%.6f", start_s + t + 1.5e-6);
        shot.insert(shot.end(), {"--at", moment});
    }
    shot.push_back("at.png");
    testing::Child shots({shot, folder, std::nullopt});
    ASSERT_EQ(shots.wait(120s), 0) << shots.err();

    // Every frame's luma and its time, as a player decodes them.
    std::vector<std::pair<double, std::vector<std::uint8_t>>> frames;
    decode_video(folder / "clip.mp4", [&frames](const AVFrame& frame, double time_s) {
        std::vector<std::uint8_t> luma(static_cast<std::size_t>(frame.width) * frame.height);
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(luma.data() + y * frame.width, frame.data[0] + y * frame.linesize[0],
                        static_cast<std::size_t>(frame.width));
        frames.emplace_back(time_s, std::move(luma));
    });
    ASSERT_EQ(frames.size(), ticks);

    for (std::size_t i = 0; i < offsets.size(); ++i) {
        SCOPED_TRACE("offset " + std::to_string(offsets[i]));
        // The frame a player shows at the offset: the last that starts at or before it.
        const auto shown =
            std::find_if(frames.rbegin(), frames.rend(), [&](const auto& f) { return f.first <= offsets[i] + 1e-6; });
        ASSERT_NE(shown, frames.rend());
        char name[32];
        std::snprintf(name, sizeof name, "at-%02zu.png", i + 1);
        const testing::IndexedPng png = testing::read_indexed_png(folder / name);
        ASSERT_EQ(png.width, screen_width);
        int far = 0;
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x) {
                const std::uint8_t* c =
                    &png.palette[3 * std::size_t{png.pixels[static_cast<std::size_t>(y * screen_width + x)]}];
                const double luma = 16 + 219 * (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255.0;
                const int got = shown->second[static_cast<std::size_t>((y * 6 + 3) * 1600 + x * 5 + 2)];
                far += std::abs(got - luma) > 24;
            }
        // The frame of the tick before or after differs in 30 pixels or more.
        EXPECT_LT(far, 10);
    }
}

// A storyboard for web players: a cue every 2 s of the recording, up to its
// end, naming a tile of the sheet beside it; each tile is the shot of its
// time shrunk to 160 x 120, within one of the mean of the shot's colours over
// the area each thumbnail pixel covers, worked out here in floating point.
TEST(RecordCommand, AStoryboardsTilesAreTheShotsOfTheirTimes) {
    const auto folder = testing::fresh_test_folder();
    // The last of the five diamonds, the transition and the first slide.
    Recording r(folder, {"--at", "77", "--for", "7", "--storyboard", "board.vtt", "clip.mkv"});
    ASSERT_EQ(r.wait(), 0) << r.error_text();
    EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"board.png", "board.vtt", "clip.mkv"}));
    const std::int64_t first = refresh_shown_at(77'000'000'000);
    const double start_s = static_cast<double>(refresh_time_ns(first)) / 1e9;
    std::int64_t end = first;
    while (refresh_time_ns(end) < refresh_time_ns(first) + 7'000'000'000) ++end;
    const std::int64_t length_ms = (refresh_time_ns(end) - refresh_time_ns(first) + 500'000) / 1'000'000;

    const auto lines = testing::lines_of(testing::read_whole_file(folder / "board.vtt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "WEBVTT");
    struct Tile {
        std::int64_t from_ms, to_ms;
        int x, y, w, h;
    };
    std::vector<Tile> tiles;
    const auto ms_of = [](const std::string& t) {
        return ((std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 60 + std::stoll(t.substr(6, 2))) *
                   1000 +
               std::stoll(t.substr(9, 3));
    };
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i].size() != 29 || lines[i].substr(12, 5) != " --> ") continue;
        const std::string& target = lines[i + 1];
        ASSERT_EQ(target.rfind("board.png#xywh=", 0), 0U) << target;
        Tile t{ms_of(lines[i].substr(0, 12)), ms_of(lines[i].substr(17)), 0, 0, 0, 0};
        ASSERT_EQ(std::sscanf(target.c_str() + 15, "%d,%d,%d,%d", &t.x, &t.y, &t.w, &t.h), 4) << target;
        tiles.push_back(t);
    }
    ASSERT_EQ(tiles.size(), 4U);
    std::vector<std::string> shot = {TREIZE_TOOL, "shot", "-q", "--seed", "1", "--pictures", source_pictures.string()};
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        EXPECT_EQ(tiles[k].from_ms, 2000 * static_cast<std::int64_t>(k));
        EXPECT_EQ(tiles[k].to_ms, k + 1 < tiles.size() ? 2000 * static_cast<std::int64_t>(k + 1) : length_ms);
        char moment[32];
        std::snprintf(moment, sizeof moment, "%.6f", start_s + 2.0 * static_cast<double>(k) + 1.5e-6);
        shot.insert(shot.end(), {"--at", moment});
    }
    shot.push_back("at.png");
    testing::Child shots({shot, folder, std::nullopt});
    ASSERT_EQ(shots.wait(120s), 0) << shots.err();

    const testing::RgbPng sheet = testing::read_rgb_png(folder / "board.png");
    ASSERT_GT(sheet.width, 0);
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        SCOPED_TRACE("tile " + std::to_string(k));
        const Tile& t = tiles[k];
        ASSERT_EQ(t.w, 160);
        ASSERT_EQ(t.h, 120);
        ASSERT_LE(t.x + t.w, sheet.width);
        ASSERT_LE(t.y + t.h, sheet.height);
        char name[32];
        std::snprintf(name, sizeof name, "at-%02zu.png", k + 1);
        const testing::IndexedPng png = testing::read_indexed_png(folder / name);
        ASSERT_EQ(png.width, screen_width);
        int wrong = 0;
        for (int v = 0; v < 120; ++v)
            for (int u = 0; u < 160; ++u)
                for (int c = 0; c < 3; ++c) {
                    const double top = v * 200.0 / 120, bottom = (v + 1) * 200.0 / 120;
                    double sum = 0;
                    for (int y = static_cast<int>(top); y < bottom; ++y) {
                        const double cover = std::min<double>(y + 1, bottom) - std::max<double>(y, top);
                        for (int x = 2 * u; x < 2 * u + 2; ++x)
                            sum += cover * png.palette[3 * std::size_t{png.pixels[static_cast<std::size_t>(
                                                               y * screen_width + x)]} +
                                                       static_cast<std::size_t>(c)];
                    }
                    const double mean = sum / (2 * 200.0 / 120);
                    const int got = sheet.pixels[(static_cast<std::size_t>(t.y + v) * sheet.width +
                                                  static_cast<std::size_t>(t.x + u)) *
                                                     3 +
                                                 static_cast<std::size_t>(c)];
                    wrong += std::abs(got - mean) > 1.0;
                }
        EXPECT_EQ(wrong, 0);
    }
    // The sheet is planned with the other outputs: one of its name is refused
    // before the run, as any output is.
    fs::remove(folder / "board.vtt");
    Recording again(folder, {"--storyboard", "board.vtt"});
    EXPECT_EQ(again.wait(), 1);
    EXPECT_EQ(again.error_text(), "treize-tool: board.png: exists; --overwrite (-y) replaces it\n");
    EXPECT_FALSE(fs::exists(folder / "board.vtt"));
}

TEST(RecordCommand, TheArchiveDecodesToTheSnapshotsOfHeldScenes) {
    // The title card and the slide show end on a held picture: the archive's last
    // frame is then exactly the snapshot taken as the scene returns.
    const auto folder = testing::fresh_test_folder();
    // Each scene is recorded on its own, so the end of the file is the end of that scene. The
    // snapshot comes from the same run as the video.
    for (const std::string scene : {"1", "10"}) {
        const std::string clip = "scene" + scene + ".mkv";
        Recording r(folder, {"--from", scene, "--to", scene, "--snapshots", "snap" + scene, clip});
        ASSERT_EQ(r.wait(), 0) << r.error_text();
        const VideoHeader h = read_video_header(folder / clip, true);
        const auto index = scene == "1" ? "01-show_title_card.png" : "10-run_slide_show.png";
        const auto expected = snapshot_colours(folder / ("snap" + scene) / index);
        // Stops here on a difference, because the loop below indexes both by the same position.
        ASSERT_EQ(h.last_frame_rgb.size(), expected.size());
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < expected.size(); ++k)
            wrong += h.last_frame_rgb[k] != expected[k];
        EXPECT_EQ(wrong, 0U) << clip;
    }
}

// How far the recording has got: the size of the largest file it holds open in
// `folder`. Its outputs have no name until they are complete.
std::uintmax_t bytes_being_written(pid_t pid, const fs::path& folder) {
    std::uintmax_t most = 0;
    // With an error code, a process that has already gone gives an empty listing and so 0, not an
    // exception.
    std::error_code error;
    // The links in /proc show real paths, hence canonical. The slash at the end keeps a folder
    // whose name merely begins the same from matching.
    const std::string inside = fs::canonical(folder).string() + "/";
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat st {};
        // The link of a file without a name still starts with its folder, and stat through the
        // /proc entry reaches the open file itself, so its size can be read although no path leads
        // to it.
        if (fs::read_symlink(e.path(), error).string().rfind(inside, 0) == 0 &&
            ::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            most = std::max<std::uintmax_t>(most, static_cast<std::uintmax_t>(st.st_size));
    }
    return most;
}

// True once a file of the run has reached the given size. A run that has ended holds nothing open,
// so for it the answer is false, after the full 60 seconds.
bool wait_until_under_way(const Recording& r, const fs::path& folder, std::uintmax_t bytes) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < give_up) {
        if (bytes_being_written(r.pid(), folder) >= bytes) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> mp4_boxes(const fs::path& path) {
    std::vector<std::string> boxes;
    std::ifstream in(path, std::ios::binary);
    // A box starts with its length in four bytes, highest first, and a name of four letters. The
    // length includes these 8 bytes: 00 00 00 20 is 32, so 24 more are skipped to reach the next
    // box.
    for (unsigned char head[8]; in.read(reinterpret_cast<char*>(head), 8);) {
        const std::uint64_t size = std::uint64_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
        boxes.emplace_back(reinterpret_cast<char*>(head + 4), 4);
        // Lengths 0 and 1 have a special meaning in MP4, to the end of the file and a longer
        // length that follows. The walk ends there, with the name already in the list.
        if (size < 8) break;
        in.seekg(static_cast<std::streamoff>(size - 8), std::ios::cur);
    }
    return boxes;
}

TEST(RecordCommand, EachEndingSignalFinishesTheOutputsSoFarWith128PlusItsNumber) {
    struct Case {
        int signal;
        std::vector<std::string> args;
        std::string output;
    };
    const std::vector<Case> cases = {
        {SIGINT, {"demo.mkv"}, "demo.mkv"},
        {SIGTERM, {"--fps", "10", "demo.mp4"}, "demo.mp4"},
        {SIGHUP, {"clip.gif"}, "clip.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const auto folder = testing::fresh_test_folder();
        std::vector<std::string> args = {"--trace", "trace.jsonl"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Recording r(folder, args);
        ASSERT_TRUE(wait_until_under_way(r, folder, 300'000)) << r.error_text();
        kill(r.pid(), c.signal);
        ASSERT_EQ(r.wait(), 128 + c.signal) << r.error_text();
        EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{c.output, "trace.jsonl"}));
        const VideoHeader h = read_video_header(folder / c.output, true);
        EXPECT_EQ(h.width, c.output == "demo.mp4" ? 1600 : 320);
        EXPECT_GT(h.packets, 1);
        EXPECT_EQ(h.last_frame_rgb.size(), static_cast<std::size_t>(screen_bytes)) << "the last frame decodes";
        if (c.output != "clip.gif") {
            EXPECT_GT(h.duration_s, 0.5);
        }
        if (c.output == "demo.mp4") {
            // The index is moved to the front, through the same descriptor.
            const auto boxes = mp4_boxes(folder / c.output);
            const auto index = std::find(boxes.begin(), boxes.end(), "moov");
            EXPECT_LT(index, std::find(boxes.begin(), boxes.end(), "mdat"));
        }
        std::ifstream trace(folder / "trace.jsonl");
        for (std::string line; std::getline(trace, line);) EXPECT_EQ(line.back(), '}') << line;
    }
}

// A run that cannot finish its outputs (SIGKILL, or a second signal while the
// first is being handled) leaves no file at all, not even a temporary one.
TEST(RecordCommand, ARunKilledOnTheWayLeavesNothing) {
    for (const std::vector<int>& signals : {std::vector<int>{SIGKILL}, std::vector<int>{SIGINT, SIGTERM}}) {
        const auto folder = testing::fresh_test_folder();
        Recording r(folder, {"--trace", "trace.jsonl", "demo.mkv"});
        ASSERT_TRUE(wait_until_under_way(r, folder, 300'000)) << r.error_text();
        for (const int s : signals) kill(r.pid(), s);
        // Two threads may take the two signals at once: either can be the one that kills.
        const std::optional<int> status = r.wait();
        ASSERT_TRUE(status);
        EXPECT_TRUE(std::any_of(signals.begin(), signals.end(), [&](int s) { return *status == 128 + s; }))
            << *status << ": " << r.error_text();
        EXPECT_TRUE(testing::names_in(folder).empty()) << testing::names_in(folder).front();
    }
}

// Without --to these would render the whole demo first: they must be refused
// before any work, and nothing may be written.
TEST(RecordCommand, OutputsThatCannotAllBeWrittenAreRefusedBeforeAnyWork) {
    const auto folder = testing::fresh_test_folder();
    fs::create_directory(folder / "dir.gif");
    std::ofstream(folder / "plain") << "x";
    fs::create_symlink("plain", folder / "link.gif");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--trace", "both.gif", "both.gif"}, 2, "treize-tool: both.gif: named by both"},
        {{"--trace", "plain", "link.gif"}, 1, "treize-tool: link.gif: is a symbolic link"},
        {{"dir.gif"}, 1, "treize-tool: dir.gif: is a folder"},
        {{"plain/"}, 1, "treize-tool: plain/: exists and is not a folder"},
        {{"missing/clip.gif"}, 1, "treize-tool: missing/clip.gif: no folder missing"},
        {{"--trace", "missing/trace.jsonl", "demo.mkv"}, 1, "treize-tool: missing/trace.jsonl: no folder"},
        {{"--snapshots", "plain", "demo.mkv"}, 1, "treize-tool: plain: exists and is not a folder"},
        {{"fresh.mkv", "fresh.gif", "dir.gif"}, 1, "treize-tool: dir.gif: is a folder"},
        {{"fresh.mkv", "link.gif"}, 1, "treize-tool: link.gif: is a symbolic link"},
    };
    for (const Case& c : cases) {
        Recording r(folder, c.args);
        EXPECT_EQ(r.wait(20s), c.status) << c.args.back();
        const std::string text = r.error_text();
        EXPECT_EQ(text.find(c.says), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"dir.gif", "link.gif", "plain"}));
        EXPECT_TRUE(fs::is_empty(folder / "dir.gif"));
    }
}

}  // namespace
}  // namespace treize
