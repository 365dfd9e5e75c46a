// The seven pixel-shape scenes, headless on the period machine: what one run of
// them costs this host, and how fast the unpaced wandering diamond walks.
#include <benchmark/benchmark.h>

#include "display/display.h"
#include "demo/demo.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "scenes/scenes.h"

namespace treize {
namespace {

constexpr void (*pixel_sequence[])() = {
    run_drifting_diamond, run_diamond_stamps,          run_wandering_diamond, run_heart_stamps,
    run_heart_and_arrow_stamps, run_paced_wandering_diamond, run_five_diamonds,
};

MachineOptions bench_options() {
    MachineOptions options;
    // A fixed seed gives each machine the same start, so the passes of BM_PixelSequence repeat the
    // same work.
    options.seed = 1766400000;
    return options;
}

void BM_PixelSequence(benchmark::State& state) {
    for (auto _ : state) {
        Machine m(bench_options());
        MachineSession session(m);
        set_graphics_mode();
        for (void (*scene)() : pixel_sequence) {
            // Called before every scene, after the graphics mode is set once for the whole
            // sequence.
            begin_scene();
            scene();
        }
        benchmark::DoNotOptimize(m.vga.screen.data());
    }
}
BENCHMARK(BM_PixelSequence)->Unit(benchmark::kMillisecond);

void BM_WanderingDiamond(benchmark::State& state) {
    Machine m(bench_options());
    MachineSession session(m);
    set_graphics_mode();
    // Seeded once, outside the loop: each later pass draws on from where the last one left the
    // generator, so the passes walk different paths.
    srand(1766400000);
    for (auto _ : state) {
        run_wandering_diamond();
        benchmark::DoNotOptimize(m.vga.screen.data());
    }
    // Must equal the frames run_wandering_diamond walks in one call; nothing here checks it, and a
    // mismatch would skew the rate. Four passes in half a second would give 2000000 / 0.5, or 4
    // million frames a second.
    constexpr std::int64_t frames = 500000;
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WanderingDiamond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace treize

BENCHMARK_MAIN();
