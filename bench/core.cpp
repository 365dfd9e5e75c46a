// The machine's whole-frame paths beside a plain memcpy of the same bytes, so
// the ratio shows how close each is to the memory limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "machine/dac.h"
#include "display/display.h"
#include "display/frame_ops.h"
#include "frame/demo.h"
#include "machine/machine.h"

namespace treize {
namespace {

Frame noise(unsigned seed) {
    Frame f;
    std::mt19937 gen(seed);
    for (auto& v : f) v = static_cast<std::uint8_t>(gen());
    return f;
}

void memcpy_bytes(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(size, 1), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// 64000: a Frame; 256000: a Frame as 32-bit pixels; 2000 and 31900: the two keyed copies.
BENCHMARK(memcpy_bytes)->Arg(2000)->Arg(31900)->Arg(64000)->Arg(256000);

void present_to_argb(benchmark::State& state) {
    const Frame screen = noise(1);
    Palette dac;
    for (int i = 0; i < palette_bytes; ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
    std::vector<std::uint32_t> out(screen_bytes);
    for (auto _ : state) {
        screen_to_argb(screen, dac, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * screen_bytes * 4);
}
BENCHMARK(present_to_argb);

void copy_frame_whole(benchmark::State& state) {
    const Frame from = noise(2);
    Frame to{};
    for (auto _ : state) {
        copy_frame(to, from);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * screen_bytes);
}
BENCHMARK(copy_frame_whole);

void present_frame_on_machine(benchmark::State& state) {
    Machine m;
    MachineSession session(m);
    const Frame from = noise(3);
    for (auto _ : state) {
        present_frame(from);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * screen_bytes);
}
BENCHMARK(present_frame_on_machine);

void blit_keyed_rect(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Frame from = noise(4);
    Frame to{};
    for (auto _ : state) {
        blit_keyed(from, 0, 0, w, h, to, 0, 0, 0);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w * h);
}
BENCHMARK(blit_keyed_rect)->Args({40, 50})->Args({319, 100});

void whole_headless_run(benchmark::State& state) {
    for (auto _ : state) {
        MachineOptions options;
        options.seed = 1;
        options.picture_folder = std::string(TREIZE_SOURCE_DIR) + "/pictures";
        Machine m(options);
        benchmark::DoNotOptimize(run_on_machine(m, run_demo));
    }
}
BENCHMARK(whole_headless_run)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace treize

BENCHMARK_MAIN();
