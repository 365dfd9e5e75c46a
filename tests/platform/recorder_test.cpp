// The recorder and its outputs, read back with each format's own library.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <gif_lib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/frame_ops.h"
#include "machine/dac.h"
#include "platform/output_error.h"
#include "platform/record/gif_plan.h"
#include "platform/record/gif_writer.h"
#include "platform/record/png_frames.h"
#include "platform/record/recorder.h"
#include "platform/record/video_writer.h"
#include "support/indexed_png.h"
#include "support/test_machine.h"

namespace treize {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Pictures as the recorder would hand them over.

struct Shown {
    Frame screen;
    Palette dac;
    // The unit is whatever rate the sink was opened with. The same tick 10 is about 142.7 ms at
    // the monitor's rate, 200 ms in a GIF at 50 ticks a second and a sixth of a second at a
    // constant 60.
    std::int64_t tick;
};

// Solid blocks 40 x 25 in 64 colours of the default palette: flat enough that
// lossy H.264 keeps each block's centre close.
Frame block_screen() {
    // Indices run from 32 at the top left to 95 at the bottom right, 8 blocks across and 8 down.
    // Pixel x = 100, y = 60 gets 32 + 100 / 40 + (60 / 25) * 8 = 32 + 2 + 16 = 50.
    Frame f{};
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            f[static_cast<std::size_t>(y * screen_width + x)] =
                static_cast<std::uint8_t>(32 + x / 40 + (y / 25) * 8);
    return f;
}

// Black; blocks; the same blocks in a changed palette; a small patch of new
// pixels held for six seconds; the end at tick 440.
std::vector<Shown> sample_pictures() {
    // The ticks 0, 2, 3 and 10 give gaps of three different lengths before the long hold to the
    // end. Tests depend on these numbers: GIF delays, PNG names and packet times are all worked
    // out from them, so a change here has to be carried through to their expectations.
    std::vector<Shown> shown;
    shown.push_back({Frame{}, vga_default_palette, 0});
    shown.push_back({block_screen(), vga_default_palette, 2});
    Palette warmer = vga_default_palette;
    // Raises the first component, red, of entries 32 to 95 to the six-bit maximum of 63. These are
    // exactly the indices block_screen uses, so the pixels stay the same and the picture differs
    // by its palette alone. Entries 0 and 15 keep their colours.
    for (int i = 32; i < 96; ++i) warmer[static_cast<std::size_t>(3 * i)] = 63;
    shown.push_back({block_screen(), warmer, 3});
    Frame patched = block_screen();
    // The patch is 25 columns (20 to 44) by 10 rows and uses index 15, which no block has, so all
    // of its pixels really change. The GIF test relies on that when it expects an image exactly 25
    // pixels wide before scaling.
    for (int y = 50; y < 60; ++y)
        for (int x = 20; x < 45; ++x) patched[static_cast<std::size_t>(y * screen_width + x)] = 15;
    shown.push_back({patched, warmer, 10});
    return shown;
}
// At the monitor's rate this is 440 refreshes, about 6278 ms. At a GIF's two hundredths a tick it
// is 8.8 s, the sum of the delays 4, 2, 14 and 860 expected further down.
constexpr std::int64_t sample_end_tick = 440;

// Drives a sink through its whole life: pictures in rising tick order, then one finish that says
// where the last picture stops being shown. A picture has no length of its own; it lasts until the
// next tick given here. Exceptions pass through, which the disk-limit test for PNG frames uses.
void feed(PictureSink& sink, const std::vector<Shown>& shown, std::int64_t end_tick) {
    for (const Shown& s : shown) sink.add_picture(s.screen, s.dac, s.tick);
    sink.finish(end_tick);
}

std::vector<std::uint32_t> argb_of(const Frame& screen, const Palette& dac) {
    std::vector<std::uint32_t> out(screen_bytes);
    // The top byte of each value is not a colour, so callers mask with 0xffffff before they
    // compare with pixels decoded from a file.
    screen_to_argb(screen, dac, out.data());
    return out;
}

// ---------------------------------------------------------------------------
// Video read back through libavformat and libavcodec.

struct Packet {
    // Both times count in the stream's own time base, not in milliseconds or ticks. Use packet_ms
    // to convert them before comparing.
    std::int64_t pts;
    std::int64_t duration;
    bool key = false;
};

struct ChapterFacts {
    double start_ms;
    double end_ms;
    std::string title;

