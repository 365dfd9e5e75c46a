#include "platform/window/crisp_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "machine/dac.h"

namespace treize {

namespace {

// Blends two 0xAARRGGBB pixels, `weight`/256 of the second.
std::uint32_t blend(std::uint32_t p, std::uint32_t q, unsigned weight) {
    const unsigned keep = 256 - weight;
    const std::uint32_t rb = (((p & 0xff00ffU) * keep + (q & 0xff00ffU) * weight) >> 8) & 0xff00ffU;
    const std::uint32_t g = (((p & 0x00ff00U) * keep + (q & 0x00ff00U) * weight) >> 8) & 0x00ff00U;
    return 0xff000000U | rb | g;
}

// Outputs [x0, x1) of a row filtered across: output x blends `shown[first[x]]`
// toward `shown[second[x]]` by weight[x]/256 (weight 0 gives the first colour
// itself), four outputs at a time in 32-bit lanes with the same arithmetic as
// blend(), so that no output waits on a branch.
#if defined(__x86_64__) && defined(__ELF__)
__attribute__((target_clones("avx2", "default")))
#endif
void blend_across(const std::uint32_t* shown, const std::uint32_t* first, const std::uint32_t* second,
                  const std::uint32_t* weight, int x0, int x1, std::uint32_t* across) {
    using Pixels4 = std::uint32_t __attribute__((vector_size(16)));
    int x = x0;
    for (; x + 4 <= x1; x += 4) {
        const Pixels4 p = {shown[first[x]], shown[first[x + 1]], shown[first[x + 2]], shown[first[x + 3]]};
        const Pixels4 q = {shown[second[x]], shown[second[x + 1]], shown[second[x + 2]], shown[second[x + 3]]};
        Pixels4 w;
        std::memcpy(&w, weight + x, sizeof w);
        const Pixels4 keep = 256 - w;
        const Pixels4 rb = (((p & 0xff00ffU) * keep + (q & 0xff00ffU) * w) >> 8) & 0xff00ffU;
        const Pixels4 g = (((p & 0x00ff00U) * keep + (q & 0x00ff00U) * w) >> 8) & 0x00ff00U;
        const Pixels4 result = 0xff000000U | rb | g;
        std::memcpy(across + x, &result, sizeof result);
    }
    for (; x < x1; ++x) across[x] = blend(shown[first[x]], shown[second[x]], weight[x]);
}

// The same where no column blends (the width a whole multiple of the
// screen's): output x is `shown[first[x]]`, four to a store.
#if defined(__x86_64__) && defined(__ELF__)
__attribute__((target_clones("avx2", "default")))
#endif
void pick_across(const std::uint32_t* shown, const std::uint32_t* first, int x0, int x1, std::uint32_t* across) {
    using Pixels4 = std::uint32_t __attribute__((vector_size(16)));
    int x = x0;
    for (; x + 4 <= x1; x += 4) {
        const Pixels4 p = {shown[first[x]], shown[first[x + 1]], shown[first[x + 2]], shown[first[x + 3]]};
        std::memcpy(across + x, &p, sizeof p);
    }
    for (; x < x1; ++x) across[x] = shown[first[x]];
}

// The blend of two rows, channel by channel in 16 bits, which the compiler
// turns into vector code.
#if defined(__x86_64__) && defined(__ELF__)
__attribute__((target_clones("avx2", "default")))
#endif
void blend_pixel_rows(const std::uint32_t* p, const std::uint32_t* q, unsigned weight, std::uint32_t* out,
                      int count) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(p);
    const auto* b = reinterpret_cast<const std::uint8_t*>(q);
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    const auto keep = static_cast<std::uint16_t>(256 - weight), w = static_cast<std::uint16_t>(weight);
    for (int i = 0; i < 4 * count; ++i)
        o[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(a[i] * keep + b[i] * w) >> 8);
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
        const int a = i0 / factor, b = i1 / factor;
        const unsigned weight = a == b ? 0U : static_cast<unsigned>(std::lround((p - lower) * 256));
        Tap& tap = taps[static_cast<std::size_t>(i)];
        if (weight == 0)
            tap = {a, a, 0};
        else if (weight == 256)
            tap = {b, b, 0};
        else
            tap = {a, b, weight};
    }
    return taps;
}

namespace {

// The screen is compared, and drawn again, in tiles of this many pixels.
constexpr int tile_width = 16;
constexpr int tile_height = 8;
constexpr int tiles_across = screen_width / tile_width;
constexpr int tiles_down = screen_height / tile_height;

// The output pixels that each tile of `tile` source pixels reaches through `taps`.
std::vector<Span> tile_spans(const std::vector<Tap>& taps, int source, int tile) {
    std::vector<Span> spans(static_cast<std::size_t>(source / tile), Span{0, 0});
    std::vector<bool> seen(spans.size(), false);
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
        for (const int s : {taps[static_cast<std::size_t>(i)].a, taps[static_cast<std::size_t>(i)].b}) {
            Span& span = spans[static_cast<std::size_t>(s / tile)];
            if (!seen[static_cast<std::size_t>(s / tile)]) span = {i, i + 1};
            seen[static_cast<std::size_t>(s / tile)] = true;
            span.first = std::min(span.first, i);
            span.last = std::max(span.last, i + 1);
        }
    }
    return spans;
}

}  // namespace

