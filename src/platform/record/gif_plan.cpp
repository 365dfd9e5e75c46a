/*
 * Turns timed pictures into GIF images by holding each one back until the next picture, or the
 * end, tells how long it stays. write_pending compares the held picture with the one shown, sends
 * the area to store to GifImages and remembers the picture as shown. An encoder then uses
 * output_area and expand_area to turn that area into output pixels; both take their rows from
 * first_row, so they agree on the size.
 */
#include "platform/record/gif_plan.h"

#include <algorithm>
#include <cstring>

namespace treize {

namespace {

constexpr int hundredths_per_tick = 2;
// A GIF holds an image's delay in 16 bits.
constexpr int longest_delay_cs = 65535;

// The smallest rectangle holding every pixel in which the two screens differ.
Box changed_rectangle(const Frame& a, const Frame& b) {
    int top = screen_height, bottom = -1, left = screen_width, right = -1;
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* ra = a.data() + y * screen_width;
        const std::uint8_t* rb = b.data() + y * screen_width;
        if (std::memcmp(ra, rb, screen_width) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        // The rows are known to differ, so both scans stop at a differing pixel without a bounds
        // check.
        int x0 = 0;
        while (ra[x0] == rb[x0]) ++x0;
        int x1 = screen_width - 1;
        while (ra[x1] == rb[x1]) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    // Equal screens still need an image to carry the delay, and one pixel is the smallest.
    if (bottom < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

Box output_area(const Box& area, const GifSize& size) {
    // At scale 2 without square pixels, screen rows 0 to 3 start at output rows 0, 2, 4 and 7: an
    // area of rows 1 and 2 starts at 2 and is 5 tall.
    const int top = size.first_row(area.y);
    return {area.x * size.scale, top, area.width * size.scale, size.first_row(area.y + area.height) - top};
}

void expand_area(const Frame& screen, const Box& area, const GifSize& size, std::vector<std::uint8_t>& pixels) {
    const Box out = output_area(area, size);
    pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    std::uint8_t* line = pixels.data();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::uint8_t* source = screen.data() + y * screen_width + area.x;
        for (int x = 0; x < area.width; ++x)
            std::fill_n(line + x * size.scale, size.scale, source[x]);
        std::uint8_t* first = line;
        line += out.width;
        // The widened row is already written once, so only the repeats remain: two for a row that
        // spans output rows 4 to 6.
        for (int k = size.first_row(y) + 1; k < size.first_row(y + 1); ++k, line += out.width)
            std::copy_n(first, out.width, line);
    }
}

void GifPlan::add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) {
    if (has_pending_) write_pending(tick);
    pending_screen_ = screen;
    pending_dac_ = dac;
    pending_tick_ = tick;
    has_pending_ = true;
}

void GifPlan::finish(std::int64_t end_tick) {
    if (has_pending_) write_pending(end_tick);
    has_pending_ = false;
}

void GifPlan::write_pending(std::int64_t until_tick) {
    // A picture held for 33000 ticks lasts 66000 hundredths: its own image says 65535 and a
    // one-pixel image adds the other 465.
    std::int64_t delay = (until_tick - pending_tick_) * hundredths_per_tick;
    // The first image needs the whole screen, and so does a palette change, since pixels left from
    // earlier images keep their old colours.
    Box area{0, 0, screen_width, screen_height};
    if (!started_) {
        global_dac_ = pending_dac_;
        images_.start(global_dac_);
        started_ = true;
    } else if (pending_dac_ == shown_dac_) {
        area = changed_rectangle(shown_screen_, pending_screen_);
    }
    const bool own_palette = pending_dac_ != global_dac_;
    images_.image(area, pending_screen_, pending_dac_, own_palette,
                  static_cast<int>(std::min<std::int64_t>(delay, longest_delay_cs)));
    shown_screen_ = pending_screen_;
    shown_dac_ = pending_dac_;
    // A delay beyond what one image can say goes on in images of one unchanged pixel.
    for (delay -= longest_delay_cs; delay > 0; delay -= longest_delay_cs)
        images_.image({0, 0, 1, 1}, pending_screen_, pending_dac_, own_palette,
                      static_cast<int>(std::min<std::int64_t>(delay, longest_delay_cs)));
}

}  // namespace treize
