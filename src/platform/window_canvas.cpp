/*
 * Scales the palette-indexed screen to 32-bit pixels of any output size, with the result of
 * magnifying by whole factors and then filtering linearly, but without building the magnified
 * picture. crisp_taps works out once, for each output column and row, which one or two source
 * pixels it draws on and in what mix. Each update then filters changed source rows across into
 * filtered_, and mixes those rows down into the output. The last screen and palette are kept to
 * find what changed.
 */
#include "platform/window_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "display/dac.h"

namespace treize {

namespace {

// Blends two 0xAARRGGBB pixels, `weight`/256 of the second.
std::uint32_t blend(std::uint32_t p, std::uint32_t q, unsigned weight) {
    // Red and blue are mixed in one multiplication: the weights add up to 256, so each sum is at
    // most 255 * 256 and stays within its own 16 bits.
    const unsigned keep = 256 - weight;
    const std::uint32_t rb = (((p & 0xff00ffU) * keep + (q & 0xff00ffU) * weight) >> 8) & 0xff00ffU;
    const std::uint32_t g = (((p & 0x00ff00U) * keep + (q & 0x00ff00U) * weight) >> 8) & 0x00ff00U;
    return 0xff000000U | rb | g;
}

}  // namespace

std::vector<Tap> crisp_taps(int source, int factor, int output) {
    std::vector<Tap> taps(static_cast<std::size_t>(output));
    const int magnified = source * factor;
    for (int i = 0; i < output; ++i) {
        // The centre of output pixel i in the magnified picture, whose pixel
        // centres lie on whole numbers, as a linear filter samples it.
        const double p = (i + 0.5) * magnified / output - 0.5;
        const double lower = std::floor(p);
        const int i0 = std::clamp(static_cast<int>(lower), 0, magnified - 1);
        const int i1 = std::clamp(static_cast<int>(lower) + 1, 0, magnified - 1);
        // Neighbours inside one magnified source pixel have the same colour, so only output pixels
        // that straddle an edge mix. With factor 2 and 320 taken to 800, pixel 2 has p = 1.5,
        // between magnified pixels 1 and 2: source 0 and 1, weight 128.
        const int a = i0 / factor, b = i1 / factor;
        const unsigned weight = a == b ? 0U : static_cast<unsigned>(std::lround((p - lower) * 256));
        Tap& tap = taps[static_cast<std::size_t>(i)];
        // A fraction just under 1 can round to 256. Both ends become a single tap, so that weight
        // 0 always means a plain copy.
        if (weight == 0)
            tap = {a, a, 0};
        else if (weight == 256)
            tap = {b, b, 0};
        else
            tap = {a, b, weight};
    }
    return taps;
}

CrispCanvas::CrispCanvas(int width, int height, int x_factor, int y_factor)
    : width_(width),
      height_(height),
      columns_(crisp_taps(screen_width, x_factor, width)),
      rows_(crisp_taps(screen_height, y_factor, height)),
      filtered_(static_cast<std::size_t>(screen_height) * width) {}

const std::vector<RowSpan>& CrispCanvas::update(const VgaState& vga, std::uint32_t* out, int pitch) {
    changed_.clear();
    // A palette change can recolour any pixel, so it redraws every row even when the indices are
    // the same.
    const bool all = !drawn_ || vga.dac != dac_;
    std::array<bool, screen_height> dirty{};
    bool any = all;
    for (int y = 0; y < screen_height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * screen_width;
        dirty[static_cast<std::size_t>(y)] =
            all || std::memcmp(&vga.screen[at], &screen_[at], screen_width) != 0;
        any = any || dirty[static_cast<std::size_t>(y)];
    }
    if (!any) return changed_;

    std::array<std::uint32_t, 256> colour{};
    for (int i = 0; i < 256; ++i)
        colour[static_cast<std::size_t>(i)] =
            0xff000000U | std::uint32_t{expand_component(vga.dac[3 * i])} << 16 |
            std::uint32_t{expand_component(vga.dac[3 * i + 1])} << 8 | expand_component(vga.dac[3 * i + 2]);
    for (int y = 0; y < screen_height; ++y) {
        if (!dirty[static_cast<std::size_t>(y)]) continue;
        const std::uint8_t* source = &vga.screen[static_cast<std::size_t>(y) * screen_width];
        std::uint32_t* across = &filtered_[static_cast<std::size_t>(y) * width_];
        for (int x = 0; x < width_; ++x) {
            const Tap& t = columns_[static_cast<std::size_t>(x)];
            const std::uint32_t p = colour[source[t.a]];
            across[x] = t.weight ? blend(p, colour[source[t.b]], t.weight) : p;
        }
    }
    for (int y = 0; y < height_; ++y) {
        const Tap& t = rows_[static_cast<std::size_t>(y)];
        // An output row is redone if either of its source rows changed; the unchanged one is still
        // in filtered_ from an earlier update. Rows skipped here are not written, so `out` must
        // still hold the previous picture.
        if (!dirty[static_cast<std::size_t>(t.a)] && !dirty[static_cast<std::size_t>(t.b)]) continue;
        const std::uint32_t* upper = &filtered_[static_cast<std::size_t>(t.a) * width_];
        // The pitch counts pixels, not bytes, as `out` points to 32-bit values.
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
        if (t.weight == 0) {
            std::memcpy(row, upper, static_cast<std::size_t>(width_) * sizeof *row);
        } else {
            const std::uint32_t* lower = &filtered_[static_cast<std::size_t>(t.b) * width_];
            for (int x = 0; x < width_; ++x) row[x] = blend(upper[x], lower[x], t.weight);
        }
        // Spans exclude their last row, so adjoining rows merge: 5 and 6 become {5, 7}.
        if (!changed_.empty() && changed_.back().last == y)
            ++changed_.back().last;
        else
            changed_.push_back({y, y + 1});
    }
    screen_ = vga.screen;
    dac_ = vga.dac;
    drawn_ = true;
    return changed_;
}

}  // namespace treize