    // Lets a test compare the whole chapter list at once. The times are doubles compared exactly,
    // which works because read_video rounds them to a microsecond first.
    bool operator==(const ChapterFacts&) const = default;
};

// What a test may ask of a finished video, copied out so that no libav object has to outlive
// read_video. The defaults stand for "not known", and a file that cannot be opened comes back with
// all of them.
struct VideoFacts {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    AVRational sample_aspect{0, 1};
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
    AVRational frame_rate{0, 1};
    AVRational time_base{0, 1};
    std::int64_t duration_us = 0;
    std::vector<Packet> packets;
    std::vector<ChapterFacts> chapters;
    std::map<std::string, std::string> tags;             // the file's, names in lower case
    // The pixel format of the decoded frames decides which list fills: RGB frames go here, yuv420p
    // frames go to the luma and Cb lists. For other formats, or without decoding, all three stay
    // empty, so tests check the count before they index.
    std::vector<std::vector<std::uint32_t>> rgb_frames;  // decoded 0x00RRGGBB, RGB streams only
    std::vector<std::vector<std::uint8_t>> luma_frames;  // decoded, yuv420p only
    std::vector<std::vector<std::uint8_t>> cb_frames;    // decoded, yuv420p only, half width and height
    AVChromaLocation chroma_location = AVCHROMA_LOC_UNSPECIFIED;
};

// Opens the container, copies the facts of its single stream, its chapters and tags, then walks
// the packets to the end. Packets are noted in any case; pixels are decoded when decode is true,
// which tests that need times alone leave out because unpacking large frames is slow. Problems are
// reported as test failures, not thrown.
VideoFacts read_video(const fs::path& path, bool decode) {
    VideoFacts facts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libavformat cannot open " << path;
        return facts;
    }
    // Takes ownership only after the open succeeded, so the input is closed on the way out
    // whichever way the function ends. The raw pointer stays in use below and must not be closed
    // by hand.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(
        format, [](AVFormatContext* f) { avformat_close_input(&f); });
    EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
    EXPECT_EQ(format->nb_streams, 1U);
    const AVStream* stream = format->streams[0];
    const AVCodecParameters* par = stream->codecpar;
    facts.codec = par->codec_id;
    facts.width = par->width;
    facts.height = par->height;
    // Asks for the ratio through the library's helper because either the container or the codec's
    // own header may carry it. The cast is there because the helper takes a pointer to a non-const
    // stream.
    facts.sample_aspect = av_guess_sample_aspect_ratio(format, const_cast<AVStream*>(stream), nullptr);
    facts.pixel_format = static_cast<AVPixelFormat>(par->format);
    facts.chroma_location = par->chroma_location;
    facts.frame_rate = stream->r_frame_rate;
    facts.time_base = stream->time_base;
    facts.duration_us = format->duration;
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* c = format->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
        // To the microsecond: the container's clock, not the ticks, is exact.
        const auto ms = [c](std::int64_t t) {
            // Seconds times 1e6 are rounded to whole microseconds and then divided into
            // milliseconds. A chapter stored as 100000000 units of a nanosecond becomes 0.1 s,
            // then 100000 microseconds, then exactly 100.0, which an exact comparison can match.
            return std::round(1e6 * static_cast<double>(t) * av_q2d(c->time_base)) / 1000.0;
        };
        facts.chapters.push_back({ms(c->start), ms(c->end), title ? title->value : ""});
    }
    for (const AVDictionaryEntry* tag = nullptr;
         (tag = av_dict_get(format->metadata, "", tag, AV_DICT_IGNORE_SUFFIX));) {
        // An empty key with AV_DICT_IGNORE_SUFFIX matches all entries, so the loop walks the whole
        // dictionary. Lower-casing lets tests look a tag up by one spelling. Two names that differ
        // in case alone would fall together, and the later value would stay.
        std::string key = tag->key;
        // The unsigned char parameter matters: tolower is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        facts.tags[key] = tag->value;
    }

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(decoder.get(), par);
    EXPECT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    // Takes everything the decoder has ready. One packet may yield no frame yet, or several at
    // once, since a decoder can hold frames back to put them in order, so the loop runs until
    // receive_frame gives something other than 0.
    const auto take_frames = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            if (frame->format == AV_PIX_FMT_GBRP) {
                // The buffer and the row step are those of a 320 x 200 screen, so this branch
                // expects RGB streams at the screen's own size. A larger RGB format would need a
                // buffer sized from the frame.
                std::vector<std::uint32_t> pixels(screen_bytes);
                for (int y = 0; y < frame->height; ++y)
                    for (int x = 0; x < frame->width; ++x) {
                        const auto at = [&](int plane) {
                            return std::uint32_t{frame->data[plane][y * frame->linesize[plane] + x]};
                        };
                        // GBRP stores its planes in the order green, blue, red. Plane 2 therefore
                        // goes to the red bits, plane 0 to green and plane 1 to blue.
                        pixels[static_cast<std::size_t>(y * screen_width + x)] = at(2) << 16 | at(0) << 8 | at(1);
                    }
                facts.rgb_frames.push_back(std::move(pixels));
            } else if (frame->format == AV_PIX_FMT_YUV420P) {
                // Rows are copied one by one because linesize, the distance between rows in the
                // decoder's buffer, may be larger than the width. Copying the plane in one piece
                // would carry that padding into the picture and slant it.
                std::vector<std::uint8_t> luma(static_cast<std::size_t>(frame->width) * frame->height);
                for (int y = 0; y < frame->height; ++y)
                    std::memcpy(luma.data() + y * frame->width, frame->data[0] + y * frame->linesize[0],
                                static_cast<std::size_t>(frame->width));
                facts.luma_frames.push_back(std::move(luma));
                const int half = frame->width / 2;
                // In 4:2:0 a chroma plane has one sample for two columns and two rows: 800 x 600
                // for a frame of 1600 x 1200. Only Cb, plane 1, is kept, as the chroma test uses
                // blue on black.
                std::vector<std::uint8_t> cb(static_cast<std::size_t>(half) * (frame->height / 2));
                for (int y = 0; y < frame->height / 2; ++y)
                    std::memcpy(cb.data() + y * half, frame->data[1] + y * frame->linesize[1],
                                static_cast<std::size_t>(half));
                facts.cb_frames.push_back(std::move(cb));
            }
            // Gives up the frame's buffers before the next one is received into the same object.
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(format, packet.get()) >= 0) {
        // Noted before the packet is unreferenced below, and in the order stored in the file. The
        // key flag is what shows where a player can start or seek to.
        facts.packets.push_back({packet->pts, packet->duration, (packet->flags & AV_PKT_FLAG_KEY) != 0});
        if (decode) {
            avcodec_send_packet(decoder.get(), packet.get());
            take_frames();
        }
        av_packet_unref(packet.get());
    }
    if (decode) {
        // A null packet tells the decoder that the input has ended. Without it, frames still held
        // back would never come out, and the counts of decoded frames would fall short at the end
        // of the file.
        avcodec_send_packet(decoder.get(), nullptr);
        take_frames();
    }
    return facts;
}

// Takes a number of refreshes, so it is right for ticks at refresh_rate alone. Tests at a constant
// 60 a second work out tick * 1000 / 60 instead.
double refresh_ms(std::int64_t ticks) { return static_cast<double>(refresh_time_ns(ticks)) / 1e6; }

double packet_ms(const VideoFacts& v, std::int64_t ts) {
    return 1000.0 * static_cast<double>(ts) * av_q2d(v.time_base);
}

// ---------------------------------------------------------------------------

