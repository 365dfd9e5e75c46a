#include "scenes/fountain.h"

#include <algorithm>

#include "display/display.h"
#include "display/frame_ops.h"
#include "machine/extended_exact.h"
#include "machine/services.h"
#include "pictures/pcx.h"
#include "scenes/scenes.h"

namespace treize {

namespace {

constexpr int frames_per_burst = 35;
constexpr std::int32_t last_burst_start = 1000;

// The text overlay: rows 60..159 and columns 1..319 of the picture.
constexpr std::int32_t text_x = 1;
constexpr std::int32_t text_y = 60;
constexpr std::int32_t text_width = 319;
constexpr std::int32_t text_height = 100;

// The fade of one byte without a branch or a table, so that it runs on whole
// vectors. From 64 up the step is 4 (63 >> 4 rounds up to 4) and the ramp's
// black is the floor; below 64 the black is 0 and v - ceil(v / 16) is
// floor(15 v / 16).
std::uint8_t faded(std::uint8_t v) {
    const auto rounded_up = static_cast<std::uint8_t>(std::min<std::uint8_t>(v, 63) + 15);
    const auto stepped = static_cast<std::uint8_t>(v - (rounded_up >> 4));
    const std::uint8_t ramp_black = std::min<std::uint8_t>(v & 0xC0, 0x80);
    return std::max(stepped, ramp_black);
}

void write_ramps() {
    for (std::uint8_t i = 0; i < 64; ++i) set_palette_entry(i, i, 0, 0);
    for (std::uint8_t j = 0; j < 64; ++j) set_palette_entry(static_cast<std::uint8_t>(64 + j), 0, j, 0);
    for (std::uint8_t j = 0; j < 64; ++j) set_palette_entry(static_cast<std::uint8_t>(128 + j), 0, 0, j);
}

void plot_byte(std::int64_t offset, std::int32_t colour, Frame& frame) {
    if (offset < 0 || offset >= screen_bytes) return;
    frame[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(colour);
}

std::int64_t byte_of(std::int32_t x, std::int32_t y) {
    return (199 - static_cast<std::int64_t>(y)) * screen_width + x + 160;
}

void draw_particle_set(const ParticleSet& set, Frame& canvas) {
    for (const Particle& p : set) draw_particle(p, canvas);
}

}  // namespace

// The fade runs on every frame over the whole canvas. On x86-64 it is also built
// for AVX2, twice the bytes per instruction of the SSE2 baseline, and the loader
// picks the widest version that the processor runs.
// Clang takes no flatten beside target_clones; it inlines the remap there anyway.
#if defined(__x86_64__) && defined(__ELF__) && defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#elif defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default"), flatten))
#endif
void fade_trails(Frame& frame) {
    remap_frame(frame, [](std::uint8_t v) { return faded(v); });
}

void lay_text(const Frame& text, Frame& canvas, std::int32_t row, std::uint8_t key) {
    blit_keyed(text, text_x, text_y, text_width, text_height, canvas, 0, row, key);
}

void plot_dot(std::int32_t x, std::int32_t y, std::int32_t colour, Frame& frame) {
    plot_byte(byte_of(x, y), colour, frame);
}

void plot_cross(std::int32_t x, std::int32_t y, std::int32_t colour, Frame& frame) {
    const std::int64_t p = byte_of(x, y);
    plot_byte(p, colour, frame);
    plot_byte(p + 1, colour, frame);
    plot_byte(p - 1, colour, frame);
    plot_byte(p - screen_width, colour, frame);
    plot_byte(p + screen_width, colour, frame);
}

// The sum is formed in extended precision: a tiny positive x on a negative
// origin stays just above the whole number and truncates toward the centre.
void draw_particle(const Particle& particle, Frame& frame) {
    const std::int32_t x = trunc_to_int_of_sum(particle.x, particle.origin_x);
    const std::int32_t y = trunc_to_int_of_sum(particle.y, particle.origin_y);
    if (particle.kind == 1)
        plot_cross(x, y, particle.colour, frame);
    else
        plot_dot(x, y, particle.colour, frame);
}

FountainRun fountain_run;

void run_fountain() {
    srandom(static_cast<std::uint32_t>(time(nullptr)));
    FountainRun& run = fountain_run;
    const auto text = std::make_shared<Frame>();

    set_palette(load_pcx(*text, "text1.pcx"));
    write_ramps();
    clear_frame(run.canvas);
    run.text = text;

    // The roaming set's first launches are from (0, 0) in every run, not from
    // where an earlier run in the same process left the emitter.
    roaming_origin = {0, 0};
    init_particle_set(run.fixed_set, Emitter::fixed);
    init_particle_set(run.roaming_set, Emitter::roaming);
    run.key = (*text)[0];
    run.frame_counter = 0;
    go_on_fountain();
}

// Each burst's start is a re-entry point. The counter is tested only between
// bursts, so a burst that starts at 980 still runs whole: 29 bursts, 1015
// frames.
void go_on_fountain() {
    FountainRun& run = fountain_run;
    Frame& canvas = run.canvas;
    const Frame& text = *run.text;
    do {
        reentry_point();
        roaming_origin.x = random() % 300 - 150;
        roaming_origin.y = random() % 180;
        lay_text(text, canvas, 50, run.key);
        present_frame(canvas);
        lay_text(text, canvas, 55, run.key);
        present_frame(canvas);
        for (int frame = 0; frame < frames_per_burst; ++frame) {
            draw_particle_set(run.fixed_set, canvas);
            draw_particle_set(run.roaming_set, canvas);
            fade_trails(canvas);
            present_frame(canvas);
            lay_text(text, canvas, 45, run.key);
            present_frame(canvas);
            update_particle_set(run.fixed_set, Emitter::fixed);
            update_particle_set(run.roaming_set, Emitter::roaming);
            ++run.frame_counter;
        }
    } while (run.frame_counter <= last_burst_start);

    present_frame(text);
    run.text.reset();
}

}  // namespace treize
