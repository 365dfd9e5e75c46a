// The machine's whole-frame paths beside a plain memcpy of the same bytes, so
// the ratio shows how close each is to the memory limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "machine/dac.h"
#include "display/display.h"
#include "display/frame_ops.h"
#include "demo/demo.h"
#include "machine/machine.h"
#include "platform/crc.h"

namespace treize {
namespace {

// The generator is mt19937 with a given seed, so a benchmark gets the same bytes on every run; the
// cast keeps the low eight bits of each 32-bit draw.
Frame noise(unsigned seed) {
    Frame f;
    std::mt19937 gen(seed);
    for (auto& v : f) v = static_cast<std::uint8_t>(gen());
    return f;
}

void memcpy_bytes(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    // Both buffers are filled here, before the loop, so the first touch of their pages isn't
    // timed.
    std::vector<std::uint8_t> from(size, 1), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        // Every pass copies the same bytes, so the compiler could drop the repeats; passing the
        // pointer out and clobbering memory makes each copy count as observed.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// 64000: a Frame (what present_frame writes); 256000: a Frame as 32-bit pixels
// (what the present to 32-bit pixels writes).
BENCHMARK(memcpy_bytes)->Arg(64000)->Arg(256000);

// The reference of a keyed copy: one memcpy per row of the rectangle, between
// two Frames, as an unkeyed copy of it would be.
void memcpy_rows(benchmark::State& state) {
    // Nothing checks the rectangle: w must not exceed screen_width, nor h the screen's height, or
    // the row copies run past the row or the Frame.
    const auto w = static_cast<std::size_t>(state.range(0)), h = static_cast<std::size_t>(state.range(1));
    const Frame from = noise(5);
    Frame to{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < h; ++i)
            std::memcpy(to.data() + i * screen_width, from.data() + i * screen_width, w);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w * h));
}
// The same rectangles as blit_keyed_rect, so the two can be read pair by pair: 2000 and 31900
// bytes a pass.
BENCHMARK(memcpy_rows)->Args({40, 50})->Args({319, 100});

void present_to_argb(benchmark::State& state) {
    const Frame screen = noise(1);
    Palette dac;
    // Keeps each component within 0 to 63, the six-bit range of a VGA DAC: byte 63 gets 63 and
    // byte 64 starts again at 0.
    for (int i = 0; i < palette_bytes; ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
    std::vector<std::uint32_t> out(screen_bytes);
    for (auto _ : state) {
        screen_to_argb(screen, dac, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts the bytes written, four per pixel, so the rate compares with memcpy_bytes/256000 and
    // not with the 64000-byte copy.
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
    // present_frame is handed no machine, so the session is opened on m before the loop and stays
    // open throughout it.
    MachineSession session(m);
    const Frame from = noise(3);
    for (auto _ : state) {
        present_frame(from);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * screen_bytes);
}
BENCHMARK(present_frame_on_machine);

// What the trace adds to each present when one is written.
void trace_crc32_of_frame(benchmark::State& state) {
    const Frame from = noise(6);
    std::uint32_t crc = 0;
    for (auto _ : state) {
        // Each CRC starts from the last one, so every pass depends on the one before and can't be
        // computed once and reused.
        crc = crc32_of(crc, from.data(), from.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * screen_bytes);
}
BENCHMARK(trace_crc32_of_frame);

void blit_keyed_rect(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Frame from = noise(4);
    Frame to{};
    for (auto _ : state) {
        blit_keyed(from, 0, 0, w, h, to, 0, 0, 0);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    // Counts the whole rectangle, including pixels the key leaves out, so the rate is on the same
    // footing as memcpy_rows.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w * h);
}
BENCHMARK(blit_keyed_rect)->Args({40, 50})->Args({319, 100});

void whole_headless_run(benchmark::State& state) {
    for (auto _ : state) {
        MachineOptions options;
        options.seed = 1;
        options.picture_folder = std::string(TREIZE_SOURCE_DIR) + "/pictures";
        // A new machine with the same seed each time repeats the same run; building it is part of
        // the time measured.
        Machine m(options);
        benchmark::DoNotOptimize(run_on_machine(m, run_demo));
    }
}
// Fixes the count at three whole runs, where the library would otherwise choose it from the time
// taken.
BENCHMARK(whole_headless_run)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace treize

BENCHMARK_MAIN();