TEST(RecordFormat, TheOutputNameChoosesTheFormat) {
    // The cases fix the order of the rules. A trailing slash wins over an extension (x.mkv/ is a
    // folder), letter case does not matter, only the last extension counts (demo.mkv.tmp is
    // nothing known), and a bare mkv without a dot is a name and not an extension.
    const struct {
        const char* name;
        std::optional<RecordFormat> format;
    } cases[] = {
        {"demo.mkv", RecordFormat::mkv},
        {"DEMO.MKV", RecordFormat::mkv},
        {"a/b.mp4", RecordFormat::mp4},
        {"clip.Gif", RecordFormat::gif},
        {"page.webm", RecordFormat::webm},
        {"PAGE.WebM", RecordFormat::webm},
        {"frames/", RecordFormat::png_folder},
        {"x.mkv/", RecordFormat::png_folder},
        {"demo.avi", std::nullopt},
        {"mkv", std::nullopt},
        {"demo.mkv.tmp", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(format_for_output(c.name), c.format) << c.name;
}

TEST(RecordTicks, EveryTickShowsTheNewestRefreshThatBeganAtOrBeforeIt) {
    for (const TickRate rate : {refresh_rate, TickRate{60, 1}, TickRate{50, 1}, TickRate{1, 1},
                                TickRate{70, 1}}) {
        EXPECT_EQ(first_tick_of_refresh(0, rate), 0);
        std::int64_t n = 0;
        // n follows the tick upwards and is never reset, so the expected refresh is found by
        // stepping rather than by a second formula. At one tick a second the inner loop moves
        // about 70 refreshes at a time: tick 1 shows refresh 70, as the monitor makes about 70.086
        // a second.
        for (std::int64_t tick = 0; tick < 3000; ++tick) {
            while (first_tick_of_refresh(n + 1, rate) <= tick) ++n;
            EXPECT_EQ(refresh_shown_at_tick(tick, rate), n) << rate.num << " tick " << tick;
            // Refresh n began at or before the tick, refresh n + 1 after it (exact
            // rationals, cross-multiplied).
            const std::int64_t tick_side = tick * rate.den * dot_clock_hz;
            // Refresh n begins at n * dots_per_refresh / dot_clock_hz seconds and the tick at tick
            // * den / num. Multiplying both sides out keeps the comparison in whole numbers, so a
            // refresh that starts exactly on a tick is not lost to rounding.
            EXPECT_LE(n * dots_per_refresh * rate.num, tick_side) << rate.num << " tick " << tick;
            EXPECT_GT((n + 1) * dots_per_refresh * rate.num, tick_side) << rate.num << " tick " << tick;
        }
    }
    // At the monitor's own rate a tick is a refresh.
    for (std::int64_t n : {1, 2, 70, 8400}) EXPECT_EQ(first_tick_of_refresh(n, refresh_rate), n);
}

TEST(SamePicture, OnlyWhatAMonitorWouldShowCounts) {
    VgaState vga;
    vga.mode = DisplayMode::graphics;
    vga.dac = vga_default_palette;
    // With every pixel at index 0, entry 0 is the sole palette entry in use. Changing entry 1 must
    // then count as no change, and changing entry 0 as a new picture.
    vga.screen.fill(0);
    Palette unused_changed = vga_default_palette;
    unused_changed[3 * 1] = 17;  // entry 1, not on screen
    Palette used_changed = vga_default_palette;
    used_changed[0] = 40;  // entry 0, every pixel
    Palette bits_above_six = vga_default_palette;
    bits_above_six[0] |= 64;  // the DAC ignores them
    Frame one_pixel{};
    one_pixel[12345] = 1;
    EXPECT_TRUE(same_picture(vga, vga.screen, vga.dac));
    EXPECT_TRUE(same_picture(vga, vga.screen, unused_changed));
    EXPECT_TRUE(same_picture(vga, vga.screen, bits_above_six));
    EXPECT_FALSE(same_picture(vga, vga.screen, used_changed));
    EXPECT_FALSE(same_picture(vga, one_pixel, vga.dac));
    // Text mode shows black, whatever the screen memory holds.
    VgaState text = vga;
    text.mode = DisplayMode::text;
    text.screen = block_screen();
    EXPECT_TRUE(same_picture(text, Frame{}, Palette{}));
    EXPECT_TRUE(same_picture(text, vga.screen, vga.dac));  // index 0 is black
    // In the earlier text-mode checks the remembered screen came out black, through an all-black
    // palette or through index 0. Here a single pixel of entry 1 is lit in the remembered picture,
    // so going to black is a visible change.
    EXPECT_FALSE(same_picture(text, one_pixel, vga.dac));  // entry 1 is not
}

// ---------------------------------------------------------------------------
// The recorder: which samples become pictures, at which ticks.

struct Added {
    std::int64_t tick;
    std::uint8_t first_pixel;
};

// Stands in for a real output and notes what the recorder hands over. It keeps the tick and the
// first pixel alone, so the tests below tell pictures apart by the value of screen[0]. The results
// live outside it because the recorder owns the sink.
class FakeSink : public PictureSink {
public:
    FakeSink(std::vector<Added>& added, std::int64_t& end) : added_(added), end_(end) {}
    void add_picture(const Frame& screen, const Palette&, std::int64_t tick) override {
        added_.push_back({tick, screen[0]});
    }
    void finish(std::int64_t end_tick) override { end_ = end_tick; }

private:
    std::vector<Added>& added_;
    std::int64_t& end_;
};

struct RecorderRun {
    // Starts in graphics mode with the default palette, since in text mode all pictures would be
    // black and equal. The rate passed in is the one the recorder turns refresh numbers into ticks
    // with.
    explicit RecorderRun(TickRate rate = refresh_rate)
        : recorder(std::make_unique<FakeSink>(added, end), rate, "test.mkv") {
        vga.mode = DisplayMode::graphics;
        vga.dac = vga_default_palette;
    }
    // One refresh; `changed` as the monitor would report it.
    void sample(std::int64_t refresh, bool changed) {
        // The time is derived from the refresh number, so the two always agree. Tests change vga
        // between calls and pass changed by hand, which lets them also report a change that cannot
        // be seen.
        recorder.on_refresh({vga, refresh, refresh_time_ns(refresh), changed});
    }
    // Declared before recorder on purpose. Members are built in this order and destroyed in
    // reverse, so the vector and the end tick exist before the sink gets references to them and
    // outlive the recorder that owns it.
    std::vector<Added> added;
    // Stays at -1 until finish is called, so a test can tell "finished at tick 0" from "never
    // finished".
    std::int64_t end = -1;
    VgaState vga;
    Recorder recorder;
};

TEST(Recorder, AHeldPictureIsOnePictureThatLastsToTheEnd) {
    RecorderRun run;
    // The recording starts at its first sample, wherever the run is.
    run.vga.screen.fill(7);
    run.sample(1000, true);
    for (std::int64_t k = 1001; k < 1420; ++k) run.sample(k, false);
    run.vga.screen[0] = 9;
    run.sample(1420, true);
    // Marked changed but showing the same: a register that no pixel uses.
    run.vga.dac[3 * 200] = 5;
    run.sample(1421, true);
    run.recorder.on_run_end(0, 0);
    ASSERT_EQ(run.added.size(), 2U);
    // Ticks count from the first sample and not from the run's start: refresh 1000 becomes tick 0
    // and refresh 1420 becomes tick 420.
    EXPECT_EQ(run.added[0].tick, 0);
    EXPECT_EQ(run.added[0].first_pixel, 7);
    EXPECT_EQ(run.added[1].tick, 420);
    EXPECT_EQ(run.added[1].first_pixel, 9);
    // The samples run from refresh 1000 to 1421, which makes 422 refreshes. The end is the tick
    // after the last one, so the final picture is shown for its full refresh. The invisible
    // register change at 1421 still adds its time but no picture.
    EXPECT_EQ(run.end, 422);
    EXPECT_EQ(run.recorder.refreshes_recorded(), 422);
}

TEST(Recorder, TextModeIsBlackAndBlackAfterBlackAddsNothing) {
    RecorderRun run;
    run.vga.screen.fill(0);
    run.sample(0, true);
    run.vga.mode = DisplayMode::text;
    // The screen memory changes together with the mode. A recorder that compared raw memory would
    // add a second picture here, although both samples show black.
    run.vga.screen.fill(3);
    run.sample(1, true);
    run.recorder.on_run_end(0, 0);
    ASSERT_EQ(run.added.size(), 1U);
    EXPECT_EQ(run.end, 2);
}

TEST(Recorder, ResamplingKeepsAChangeThatNoTickShowed) {
    const TickRate gif_rate{50, 1};
    // A refresh that no 50 Hz tick shows.
    std::int64_t hidden = 1;
    // Two refreshes share their first tick when both begin between the same two ticks, and then
    // the later one is shown. At 50 Hz this stops at refresh 3: it begins at 42.8 ms and refresh 4
    // at 57.1 ms, so tick 3, at 60 ms, shows refresh 4.
    while (first_tick_of_refresh(hidden, gif_rate) != first_tick_of_refresh(hidden + 1, gif_rate))
        ++hidden;
    RecorderRun run(gif_rate);
    run.vga.screen.fill(1);
    for (std::int64_t k = 0; k < hidden; ++k) run.sample(k, k == 0);
    run.vga.screen.fill(2);
    run.sample(hidden, true);
    // This sample is marked unchanged, and that is the trap. The recorder has to remember that the
    // picture changed at a refresh it did not pass on; going by this flag alone, it would keep
    // showing the old picture.
    run.sample(hidden + 1, false);  // nothing changed since the hidden sample
    run.recorder.on_run_end(0, 0);
    ASSERT_EQ(run.added.size(), 2U);
    EXPECT_EQ(run.added[1].first_pixel, 2);
    EXPECT_EQ(run.added[1].tick, first_tick_of_refresh(hidden + 1, gif_rate));
    // With hidden = 3 the new picture starts at tick 3, and the recording ends where refresh 5
    // would begin, at 71.3 ms, which rounds up to tick 4.
    EXPECT_EQ(run.end, first_tick_of_refresh(hidden + 2, gif_rate));
}

TEST(Recorder, ARunWithoutSamplesIsAnErrorUnlessItWasStopped) {
    RecorderRun run;
    EXPECT_THROW(run.recorder.on_run_end(0, 0), OutputError);
    // Ctrl+C before the first recorded scene: the status tells, no output.
    RecorderRun interrupted;
    EXPECT_NO_THROW(interrupted.recorder.on_run_end(0, 130));
    EXPECT_EQ(interrupted.end, -1);
}

// ---------------------------------------------------------------------------
// The outputs.

TEST(VideoWriter, ArchiveIsLosslessRgbWithTheRefreshTimingAndA5To6Aspect) {
    const auto folder = testing::fresh_test_folder();
    const auto path = folder / "clip.mkv";
    const auto shown = sample_pictures();
    // The writer is a temporary, so it is destroyed at the end of this statement, before the file
    // is read back. The count that follows then shows that no working file is left beside the
    // finished one.
    feed(*open_video_writer(RecordSettings{.output = path, .format = RecordFormat::mkv}, refresh_rate), shown,
         sample_end_tick);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);

    const VideoFacts v = read_video(path, true);
    EXPECT_EQ(v.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 200);
    // Pixels of 5:6 make the stored 320 x 200 appear as 1600 : 1200, which is the 4:3 of the
    // monitor, without storing any scaled pixels.
    EXPECT_EQ(av_cmp_q(v.sample_aspect, AVRational{5, 6}), 0);
    EXPECT_EQ(v.pixel_format, AV_PIX_FMT_GBRP);
    EXPECT_NEAR(av_q2d(v.frame_rate), 25175000.0 / 359200.0, 1e-3);
    EXPECT_NEAR(v.duration_us / 1000.0, refresh_ms(sample_end_tick), 1.0);
    // One packet per picture, each at its refresh (the container counts whole
    // milliseconds), and the last picture again at the final refresh.
    ASSERT_EQ(v.packets.size(), shown.size() + 1);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(packet_ms(v, v.packets[i].pts), refresh_ms(shown[i].tick), 0.5) << i;
    // The extra packet begins at refresh 439, the last one of 440. It gives the long hold from
    // tick 10 a real frame near its end, and the file's length then comes out at refresh 440.
    EXPECT_NEAR(packet_ms(v, v.packets.back().pts), refresh_ms(sample_end_tick - 1), 0.5);
    // Decoded, every picture is the monitor's colours exactly.
    ASSERT_EQ(v.rgb_frames.size(), shown.size() + 1);
    for (std::size_t i = 0; i <= shown.size(); ++i) {
        // There is one more frame than there are pictures. The min makes the last index compare
        // with the final picture again: with four pictures, frames 3 and 4 are both checked
        // against picture 3.
        const Shown& s = shown[std::min(i, shown.size() - 1)];
        const auto expected = argb_of(s.screen, s.dac);
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < expected.size(); ++k)
            wrong += v.rgb_frames[i][k] != (expected[k] & 0xffffffU);
        EXPECT_EQ(wrong, 0U) << "picture " << i;
    }
}