CrispCanvas::CrispCanvas(int width, int height, int x_factor, int y_factor)
    : width_(width),
      height_(height),
      columns_(crisp_taps(screen_width, x_factor, width)),
      rows_(crisp_taps(screen_height, y_factor, height)),
      tile_columns_(tile_spans(columns_, screen_width, tile_width)),
      tile_rows_(tile_spans(rows_, screen_height, tile_height)),
      filtered_(static_cast<std::size_t>(screen_height) * width) {
    for (const Tap& t : columns_) {
        columns_blend_ = columns_blend_ || t.weight != 0;
        column_first_.push_back(static_cast<std::uint32_t>(t.a));
        column_second_.push_back(static_cast<std::uint32_t>(t.b));
        column_weight_.push_back(t.weight);
    }
}

const std::vector<Box>& CrispCanvas::update(const VgaState& vga, std::uint32_t* out, int pitch) {
    changed_.clear();
    const bool all = !drawn_ || vga.dac != dac_;

    // Runs of changed tiles along each band of tile rows: [first, last) tiles.
    struct Run {
        int band, first, last;
    };
    std::vector<Run> runs;
    for (int band = 0; band < tiles_down; ++band) {
        bool in_run = false;
        for (int t = 0; t < tiles_across; ++t) {
            bool dirty = all;
            for (int y = band * tile_height; !dirty && y < (band + 1) * tile_height; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * screen_width + t * tile_width;
                dirty = std::memcmp(&vga.screen[at], &screen_[at], tile_width) != 0;
            }
            if (dirty && in_run)
                ++runs.back().last;
            else if (dirty)
                runs.push_back({band, t, t + 1});
            in_run = dirty;
        }
    }
    if (runs.empty()) return changed_;

    const ArgbTable colour = argb_table(vga.dac);
    std::array<std::uint32_t, screen_width> shown;

    // Across first, for every changed run, since an output row at the edge of
    // a band also reads the screen row of the band next to it.
    for (const Run& run : runs) {
        const int x0 = tile_columns_[static_cast<std::size_t>(run.first)].first;
        const int x1 = tile_columns_[static_cast<std::size_t>(run.last - 1)].last;
        if (x1 <= x0) continue;
        // The screen pixels that these outputs read, through the DAC once each.
        const int s0 = columns_[static_cast<std::size_t>(x0)].a;
        const int s1 = columns_[static_cast<std::size_t>(x1 - 1)].b + 1;
        for (int y = run.band * tile_height; y < (run.band + 1) * tile_height; ++y) {
            const std::uint8_t* source = &vga.screen[static_cast<std::size_t>(y) * screen_width];
            for (int s = s0; s < s1; ++s) shown[static_cast<std::size_t>(s)] = colour[source[s]];
            std::uint32_t* across = &filtered_[static_cast<std::size_t>(y) * width_];
            if (columns_blend_)
                blend_across(shown.data(), column_first_.data(), column_second_.data(), column_weight_.data(), x0,
                             x1, across);
            else
                pick_across(shown.data(), column_first_.data(), x0, x1, across);
        }
    }
    for (const Run& run : runs) {
        const int x0 = tile_columns_[static_cast<std::size_t>(run.first)].first;
        const int x1 = tile_columns_[static_cast<std::size_t>(run.last - 1)].last;
        const Span rows = tile_rows_[static_cast<std::size_t>(run.band)];
        if (x1 <= x0 || rows.last <= rows.first) continue;
        for (int y = rows.first; y < rows.last; ++y) {
            const Tap& t = rows_[static_cast<std::size_t>(y)];
            const std::uint32_t* upper = &filtered_[static_cast<std::size_t>(t.a) * width_];
            std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
            if (t.weight == 0) {
                std::memcpy(row + x0, upper + x0, static_cast<std::size_t>(x1 - x0) * sizeof *row);
            } else {
                const std::uint32_t* lower = &filtered_[static_cast<std::size_t>(t.b) * width_];
                blend_pixel_rows(upper + x0, lower + x0, t.weight, row + x0, x1 - x0);
            }
        }
        const Box area{x0, rows.first, x1 - x0, rows.last - rows.first};
        // Whole bands one under the other become one area.
        Box* last = changed_.empty() ? nullptr : &changed_.back();
        if (last && last->x == area.x && last->width == area.width && area.y <= last->y + last->height)
            last->height = area.y + area.height - last->y;
        else
            changed_.push_back(area);
    }
    screen_ = vga.screen;
    dac_ = vga.dac;
    drawn_ = true;
    return changed_;
}

}  // namespace treize
