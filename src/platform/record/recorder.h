// Recording the run to a file: the output's name picks the format, and the
// monitor's samples become the output's frames.
//
// Every output holds one frame per distinct picture, stamped with the tick at
// which it appeared and lasting until the next one: a picture held for six
// seconds costs one encode, yet a player shows it at every refresh, and the
// output lasts exactly as many refreshes as were recorded.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"
#include "platform/output_file.h"
#include "platform/record/chapter_list.h"

namespace treize {

enum class RecordFormat {
    mkv,         // lossless, 320 x 200 with a 5:6 sample aspect, for archives
    mp4,         // H.264, 1600 x 1200 by whole-pixel replication, for sharing
    webm,        // VP9, the same sizes as .mp4, for web pages; streams to a pipe
    gif,         // 4:3 by repeated rows (320 x 240, 640 x 480, ...), at most 50 frames a second
    png_folder,  // one indexed PNG per new picture and frames.csv
};

// The format that `output` names: by extension (any case), or a folder when it
// ends in '/'; nothing for any other name.
std::optional<RecordFormat> format_for_output(std::string_view output);

// Output time is counted in ticks of `den / num` seconds (so `num / den` ticks a
// second). The monitor's own rate is 25175000 / 359200 refreshes a second.
struct TickRate {
    std::int64_t num;
    std::int64_t den;
};
inline constexpr TickRate refresh_rate{dot_clock_hz, dots_per_refresh};

// The first tick at or after the start of recorded refresh `n`. Tick j shows the
// newest refresh that began at or before it.
std::int64_t first_tick_of_refresh(std::int64_t n, TickRate rate);
// The recorded refresh that the monitor shows at tick `j`: the last one that
// began at or before it.
std::int64_t refresh_shown_at_tick(std::int64_t j, TickRate rate);

// An output as the recorder feeds it: distinct pictures in order, then the end.
class PictureSink {
public:
    virtual ~PictureSink() = default;
    // The screen through `dac` shows from `tick` until the next picture's tick.
    virtual void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) = 0;
    // The recording's first refresh is the run's refresh `first_refresh`; told
    // once, before the first picture. Formats that do not name it ignore it.
    virtual void begin_recording(std::int64_t first_refresh) { (void)first_refresh; }
    // A chapter (a scene recorded) starts at `tick`; its title names the scene.
    // Chapters come in order, each before the pictures from its tick on. Formats
    // without chapters ignore them.
    virtual void begin_chapter(std::int64_t tick, const std::string& title) { (void)tick, (void)title; }
    // The last picture shows until `end_tick`; completes the output and gives it
    // its name. Throws OutputError.
    virtual void finish(std::int64_t end_tick) = 0;
};

// What a recording was made from, written into the tags of a video so that
// any frame of it can be made again.
struct RecordingFacts {
    std::string title;     // the program's name
    std::string version;   // the program's version
    std::string pace;      // "period" or "native"
    std::string seed;      // --seed: the time of day the whole run read
    std::string stretch;   // the part of the run recorded, as the options gave it
    std::string pictures;  // "free set", or the CRC-32 of the ten pictures' bytes
    std::string size;      // the picture's size, 1600x1200
    std::string clock;     // in place of a seed, --clock: the time of day an unseeded run started from
};

// The encoder's speed against size trade-off for .mp4, fastest first.
// clang-format off
inline constexpr std::array<std::string_view, 9> mp4_presets = {
    "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"};
// clang-format on
// The .mp4 quality scale: x264's constant rate factor, lower is sharper.
inline constexpr int sharpest_mp4_quality = 0;
inline constexpr int coarsest_mp4_quality = 51;
inline constexpr int default_mp4_quality = 20;
inline constexpr std::string_view default_mp4_preset = "ultrafast";
// .webm: VP9's constant quality, on the same scale (VP9's own runs to 63).
inline constexpr int default_webm_quality = 32;