TEST(VideoWriter, SharedIsH264At1600x1200WithExactDurations) {
    const auto folder = testing::fresh_test_folder();
    const auto path = folder / "clip.mp4";
    const auto shown = sample_pictures();
    feed(*open_video_writer(RecordSettings{.output = path, .format = RecordFormat::mp4}, refresh_rate), shown,
         sample_end_tick);

    const VideoFacts v = read_video(path, true);
    EXPECT_EQ(v.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(v.width, 1600);
    EXPECT_EQ(v.height, 1200);
    // A ratio whose numerator is 0 means "not stated", which players take as square pixels, so
    // both answers are accepted. The 5:6 shape is already in the pixels here.
    EXPECT_TRUE(v.sample_aspect.num == 0 || av_cmp_q(v.sample_aspect, AVRational{1, 1}) == 0);
    EXPECT_EQ(v.pixel_format, AV_PIX_FMT_YUV420P);
    // (MP4 stores no frame rate; its readers guess one from the timestamps.)
    ASSERT_EQ(v.packets.size(), shown.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(packet_ms(v, v.packets[i].pts), refresh_ms(shown[i].tick), 1e-3) << i;
        // An MP4 packet carries its own duration, so the hold of the last picture needs no
        // repeated packet as the archive does. That is why the packet count equals the number of
        // pictures, and why the durations must add up to all 440 refreshes.
        total += v.packets[i].duration;
    }
    EXPECT_NEAR(packet_ms(v, total), refresh_ms(sample_end_tick), 1e-3);
    // Each source pixel is a 5 x 6 block: the middle of every block of the last
    // picture is near its colour's luma (BT.709, limited range).
    ASSERT_EQ(v.luma_frames.size(), shown.size());
    const Shown& last = shown.back();
    const auto rgb = expand_palette(last.dac);
    int far = 0;
    // Steps of 10 from 5 land inside the flat blocks and also inside the patch, at rows 55 and
    // columns 25 and 35. All points stay several pixels away from an edge, where lossy coding
    // blurs.
    for (int y = 5; y < screen_height; y += 10) {
        for (int x = 5; x < screen_width; x += 10) {
            const std::uint8_t index = last.screen[static_cast<std::size_t>(y * screen_width + x)];
            const double luma = 16 + 219 * (0.2126 * rgb[3 * index] + 0.7152 * rgb[3 * index + 1] +
                                            0.0722 * rgb[3 * index + 2]) / 255.0;
            // Source pixel x = 5, y = 5 covers output columns 25 to 29 and rows 30 to 35, so
            // column 27 and row 33 are read. The difference of up to 4 allows for lossy coding and
            // rounding.
            const int got = v.luma_frames.back()[static_cast<std::size_t>((y * 6 + 3) * 1600 + x * 5 + 2)];
            far += std::abs(got - luma) > 4;
        }
    }
    EXPECT_EQ(far, 0);
}

TEST(VideoWriter, ResampledTo60PerSecondCountsIn60ths) {
    const auto folder = testing::fresh_test_folder();
    const auto path = folder / "clip.mp4";
    RecordSettings settings{.output = path, .format = RecordFormat::mp4, .constant_rate = TickRate{60, 1}};
    const TickRate rate = tick_rate_for(settings);
    EXPECT_EQ(rate.num, 60);
    // The recorder and the sink must count in the same ticks. Both take the rate from the same
    // settings, here 60 a second; a recorder left at the monitor's rate would make the video too
    // long.
    Recorder recorder(open_picture_sink(settings), rate, path);
    VgaState vga;
    vga.mode = DisplayMode::graphics;
    vga.dac = vga_default_palette;
    // Two seconds of refreshes, every one a new picture.
    const std::int64_t refreshes = 141;
    for (std::int64_t k = 0; k < refreshes; ++k) {
        vga.screen.fill(static_cast<std::uint8_t>(k));
        recorder.on_refresh({vga, k, refresh_time_ns(k), true});
    }
    recorder.on_run_end(refresh_time_ns(refreshes), 0);
    const VideoFacts v = read_video(path, false);
    EXPECT_EQ(av_cmp_q(v.frame_rate, AVRational{60, 1}), 0);
    // One picture per 60 Hz tick, the last ending where the last refresh ends.
    const std::int64_t ticks = first_tick_of_refresh(refreshes, rate);
    EXPECT_EQ(static_cast<std::int64_t>(v.packets.size()), ticks);
    std::int64_t total = 0;
    for (const Packet& p : v.packets) total += p.duration;
    EXPECT_NEAR(packet_ms(v, total), ticks * 1000.0 / 60.0, 1e-3);
}

TEST(VideoWriter, AConstantRateShowsThePictureOfEveryTickWithChaptersAndTags) {
    const auto folder = testing::fresh_test_folder();
    const auto path = folder / "clip.mkv";
    RecordSettings settings{.output = path, .format = RecordFormat::mkv, .constant_rate = TickRate{60, 1}};
    // The values are given by position, and the tag checks at the end of the test show which is
    // which. Inserting a field in the middle would shift the later ones without an error, since
    // they are all text.
    settings.facts = {"treize", "1.2.3", "period", "42", "--from 3 --to 4", "free set", "", ""};
    const auto shown = sample_pictures();
    constexpr std::int64_t end_tick = 30;
    {
        // The inner scope ends the sink before the file is opened for reading. Chapters have to be
        // announced in step with the pictures, as the loop does, because each must open on a key
        // frame.
        const auto sink = open_video_writer(settings, TickRate{60, 1});
        sink->begin_chapter(0, "Scene 3: first");
        for (const Shown& s : shown) {
            // The second chapter starts between two pictures: its key frame is a repeat.
            if (s.tick == 10) sink->begin_chapter(6, "Scene 4: second");
            // Pictures arrive at ticks 0, 2, 3 and 10 only. At a constant rate the writer has to
            // fill the gaps itself: ticks 4 to 9 repeat the picture of tick 3, and ticks 11 to 29
            // that of tick 10.
            sink->add_picture(s.screen, s.dac, s.tick);
        }
        sink->finish(end_tick);
    }
    VideoFacts v = read_video(path, true);
    // A frame at every tick, each one tick long, each the picture shown at it.
    ASSERT_EQ(static_cast<std::int64_t>(v.packets.size()), end_tick);
    ASSERT_EQ(static_cast<std::int64_t>(v.rgb_frames.size()), end_tick);
    for (std::int64_t t = 0; t < end_tick; ++t) {
        const auto k = static_cast<std::size_t>(t);
        EXPECT_NEAR(packet_ms(v, v.packets[k].pts), t * 1000.0 / 60.0, 0.5) << t;
        // Searching from the back finds the newest picture that started at or before the tick: for
        // t = 5 that is the one of tick 3. The first picture has tick 0, so the search never comes
        // up empty.
        const auto showing = std::find_if(shown.rbegin(), shown.rend(), [t](const Shown& s) { return s.tick <= t; });
        EXPECT_TRUE(v.rgb_frames[k] ==
                    [&] {
                        auto rgb = argb_of(showing->screen, showing->dac);
                        for (auto& p : rgb) p &= 0xffffffU;
                        return rgb;
                    }())
            << "tick " << t;
        // Tick 6 lies inside the hold of the picture from tick 3, so the key frame there comes
        // from the chapter and not from a change. Extra key frames fail too, as the check covers
        // ticks that should have none.
        EXPECT_EQ(v.packets[k].key, t == 0 || t == 6) << "tick " << t;
    }
    EXPECT_NEAR(v.duration_us / 1000.0, end_tick * 1000.0 / 60.0, 1.0);
    // Chapter ticks count in 60ths as well: tick 6 is 100 ms and the end tick 30 is 500 ms. The
    // first chapter ends where the second begins, and the last one at the end of the recording.
    EXPECT_EQ(v.chapters, (std::vector<ChapterFacts>{{0, 100, "Scene 3: first"}, {100, 500, "Scene 4: second"}}));
    EXPECT_EQ(v.tags["title"], "treize");
    EXPECT_EQ(v.tags["version"], "1.2.3");
    EXPECT_EQ(v.tags["pace"], "period");
    EXPECT_EQ(v.tags["seed"], "42");
    EXPECT_EQ(v.tags["stretch"], "--from 3 --to 4");
    EXPECT_EQ(v.tags["pictures"], "free set");
}

TEST(VideoWriter, EverySizeRepeatsWholePixelsAndRowsAsAGifDoes) {
    // Single pixels in black and white, a checkerboard: a row or column placed
    // wrong, or a pixel blurred into its neighbour, shows as grey.
    Frame checks{};
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            checks[static_cast<std::size_t>(y * screen_width + x)] = (x + y) % 2 ? 15 : 0;
    const auto folder = testing::fresh_test_folder();
    for (const VideoSize size : mp4_sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const auto path = folder / (std::to_string(size.width) + ".mp4");
        RecordSettings settings{.output = path, .format = RecordFormat::mp4};
        settings.size = size;
        feed(*open_video_writer(settings, refresh_rate), {{checks, vga_default_palette, 0}}, 2);
        const VideoFacts v = read_video(path, true);
        EXPECT_EQ(v.width, size.width);
        EXPECT_EQ(v.height, size.height);
        ASSERT_FALSE(v.luma_frames.empty());
        // GifSize supplies the expected rows, so both kinds of output are held to one rule. A
        // height of 1200 gives scale 5, and rows first_row(y) up to first_row(y + 1) belong to
        // screen row y; here that is 6 rows each.
        const GifSize rows{size.height / 240, false};
        int wrong = 0;
        for (int y = 0; y < screen_height; ++y)
            for (int r = rows.first_row(y); r < rows.first_row(y + 1); ++r)
                for (int c = 0; c < size.width; ++c) {
                    const bool white = (c * screen_width / size.width + y) % 2 != 0;
                    const int got = v.luma_frames.back()[static_cast<std::size_t>(r * size.width + c)];
                    // Black is 16 and white 235 in limited range. A blend of half and half lies
                    // near 125, more than 100 from either, so a tolerance of 60 lets coding noise
                    // pass and still catches a blurred or misplaced pixel.
                    wrong += std::abs(got - (white ? 235 : 16)) > 60;
                }
        EXPECT_EQ(wrong, 0);
    }
}

// Players widen 4:2:0 chroma by interpolating between samples sited midway
// between their two columns and rows, or by repeating each sample. Blue on
// black in runs of 1 to 4 pixels puts edges at every place inside a sample:
// the stored samples, widened both ways, come nearer to the pixels' own
// chroma than the plain mean of the pixels under each sample would.
TEST(VideoWriter, SharedChromaIsFittedToHowPlayersWidenIt) {
    Frame runs{};
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            runs[static_cast<std::size_t>(y * screen_width + x)] = ((x % 7 < 3) != (y % 5 < 2)) ? 9 : 0;
    const auto rgb = expand_palette(vga_default_palette);
    const auto cb_of = [&](std::uint8_t index) {
        const double r = rgb[3 * index] / 255.0, g = rgb[3 * index + 1] / 255.0, b = rgb[3 * index + 2] / 255.0;
        // Cb in BT.709, limited range. Black gives 128, and full blue gives 128 + 224 * 0.9278 /
        // 1.8556 = 240, the top of the range.
        return 128 + 224 * (b - (0.2126 * r + 0.7152 * g + 0.0722 * b)) / 1.8556;
    };
    const auto folder = testing::fresh_test_folder();
    const auto path = folder / "runs.mp4";
    RecordSettings settings{.output = path, .format = RecordFormat::mp4};
    settings.quality = sharpest_mp4_quality;  // lossless: the samples as stored
    feed(*open_video_writer(settings, refresh_rate), {{runs, vga_default_palette, 0}}, 2);
    const VideoFacts v = read_video(path, true);
    EXPECT_EQ(v.chroma_location, AVCHROMA_LOC_CENTER);
    ASSERT_EQ(v.cb_frames.size(), 1U);
    constexpr int width = 1600, height = 1200, half_width = width / 2, half_height = height / 2;
    const auto exact = [&](int c, int r) {
        // The chroma a position ought to have if nothing were halved. Output column c and row r
        // are divided by 5 and 6 to find their screen pixel.
        return cb_of(runs[static_cast<std::size_t>(r / 6 * screen_width + c / 5)]);
    };
    // The plain mean of the four positions under each sample.
    std::vector<double> mean(static_cast<std::size_t>(half_width * half_height));
    for (int j = 0; j < half_height; ++j)
        for (int k = 0; k < half_width; ++k)
            mean[static_cast<std::size_t>(j * half_width + k)] =
                (exact(2 * k, 2 * j) + exact(2 * k + 1, 2 * j) + exact(2 * k, 2 * j + 1) +
                 exact(2 * k + 1, 2 * j + 1)) /
                4;
    // Squared errors of both widenings of `samples` against the pixels.
    const auto errors = [&](const auto& sample) {
        const auto linear = [&](int i, int half) {
            const int own = i / 2;
            // Finds the sample that covers position i and the next nearest one. Position 5 belongs
            // to sample 2 and leans towards 3; position 4 belongs to 2 as well and leans towards
            // 1. At the borders the neighbour is clamped to the sample itself, which then counts
            // in full.
            return std::pair{own, std::clamp(i % 2 ? own + 1 : own - 1, 0, half - 1)};
        };
        std::pair<double, double> sums{0, 0};
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const auto [row, row_near] = linear(r, half_height);
                const auto cols = linear(c, half_width);
                const auto across = [&](int j) {
                    // A sample sits midway between its two columns, so a column is 0.5 away from
                    // its own sample and 1.5 from the neighbour. Linear interpolation turns that
                    // into weights of 0.75 and 0.25; the rows below use the same weights.
                    return 0.75 * sample(cols.first, j) + 0.25 * sample(cols.second, j);
                };
                const double widened = 0.75 * across(row) + 0.25 * across(row_near);
                sums.first += std::pow(widened - exact(c, r), 2);
                sums.second += std::pow(sample(c / 2, r / 2) - exact(c, r), 2);
            }
        return sums;
    };
    const auto stored = errors([&](int k, int j) {
        return static_cast<double>(v.cb_frames[0][static_cast<std::size_t>(j * half_width + k)]);
    });
    const auto plain = errors([&](int k, int j) { return mean[static_cast<std::size_t>(j * half_width + k)]; });
    // Least squares over both: nearer in sum, clearly nearer interpolated, a
    // little further repeated.
    EXPECT_LT(stored.first, 0.9 * plain.first);
    // For plain repetition the mean of the four positions already has the smallest possible
    // squared error, so the stored samples cannot beat it here. The limit of 1.15 bounds what is
    // given up in exchange for the gain when interpolating.
    EXPECT_LT(stored.second, 1.15 * plain.second);
    EXPECT_LT(stored.first + stored.second, 0.97 * (plain.first + plain.second))
        << "interpolated " << stored.first << " against " << plain.first << ", repeated " << stored.second
        << " against " << plain.second;
}

