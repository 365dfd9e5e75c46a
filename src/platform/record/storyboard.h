// A storyboard for web players: a thumbnail of the recording every two
// seconds, laid out in sprite sheets (PNG) beside a WebVTT file whose cues
// name each thumbnail's place in its sheet (NAME.png#xywh=x,y,w,h), the form
// video players' thumbnail previews read.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"
#include "platform/output_file.h"

namespace treize {

// A thumbnail is the 4:3 of the monitor halved; a sheet holds at most ten
// rows of ten (200 s of the recording: the whole demo fits in one).
inline constexpr int thumbnail_width = 160;
inline constexpr int thumbnail_height = 120;
inline constexpr int storyboard_interval_s = 2;
inline constexpr int sheet_columns = 10;
inline constexpr int sheet_rows = 10;

// A thumbnail's pixels, 8-bit RGB, row by row.
using Thumbnail = std::array<std::uint8_t, thumbnail_width * thumbnail_height * 3>;

// The screen through `dac` shrunk to 160 x 120 by the mean of the area each
// thumbnail pixel covers: two screen columns, and five thirds of a screen row
// (a row wholly and two thirds of the next, or a third, a whole row and a
// third), each colour weighted by the part it covers, in the DAC's 8-bit
// colours as a shot's PNG holds them, rounded to nearest, halves up.
Thumbnail thumbnail_of(const Frame& screen, const Palette& dac);

// The sheet files beside `vtt` for `thumbnails` thumbnails: NAME.png, then
// NAME-2.png, NAME-3.png ... where the first is full.
std::vector<std::filesystem::path> storyboard_sheets(const std::filesystem::path& vtt, std::int64_t thumbnails);

// How many thumbnails a recording of `length_ns` has: one at every whole
// interval before its end.
std::int64_t storyboard_thumbnails(std::int64_t length_ns);

// The back end that takes the thumbnails from the recorded refreshes (the one
// the monitor shows at each interval's start) and, once the recording is
// whole, writes the sheets and then the WebVTT file, each whole or not at all.
class Storyboard : public Backend {
public:
    Storyboard(std::filesystem::path vtt, Existing existing);
    void on_refresh(const MonitorSample& sample) override;
    void on_run_end(std::int64_t time_ns, int status) override;

private:
    std::filesystem::path vtt_;
    Existing existing_;
    bool started_ = false;
    std::int64_t first_refresh_ = 0;
    std::int64_t refreshes_ = 0;
    std::vector<Thumbnail> thumbnails_;
};

}  // namespace treize
