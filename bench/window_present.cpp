// What one picture on screen costs the host: the screen through the DAC into
// the texture, the whole-pixel magnification, the filtered draw and the
// present, for the window sizes people use, under an X server of our own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/crisp_canvas.h"

#include <SDL.h>

#include "support/window_xvfb.h"

namespace {

treize::VgaState busy_screen() {
    treize::VgaState vga;
    vga.mode = treize::DisplayMode::graphics;
    for (int k = 0; k < treize::screen_bytes; ++k) vga.screen[k] = static_cast<std::uint8_t>(k * 7 + k / 320);
    for (int i = 0; i < treize::palette_bytes; ++i) vga.dac[i] = static_cast<std::uint8_t>(i & 63);
    return vga;
}

void present(benchmark::State& state, const char* renderer) {
    static treize::testing::XvfbServer server;
    setenv("DISPLAY", server.display().c_str(), 1);
    if (*renderer) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
    treize::WindowOptions options;
    options.width = static_cast<int>(state.range(0));
    options.height = options.width * 3 / 4;
    treize::WindowBackend window(options);
    treize::VgaState vga = busy_screen();
    const bool whole = state.range(1) != 0;
    for (auto _ : state) {
        // A new picture each time: one more pixel, as the pixel-shape scenes
        // draw, or a new palette, as the picture scenes and the fountain do.
        ++vga.generation;
        if (whole)
            vga.dac[vga.generation % 3] ^= 1;
        else
            vga.screen[static_cast<std::size_t>(vga.generation % treize::screen_bytes)] ^= 1;
        window.show(vga);
    }
    state.counters["presents_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
}

// The CPU drawing path alone for a whole changed screen (a palette write), at
// the canvas sizes of three common windows, beside a memcpy of the same
// window bytes: 1920 x 1440 magnifies 6 x 7 and blends rows only, 1440 x 1080
// (a 1920 x 1080 window) blends both ways, 1280 x 960 blends rows only.
void canvas_whole_screen(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    treize::CrispCanvas canvas(width, height, width / treize::screen_width, height / treize::screen_height);
    treize::VgaState vga = busy_screen();
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (auto _ : state) {
        vga.dac[0] ^= 1;
        benchmark::DoNotOptimize(canvas.update(vga, out.data(), width));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(canvas_whole_screen)->ArgName("width")->Arg(1280)->Arg(1440)->Arg(1920);

void memcpy_window_bytes(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    const std::vector<std::uint32_t> from(static_cast<std::size_t>(width) * height, 1);
    std::vector<std::uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(memcpy_window_bytes)->ArgName("width")->Arg(1280)->Arg(1440)->Arg(1920);

}  // namespace

// As chosen for this host (without a GPU: drawn by the CPU), then each of
// SDL's renderers forced.
#define TREIZE_WINDOW_SIZES \
    ArgsProduct({{640, 1280, 1920}, {0, 1}})->ArgNames({"width", "whole"})->UseRealTime()->MeasureProcessCPUTime()
BENCHMARK_CAPTURE(present, chosen, "")->TREIZE_WINDOW_SIZES;
BENCHMARK_CAPTURE(present, opengl, "opengl")->TREIZE_WINDOW_SIZES;
BENCHMARK_CAPTURE(present, software, "software")->TREIZE_WINDOW_SIZES;

BENCHMARK_MAIN();