TEST(VideoWriter, TheSamePicturesGiveTheSameBytes) {
    const auto folder = testing::fresh_test_folder();
    for (const auto& [format, extension] : {std::pair{RecordFormat::mkv, ".mkv"}, std::pair{RecordFormat::mp4, ".mp4"},
                                            std::pair{RecordFormat::webm, ".webm"}}) {
        std::vector<std::string> bytes;
        for (const char* name : {"a", "b"}) {
            const auto path = folder / (std::string(name) + extension);
            RecordSettings settings{.output = path, .format = format};
            settings.facts.seed = "7";
            const auto sink = open_video_writer(settings, refresh_rate);
            sink->begin_chapter(0, "Scene 1: one");
            // The files are read while the sink still exists, so finish has to write everything
            // out and put the file in place by itself, without waiting for the destructor. Equal
            // bytes also rule out a creation time or a random identifier in the header.
            feed(*sink, sample_pictures(), sample_end_tick);
            std::ifstream in(path, std::ios::binary);
            bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_FALSE(bytes[0].empty());
        EXPECT_TRUE(bytes[0] == bytes[1]) << extension;
        // Each is the codec and size it says, with its chapter (an MP4's chapters
        // are a stream of their own, which the record tests read).
        if (format == RecordFormat::mp4) continue;
        VideoFacts v = read_video(folder / (std::string("a") + extension), false);
        EXPECT_EQ(v.codec, format == RecordFormat::webm ? AV_CODEC_ID_VP9 : AV_CODEC_ID_H264) << extension;
        EXPECT_EQ(v.width, format == RecordFormat::mkv ? 320 : 1600) << extension;
        EXPECT_EQ(v.chapters.size(), 1U) << extension;
        EXPECT_EQ(v.tags["seed"], "7") << extension;
    }
}

// A GIF replayed as a viewer would: each image drawn over the last.
struct GifPlayback {
    int width = 0, height = 0, images = 0;
    std::vector<int> delays_cs;
    std::vector<bool> own_palette;
    std::vector<std::vector<std::uint32_t>> canvases;  // 0x00RRGGBB after each image
    std::vector<int> image_widths;
    bool loops = false;
};

// Reads the whole file and paints its images in order on one canvas, keeping a copy after each.
// Pixels outside an image's rectangle keep what earlier images left there, so an image that covers
// too little shows up as wrong pixels.
GifPlayback play_gif(const fs::path& path) {
    GifPlayback p;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << path;
        return p;
    }
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    p.width = gif->SWidth;
    p.height = gif->SHeight;
    p.images = gif->ImageCount;
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(p.width) * p.height, 0);
    // giflib keeps the blocks before the first image with that image.
    const auto note_loop = [&p](const ExtensionBlock* blocks, int count) {
        for (int e = 0; e < count; ++e)
            if (blocks[e].Function == APPLICATION_EXT_FUNC_CODE && blocks[e].ByteCount == 11 &&
                std::memcmp(blocks[e].Bytes, "NETSCAPE2.0", 11) == 0)
                p.loops = true;
    };
    note_loop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    if (gif->ImageCount > 0)
        note_loop(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        p.delays_cs.push_back(control.DelayTime);
        p.own_palette.push_back(image.ImageDesc.ColorMap != nullptr);
        p.image_widths.push_back(image.ImageDesc.Width);
        // An image's own palette takes the place of the file's common one for that image alone.
        // The choice is made anew each time round.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
                // Left and Top place the image's rectangle on the canvas, so the index uses the
                // canvas width while the raster above uses the image's own.
                canvas[static_cast<std::size_t>((d.Top + y) * p.width + d.Left + x)] =
                    std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
            }
        p.canvases.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return p;
}

