// The crisp picture drawn by the CPU, for hosts without a GPU: the screen
// through the DAC, magnified by whole pixels and filtered linearly to the
// letterbox, the same look as the GPU path. Only the parts of the screen that
// changed since the last picture are drawn again, so a scene that sets a few
// pixels costs a few small areas.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/vga.h"
#include "platform/geometry.h"

namespace treize {

// Output pixel i of an axis shows source pixel `a`, blended toward `b` by
// weight/256 (b == a where it lies wholly inside one source pixel).
struct Tap {
    int a;
    int b;
    unsigned weight;
};

// The taps of an axis of `source` pixels magnified `factor` times (nearest)
// and then filtered linearly to `output` pixels.
std::vector<Tap> crisp_taps(int source, int factor, int output);

// The output pixels [first, last) of an axis.
struct Span {
    int first;
    int last;
};

class CrispCanvas {
public:
    // A `width` x `height` picture, the screen first magnified `x_factor` x
    // `y_factor` times.
    CrispCanvas(int width, int height, int x_factor, int y_factor);

    // Brings the picture in `out` (32-bit 0xAARRGGBB pixels, `pitch` pixels
    // from one row to the next) up to `vga`, writing only the areas that
    // change, and returns them. `out` must hold what the last update left
    // there; the first update writes the whole picture.
    const std::vector<Box>& update(const VgaState& vga, std::uint32_t* out, int pitch);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    // The column taps as three arrays, for the vector loops across.
    bool columns_blend_ = false;
    std::vector<std::uint32_t> column_first_, column_second_, column_weight_;
    std::vector<Span> tile_columns_;  // the output columns that each tile of the screen reaches
    std::vector<Span> tile_rows_;
    std::vector<std::uint32_t> filtered_;  // each screen row filtered across, `width_` pixels
    std::vector<Box> changed_;
    bool drawn_ = false;
    Frame screen_{};
    Palette dac_{};
};

}  // namespace treize
