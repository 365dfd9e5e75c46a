// The images of an animated GIF, worked out from the recorder's pictures, apart
// from the encoder that writes them: giflib in the programs (gif_writer.h), the
// page's encoder in a browser. Both make the same images, so a GIF saved from
// the page shows what `treize-tool record` writes, image for image.
//
// The recorder's ticks are 50 a second (two hundredths, the shortest delay
// that viewers honour); a picture that stays is one image with a longer delay,
// and each image carries the palette it shows in. An image whose palette is
// unchanged stores only the rectangle that changed. Browsers ignore a GIF's
// aspect byte, so the pixels are made 5 wide by 6 tall by repeating rows.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/vga.h"
#include "platform/geometry.h"
#include "platform/record/recorder.h"

namespace treize {

// A GIF's ticks: delays are whole hundredths, two of them a tick.
inline constexpr TickRate gif_rate{50, 1};

// The size of the GIF: 320 x 240 times `scale` (each screen row two or three
// times at scale 2: 2-2-3-2-3), or 320 x 200 times `scale` with square pixels.
struct GifSize {
    int scale = 1;
    bool square_pixels = false;
    int width() const { return screen_width * scale; }
    int height() const { return (square_pixels ? screen_height : 240) * scale; }
    // The first output row of screen row `y`, and the row after the last for 200.
    int first_row(int y) const { return y * height() / screen_height; }
};

// `area` of the screen in output pixels, row after row: `size.scale` wide and
// as many rows tall as first_row says.
Box output_area(const Box& area, const GifSize& size);
void expand_area(const Frame& screen, const Box& area, const GifSize& size, std::vector<std::uint8_t>& pixels);

// What writes the images.
class GifImages {
public:
    virtual ~GifImages() = default;
    // Before the first image: the palette of the screen descriptor.
    virtual void start(const Palette& global_dac) = 0;
    // `area` of `screen` (in screen pixels), shown for `delay_cs` hundredths;
    // `own_palette` when `dac` is not the screen descriptor's.
    virtual void image(const Box& area, const Frame& screen, const Palette& dac, bool own_palette,
                       int delay_cs) = 0;
};

// The recorder's pictures in, the GIF's images out, each once the next
// picture (or the end) tells how long it stays.
class GifPlan {
public:
    explicit GifPlan(GifImages& images) : images_(images) {}
    void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick);
    void finish(std::int64_t end_tick);

private:
    void write_pending(std::int64_t until_tick);

    GifImages& images_;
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
};

}  // namespace treize