TEST(GifWriter, ImagesCarryTheirDelaysTheirPalettesAndOnlyWhatChanged) {
    const auto folder = testing::fresh_test_folder();
    const auto shown = sample_pictures();
    // Browsers ignore the aspect byte: a 4:3 GIF repeats rows (5:6 pixels),
    // unless square pixels are asked for.
    struct Case {
        int scale;
        bool square_pixels;
        int width, height;
    };
    for (const Case c : {Case{1, false, 320, 240}, Case{2, false, 640, 480}, Case{3, false, 960, 720},
                         Case{1, true, 320, 200}, Case{2, true, 640, 400}}) {
        const int scale = c.scale;
        const auto path = folder / ("clip" + std::to_string(scale) + (c.square_pixels ? "sq" : "") + ".gif");
        // The writer is still alive when the file is played below, so finish alone must leave a
        // complete GIF under the final name.
        GifWriter writer(path, scale, c.square_pixels);
        feed(writer, shown, sample_end_tick);
        const GifPlayback p = play_gif(path);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_TRUE(p.loops);
        ASSERT_EQ(p.images, 4);
        // Two hundredths a tick.
        EXPECT_EQ(p.delays_cs, (std::vector<int>{4, 2, 14, 860}));
        // The first two pictures share the default palette, which can serve as the file's common
        // one. The last two use the changed palette and have to bring it along.
        EXPECT_EQ(p.own_palette, (std::vector<bool>{false, false, true, true}));
        // The patch came in its own rectangle.
        EXPECT_EQ(p.image_widths[3], 25 * scale);
        for (int i = 0; i < 4; ++i) {
            const auto expected = argb_of(shown[static_cast<std::size_t>(i)].screen,
                                          shown[static_cast<std::size_t>(i)].dac);
            std::size_t wrong = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    // The VGA row that output row y repeats.
                    const int vga_y = (y * 200 + 199) / p.height;
                    // At height 240 this maps output rows 0 to 4 to screen rows 0 to 4, and row 5
                    // to row 4 again: (5 * 200 + 199) / 240 = 4. So one row in five is doubled. At
                    // height 200 it gives back y unchanged.
                    wrong += p.canvases[static_cast<std::size_t>(i)][static_cast<std::size_t>(y * p.width + x)] !=
                             (expected[static_cast<std::size_t>(vga_y * 320 + x / scale)] & 0xffffffU);
                }
            EXPECT_EQ(wrong, 0U) << "scale " << scale << (c.square_pixels ? " square" : "") << " image " << i;
        }
    }
}

