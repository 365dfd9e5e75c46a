#include "scenes/sun_intro.h"

#include "display/display.h"
#include "display/frame_ops.h"
#include "machine/services.h"
#include "pictures/pcx.h"
#include "scenes/scenes.h"

namespace treize {

namespace {

constexpr std::int32_t sprite_width = 40;
constexpr std::int32_t sprite_height = 50;
constexpr int frame_count = 2001;
constexpr std::array<double, 4> phase_steps = {0.04, 0.08, 0.12, 0.16};
// The row frequency is a 32-bit constant: 0.20000000298023224, not 0.2.
constexpr float row_factor = 0.2f;

void draw_sun(const Frame& sun, Frame& work, SpritePlace place, std::uint8_t key) {
    blit_keyed(sun, 0, 0, sprite_width, sprite_height, work, place.x, place.y, key);
}

}  // namespace

SpritePlace direct_sun_place(float phase) {
    const double p = phase;
    const double c = row_factor;
    return {trunc_to_int(140 + 84 * sin(0.25 * p)), trunc_to_int(80 + 60 * cos(c * p))};
}

// From the negated phase, not as 280 - x: truncation toward zero then puts the
// mirrored column one off that value wherever the sine is not whole.
SpritePlace mirrored_sun_place(float phase) {
    const double p = phase;
    const double c = row_factor;
    return {trunc_to_int(140 + 84 * sin(-0.25 * p)), trunc_to_int(80 + 60 * cos(-c * p))};
}

void compose_sun_frame(Frame& work, const Frame& background, const Frame& sun, std::uint8_t key,
                       const SunPhases& phases) {
    copy_frame(work, background);
    for (const float phase : phases) {
        draw_sun(sun, work, direct_sun_place(phase), key);
        draw_sun(sun, work, mirrored_sun_place(phase), key);
    }
}

void advance_sun_phases(SunPhases& phases) {
    for (std::size_t i = 0; i < phases.size(); ++i)
        phases[i] = static_cast<float>(static_cast<double>(phases[i]) + phase_steps[i]);
}

std::int32_t run_sun_intro() {
    const FramePtr work = take_frame();
    const FramePtr sun = take_frame();
    const FramePtr background = take_frame();
    set_palette(load_pcx(*background, "intro.pcx"));
    // The sun's own palette is never shown: its indices are drawn for the background's.
    load_pcx(*sun, "soleil.pcx");
    const std::uint8_t key = (*sun)[0];
    SunPhases phases = {0, 0, 0, 0};
    for (int n = 0; n < frame_count; ++n) {
        compose_sun_frame(*work, *background, *sun, key, phases);
        present_frame(*work);
        advance_sun_phases(phases);
    }
    present_frame(*sun);
    return 0;
}

}  // namespace treize