// A size of the .mp4: 4:3, each screen pixel a whole number of columns wide
// and its rows repeated (640 x 480: 2 or 3 times each).
struct VideoSize {
    int width;
    int height;
    bool operator==(const VideoSize&) const = default;
};
// A preview; the smallest exact 4:3 (5 x 6); twice that (10 x 12), above 1080
// lines for the video sites' better codecs, every colour edge on a chroma edge.
inline constexpr std::array<VideoSize, 3> mp4_sizes = {{{640, 480}, {1600, 1200}, {3200, 2400}}};
inline constexpr VideoSize default_mp4_size{1600, 1200};

// A chapter in the recording's ticks, from its start to the next one's.
struct TickChapter {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string title;
    bool operator==(const TickChapter&) const = default;
};

struct RecordSettings {
    std::filesystem::path output;
    RecordFormat format = RecordFormat::mkv;
    // .mkv and .mp4: nothing keeps each distinct picture at the refresh it
    // appeared; a rate gives a frame at every one of its ticks, repeats
    // included, each the refresh the monitor shows at the tick.
    std::optional<TickRate> constant_rate{};
    int scale = 1;  // .gif: 1 to 4, 320 x 240 to 1280 x 960
    bool square_pixels = false;  // .gif: 320 x 200 times the scale
    Existing existing = Existing::keep;
    VideoSize size = default_mp4_size;             // .mp4 and .webm, one of mp4_sizes
    int quality = default_mp4_quality;             // .mp4 and .webm
    std::string_view preset = default_mp4_preset;  // .mp4, one of mp4_presets
    RecordingFacts facts{};                        // .mkv and .mp4: their tags
    // .mkv and .webm: the chapters, when known before the run, go in the
    // header, where a reader of a pipe finds them (it cannot go back to the
    // end); otherwise those begun during the run are written at the end.
    std::vector<TickChapter> chapters_ahead{};
};

// The sink that writes `settings.output`, and the rate it counts in. Throws
// OutputError when the output cannot be created, and ModuleError when a video
// or GIF output's encoders (the module treize-record) cannot be loaded.
std::unique_ptr<PictureSink> open_picture_sink(const RecordSettings& settings);
TickRate tick_rate_for(const RecordSettings& settings);

// The back end that turns samples into pictures for a sink: a text-mode sample
// is black, a sample that shows the same as the last picture adds nothing.
class Recorder : public Backend {
public:
    Recorder(std::unique_ptr<PictureSink> sink, TickRate rate, std::filesystem::path output);
    void on_refresh(const MonitorSample& sample) override;
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_run_end(std::int64_t time_ns, int status) override;
    // A recording that starts inside a scene (at a moment) opens with that
    // scene's chapter, as no event tells it the scene's name.
    void start_in_scene(int index, std::string_view scene) { note_chapter(index, scene); }
    std::int64_t pictures_written() const { return pictures_; }
    // The ticks the recording lasts so far: the frames of a constant rate.
    std::int64_t ticks_recorded() const { return end_tick_; }
    // The chapters begun so far, in seconds of the recording, and its length.
    const std::vector<ChapterMark>& chapters() const { return chapters_; }
    double length_s() const;
    std::int64_t refreshes_recorded() const { return refreshes_; }

private:
    void note_chapter(int index, std::string_view scene);

    std::unique_ptr<PictureSink> sink_;
    TickRate rate_;
    std::filesystem::path output_;
    bool started_ = false;
    bool finished_ = false;
    bool dirty_ = true;
    std::int64_t first_refresh_ = 0;
    std::int64_t end_tick_ = 0;
    std::int64_t pictures_ = 0;
    std::int64_t refreshes_ = 0;
    Frame screen_{};
    Palette dac_{};
    // The scene whose chapter starts at the next refresh, and the chapters begun.
    std::optional<ChapterMark> pending_chapter_;
    std::vector<ChapterMark> chapters_;
};

// True when the two states look the same on a monitor: both in text mode, or
// the same screen whose every colour in use shows the same.
bool same_picture(const VgaState& vga, const Frame& screen, const Palette& dac);

}  // namespace treize