TEST(GifWriter, AHoldLongerThanOneDelayGoesOnInFurtherImages) {
    const auto folder = testing::fresh_test_folder();
    const auto path = folder / "long.gif";
    GifWriter writer(path, 1);
    writer.add_picture(block_screen(), vga_default_palette, 0);
    writer.finish(40000);  // 800 s
    const GifPlayback p = play_gif(path);
    // A GIF delay is a 16-bit number of hundredths, 65535 at most. The hold of 40000 ticks is
    // 80000 hundredths, so a second image carries the remaining 14465, and it must leave the
    // canvas as it was.
    EXPECT_EQ(p.delays_cs, (std::vector<int>{65535, 80000 - 65535}));
    EXPECT_EQ(p.canvases.front(), p.canvases.back());
}

TEST(PngFrames, OneIndexedPngPerPictureAndAnIndexWithTheirTimes) {
    const auto folder = testing::fresh_test_folder();
    const auto shown = sample_pictures();
    {
        PngFrames frames(folder / "frames/");
        // A recording that starts at the run's refresh 8349: the files count
        // from the recording's start, the last column from the run's.
        frames.begin_recording(8349);
        for (const Shown& s : shown) frames.add_picture(s.screen, s.dac, s.tick);
        // Until finish, the folder asked for must not appear under its own name, so nobody can
        // take a recording in progress for a finished one.
        EXPECT_FALSE(fs::exists(folder / "frames"));
        frames.finish(sample_end_tick);
    }
    // Only the finished folder is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
    // The line for tick 440 has no file: it marks where the last picture ends, since its length
    // could not be told otherwise. The last column is 8349 plus the first, and a time is the tick
    // times one refresh, as in 2 * 14.268123 ms.
    EXPECT_EQ(testing::read_whole_file(folder / "frames" / "frames.csv"),
              "frame,time_ms,file,run_refresh\n"
              "0,0.000000,000000.png,8349\n"
              "2,28.536246,000002.png,8351\n"
              "3,42.804369,000003.png,8352\n"
              "10,142.681231,000010.png,8359\n"
              "440,6277.974180,,8789\n");
    // Four pictures and the index.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "frames"), {}), 5);
    const testing::IndexedPng png = testing::read_indexed_png(folder / "frames" / "000003.png");
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_TRUE(png.indexed) << "8 bits of a palette";
    ASSERT_EQ(png.palette.size(), 768U);
    const auto rgb = expand_palette(shown[2].dac);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[3 * i], rgb[3 * i]) << i;
        EXPECT_EQ(png.palette[3 * i + 2], rgb[3 * i + 2]) << i;
    }
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), shown[2].screen.begin()));
}

TEST(PngFrames, AFolderThatHoldsSomethingIsNotMixedWithANewRecording) {
    const auto folder = testing::fresh_test_folder();
    fs::create_directories(folder / "old");
    std::ofstream(folder / "old" / "000000.png") << "x";
    // The refusal comes from the constructor, before any picture is taken, so a long run is not
    // played just to fail at its end.
    EXPECT_THROW(PngFrames(folder / "old/"), OutputError);
    // An empty folder is taken over.
    fs::create_directories(folder / "empty");
    {
        PngFrames frames(folder / "empty/");
        feed(frames, sample_pictures(), sample_end_tick);
    }
    EXPECT_TRUE(fs::exists(folder / "empty" / "frames.csv"));
}

// Flat pictures, then noise (as large as a PNG of the screen gets), each in
// its own palette: a mix-up between pictures changes the files.
std::vector<Shown> mixed_pictures(int flat, int noisy) {
    std::vector<Shown> shown;
    std::uint32_t state = 7;
    for (int k = 0; k < flat + noisy; ++k) {
        Shown s{Frame{}, vga_default_palette, 3 * k};
        s.screen.fill(static_cast<std::uint8_t>(k));
        if (k >= flat)
            for (auto& b : s.screen) b = static_cast<std::uint8_t>((state = state * 1103515245U + 12345U) >> 24);
        // Marks the palette with the picture's number, within the six bits a component has. A
        // palette written into a neighbour's file is then noticed even where the pixels are right.
        s.dac[0] = static_cast<std::uint8_t>(k % 64);
        shown.push_back(s);
    }
    return shown;
}

