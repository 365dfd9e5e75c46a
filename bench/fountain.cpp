// One frame of the fountain, its particles' step in the software arithmetic
// beside the processor's, and its fade beside a plain copy of a Frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/display.h"
#include "display/frame_ops.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "scenes/fountain.h"
#include "scenes/particles.h"

namespace treize {
namespace {

// A fountain well under way: both sets launched and a burst's worth of frames
// drawn, so that trails, relaunches and text copies are all in the canvas.
struct Fountain {
    Machine machine;
    MachineSession session{machine};
    FramePtr canvas = take_frame();
    FramePtr text = take_frame();
    ParticleSet fixed_set{};
    ParticleSet roaming_set{};

    Fountain() {
        srandom(1);
        clear_frame(*canvas);
        for (int i = 0; i < screen_bytes; ++i)
            (*text)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 7 == 0 ? 192 + i % 64 : 0);
        roaming_origin = {0, 0};
        init_particle_set(fixed_set, Emitter::fixed);
        init_particle_set(roaming_set, Emitter::roaming);
        roaming_origin = {-40, 60};
        for (int i = 0; i < 35; ++i) frame();
    }

    void frame() {
        for (const Particle& p : fixed_set) draw_particle(p, *canvas);
        for (const Particle& p : roaming_set) draw_particle(p, *canvas);
        fade_trails(*canvas);
        present_frame(*canvas);
        lay_text(*text, *canvas, 45, 0);
        present_frame(*canvas);
        update_particle_set(fixed_set, Emitter::fixed);
        update_particle_set(roaming_set, Emitter::roaming);
    }
};

void fountain_frame(benchmark::State& state) {
    Fountain fountain;
    for (auto _ : state) {
        fountain.frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(fountain_frame);

// One step of both sets in each arithmetic, from the same particles and
// generator every time.
void update_both_sets(benchmark::State& state, ParticleArithmetic arithmetic) {
    Fountain fountain;
    const RandomState generator = fountain.machine.random_state;
    for (auto _ : state) {
        state.PauseTiming();
        ParticleSet fixed = fountain.fixed_set;
        ParticleSet roaming = fountain.roaming_set;
        fountain.machine.random_state = generator;
        state.ResumeTiming();
        update_particle_set(fixed, Emitter::fixed, arithmetic);
        update_particle_set(roaming, Emitter::roaming, arithmetic);
        benchmark::DoNotOptimize(fixed.data());
        benchmark::DoNotOptimize(roaming.data());
    }
}
BENCHMARK_CAPTURE(update_both_sets, software, ParticleArithmetic::software);
BENCHMARK_CAPTURE(update_both_sets, hardware, ParticleArithmetic::hardware);

void fade_trails_frame(benchmark::State& state) {
    Fountain fountain;
    for (auto _ : state) {
        fade_trails(*fountain.canvas);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * screen_bytes);
}
BENCHMARK(fade_trails_frame);

// The same rewrite through a 256-entry table, one lookup per byte.
void remap_frame_by_table(benchmark::State& state) {
    Fountain fountain;
    std::array<std::uint8_t, 256> table;
    for (int v = 0; v < 256; ++v) {
        Frame one{};
        one[0] = static_cast<std::uint8_t>(v);
        fade_trails(one);
        table[static_cast<std::size_t>(v)] = one[0];
    }
    for (auto _ : state) {
        remap_frame(*fountain.canvas, table);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * screen_bytes);
}
BENCHMARK(remap_frame_by_table);

void memcpy_frame(benchmark::State& state) {
    Frame source{};
    Frame destination{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(destination.data());
        std::memcpy(destination.data(), source.data(), screen_bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * screen_bytes);
}
BENCHMARK(memcpy_frame);

}  // namespace
}  // namespace treize

BENCHMARK_MAIN();
