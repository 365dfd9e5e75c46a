// Animated GIF through giflib, for short clips: the recorder's ticks are 50 a
// second (two hundredths, the shortest delay that viewers honour), a picture
// that stays is one image with a longer delay, and each image carries the
// palette it shows in. An image whose palette is unchanged stores only the
// rectangle that changed. Browsers ignore a GIF's aspect byte, so the pixels
// are made 5 wide by 6 tall by repeating rows: 320 x 240 at scale 1, 640 x 480
// at scale 2 (each row two or three times, 2-2-3-2-3), unless square pixels
// are asked for (320 x 200 times the scale).
#pragma once

#include <cstdint>
#include <filesystem>

#include "machine/vga.h"
#include "platform/output_file.h"
#include "platform/record/recorder.h"

struct GifFileType;

namespace treize {

class GifWriter : public PictureSink {
public:
    // `scale` 1 to 4 gives 320 x 240 to 1280 x 960 (320 x 200 to 1280 x 800 with
    // `square_pixels`). Throws OutputError.
    GifWriter(const std::filesystem::path& path, int scale, bool square_pixels = false,
              Existing existing = Existing::keep);
    ~GifWriter() override;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) override;
    void finish(std::int64_t end_tick) override;

private:
    [[noreturn]] void fail() const;
    void write_pending(std::int64_t until_tick);
    void write_start();
    void write_image(int left, int top, int width, int height, const Frame& screen,
                     const Palette& dac, int delay_cs);

    OutputFile file_;
    // The first output row of each screen row, and the row after the last.
    int first_row(int y) const { return y * height_ / screen_height; }

    GifFileType* gif_ = nullptr;
    int scale_;
    int height_;
    int write_errno_ = 0;
    // The picture waiting for its delay: known once the next one arrives.
    Frame pending_screen_{};
    Palette pending_dac_{};
    std::int64_t pending_tick_ = 0;
    bool has_pending_ = false;
    // What the GIF shows so far, and the palette of its screen descriptor.
    Frame shown_screen_{};
    Palette shown_dac_{};
    Palette global_dac_{};
    bool started_ = false;

    friend int write_gif_bytes(GifFileType*, const unsigned char*, int);
};

}  // namespace treize