std::vector<std::pair<std::string, std::string>> files_in(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // A directory is listed in no set order, so the names are sorted before two folders are
    // compared.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PngFrames, TheFilesAreTheSameHoweverManyThreadsWriteThem) {
    const auto folder = testing::fresh_test_folder();
    const auto shown = mixed_pictures(20, 20);
    // Eight threads run twice because the order in which threads finish can differ between runs;
    // the single thread gives the result both must match.
    const int threads[] = {1, 8, 8};
    for (int run = 0; run < 3; ++run) {
        PngFrames frames((folder / ("run" + std::to_string(run))).string() + "/", threads[run], Existing::keep,
                         RunFacts{{"seed", 1}, "period", "test"});
        feed(frames, shown, 200);
    }
    const auto one_thread = files_in(folder / "run0");
    ASSERT_EQ(one_thread.size(), shown.size() + 1);
    EXPECT_EQ(files_in(folder / "run1"), one_thread);
    EXPECT_EQ(files_in(folder / "run2"), one_thread);
    for (const Shown& s : shown) {
        const testing::IndexedPng png = testing::read_indexed_png(folder / "run2" / frame_file_name(s.tick));
        EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), s.screen.begin())) << s.tick;
        ASSERT_EQ(png.palette.size(), 768U);
        EXPECT_EQ(png.palette[0], expand_component(s.dac[0])) << s.tick;
    }
}

// Files past 48 KiB fail (a disk that fills up); the noisy pictures from the
// 13th on are all too large. Exits 0 when the error names the 13th picture in
// the folder asked for and nothing is left.
void fail_from_the_thirteenth_picture(const fs::path& folder, int threads) {
    // By default this signal ends the process when a write passes the size limit. Ignored, the
    // write fails with an error instead, which is how a full disk shows itself to the writer.
    std::signal(SIGXFSZ, SIG_IGN);
    // 48 KiB is 49152 bytes. A noisy screen holds 64000 bytes that hardly compress and goes past
    // it, while a flat one stays far below.
    const rlimit limit{48 * 1024, 48 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 2;  // nothing failed
    try {
        PngFrames frames(folder / "frames/", threads);
        feed(frames, mixed_pictures(12, 30), 200);
    } catch (const OutputError& e) {
        // The thirteenth picture has index 12 and therefore tick 36. With 8 threads later pictures
        // may fail first in time, yet the earliest in the recording must be named, and with the
        // path the user asked for.
        const std::string expected = (folder / "frames" / frame_file_name(36)).string() + ": ";
        status = std::string(e.what()).rfind(expected, 0) == 0 ? 0 : 1;
        if (status) std::fprintf(stderr, "reported: %s\nexpected: %s...\n", e.what(), expected.c_str());
    }
    // By now frames has been destroyed, since the exception left its block, so its cleanup is done
    // and the folder has to be empty. Status 3 tells leftovers apart from a wrong message, 1, and
    // from no failure, 2.
    if (status == 0 && !fs::is_empty(folder)) status = 3;
    // Leaves at once, without running exit handlers or static destructors, so the status is the
    // one computed above.
    std::_Exit(status);
}

TEST(PngFrames, AFailedPictureIsTheOneReportedAndLeavesNoFolder) {
    // In this style the child process starts the test program afresh instead of carrying on from a
    // fork, which is the dependable way when threads are involved. The size limit set in the child
    // does not touch the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int threads : {1, 8}) {
        const auto folder = testing::fresh_test_folder() / "disk";
        fs::create_directories(folder);
        EXPECT_EXIT(fail_from_the_thirteenth_picture(folder, threads), ::testing::ExitedWithCode(0), "")
            << threads << " threads";
    }
}

// ---------------------------------------------------------------------------
// Failures: a clear error, and nothing left that looks complete.

std::unique_ptr<PictureSink> open_for_test(RecordFormat format, const fs::path& path) {
    return open_picture_sink(RecordSettings{.output = path, .format = format});
}

const struct {
    RecordFormat format;
    const char* name;
} all_formats[] = {
    {RecordFormat::mkv, "out.mkv"},
    {RecordFormat::mp4, "out.mp4"},
    {RecordFormat::gif, "out.gif"},
    {RecordFormat::png_folder, "out/"},
};

TEST(RecordFailure, AnOutputThatCannotBeMadeIsNamed) {
    const auto folder = testing::fresh_test_folder();
    std::ofstream(folder / "plain") << "x";
    for (const auto& f : all_formats) {
        try {
            // A plain file stands where a parent folder is needed, so the path cannot be created.
            // The error is expected at opening; reaching the next line counts as a failure.
            open_for_test(f.format, folder / "plain" / f.name);
            ADD_FAILURE() << f.name << " opened under a plain file";
        } catch (const OutputError& e) {
            EXPECT_NE(std::string(e.what()).find("plain"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

TEST(RecordFailure, AnUnfinishedOutputLeavesNothing) {
    const auto folder = testing::fresh_test_folder();
    for (const auto& f : all_formats) {
        auto sink = open_for_test(f.format, folder / f.name);
        // finish is never called, and the sink is destroyed at the end of each round. That is the
        // path of a run broken off half-way, and the destructor has to clear away whatever was
        // written.
        for (const Shown& s : sample_pictures()) sink->add_picture(s.screen, s.dac, s.tick);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

// A full disk, as the file-size limit makes one for this process alone: the
// writer throws OutputError and removes what it wrote.
void fill_until_failure(RecordFormat format, const fs::path& folder, const char* name) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{48 * 1024, 48 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 3;
    try {
        auto sink = open_for_test(format, folder / name);
        Frame noise{};
        std::uint32_t state = 1;
        // 400 pictures of fresh noise, since a video or a GIF grows bit by bit in one file and
        // must be pushed past the limit. A PNG folder passes it with a single picture.
        for (std::int64_t tick = 0; tick < 400; ++tick) {
            for (auto& b : noise) b = static_cast<std::uint8_t>((state = state * 1103515245U + 12345U) >> 24);
            sink->add_picture(noise, vga_default_palette, tick);
        }
        // The error may come from add_picture or only here, if a writer buffers its output or
        // works on other threads. Both count, as long as it is an OutputError.
        sink->finish(400);
        status = 2;  // nothing failed
    } catch (const OutputError&) {
        // The sink is gone before this handler runs, so what is checked is the state after its
        // cleanup: 0 for an empty folder, 1 if something was left behind.
        status = fs::is_empty(folder) ? 0 : 1;
    }
    std::_Exit(status);
}

TEST(RecordFailure, AFullDiskIsAnErrorAndLeavesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& f : all_formats) {
        const auto folder = testing::fresh_test_folder() / "disk";
        fs::create_directories(folder);
        EXPECT_EXIT(fill_until_failure(f.format, folder, f.name), ::testing::ExitedWithCode(0), "")
            << f.name;
    }
}

}  // namespace
}  // namespace treize
