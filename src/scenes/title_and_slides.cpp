/*
 * Shows still pictures one at a time through one shared routine, called once for the title card
 * and once per table entry for the slide show, with two frames reused for the whole scene.
 */
#include "scenes/title_and_slides.h"

#include <array>

#include "display/display.h"
#include "display/frame_ops.h"
#include "machine/services.h"
#include "pictures/pcx.h"
#include "scenes/scenes.h"

namespace treize {

namespace {

struct Slide {
    std::string_view file_name;
    std::uint32_t ms;
};

// Shown in this order; the waits add up to 5 x 6000 + 9000 = 39000 ms.
constexpr std::array<Slide, 6> slides = {{
    {"great.pcx", 6000},
    {"brelunde.pcx", 6000},
    {"tarvo.pcx", 6000},
    {"kib.pcx", 6000},
    {"groupes.pcx", 6000},
    {"nous.pcx", 9000},
}};

}  // namespace

void show_picture(Frame& load, Frame& show, std::string_view file_name, std::uint32_t ms) {
    // The palette goes first, so the new picture never shows in the old colours.
    const Palette palette = load_pcx(load, file_name);
    set_palette(palette);
    copy_frame(show, load);
    present_frame(show);
    // The wait starts after presenting, so loading the next slide comes on top of it.
    wait_ms(ms);
}

void show_title_card() {
    const FramePtr load = take_frame();
    const FramePtr show = take_frame();
    show_picture(*load, *show, "texte.pcx", 6000);
}

std::int32_t run_slide_show() {
    const FramePtr load = take_frame();
    const FramePtr show = take_frame();
    for (const Slide& slide : slides) show_picture(*load, *show, slide.file_name, slide.ms);
    return 0;
}

}  // namespace treize
