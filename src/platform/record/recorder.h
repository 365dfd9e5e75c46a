// Recording the run to a file: the output's name picks the format, and the
// monitor's samples become the output's frames.
//
// Every output holds one frame per distinct picture, stamped with the tick at
// which it appeared and lasting until the next one: a picture held for six
// seconds costs one encode, yet a player shows it at every refresh, and the
// output lasts exactly as many refreshes as were recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "machine/vga.h"
#include "machine/machine.h"
#include "platform/output_file.h"

namespace treize {

enum class RecordFormat {
    mkv,         // lossless, 320 x 200 with a 5:6 sample aspect, for archives
    mp4,         // H.264, 1600 x 1200 by whole-pixel replication, for sharing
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

// An output as the recorder feeds it: distinct pictures in order, then the end.
class PictureSink {
public:
    virtual ~PictureSink() = default;
    // The screen through `dac` shows from `tick` until the next picture's tick.
    virtual void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) = 0;
    // The last picture shows until `end_tick`; completes the output and gives it
    // its name. Throws OutputError.
    virtual void finish(std::int64_t end_tick) = 0;
};

struct RecordSettings {
    std::filesystem::path output;
    RecordFormat format = RecordFormat::mkv;
    int fps = 0;    // .mkv and .mp4: 0 keeps every refresh, N resamples to N a second
    int scale = 1;  // .gif: 1 to 4, 320 x 240 to 1280 x 960
    bool square_pixels = false;  // .gif: 320 x 200 times the scale
    Existing existing = Existing::keep;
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
    void on_run_end(std::int64_t time_ns, int status) override;
    std::int64_t pictures_written() const { return pictures_; }
    std::int64_t refreshes_recorded() const { return refreshes_; }

private:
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
};

// True when the two states look the same on a monitor: both in text mode, or
// the same screen whose every colour in use shows the same.
bool same_picture(const VgaState& vga, const Frame& screen, const Palette& dac);

}  // namespace treize
