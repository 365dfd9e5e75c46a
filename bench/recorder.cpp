// What a recording costs per refresh: a refresh that shows nothing new (the
// common case of every held picture), and a new picture in each output.
// The whole demo against real time is measured by bench/record_speed.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "machine/machine.h"
#include "pictures/pcx.h"
#include "platform/recorder.h"

namespace {

namespace fs = std::filesystem;
using namespace treize;

const fs::path pictures = fs::path(TREIZE_SOURCE_DIR) / "pictures";

class NullSink : public PictureSink {
public:
    void add_picture(const Frame&, const Palette&, std::int64_t) override {}
    void finish(std::int64_t) override {}
};

// A slide of the free set, as the slide show holds it.
VgaState slide(const char* name = "nous.pcx") {
    VgaState vga;
    vga.mode = DisplayMode::graphics;
    if (read_pcx(pictures / name, vga.screen, vga.dac) != PcxStatus::ok)
        for (int k = 0; k < screen_bytes; ++k) vga.screen[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k * 7);
    return vga;
}

// The monitor says nothing changed: a held picture.
void held_refresh(benchmark::State& state) {
    Recorder recorder(std::make_unique<NullSink>(), refresh_rate, "bench.mkv");
    const VgaState vga = slide();
    std::int64_t k = 0;
    recorder.on_refresh({vga, k++, 0, true});
    for (auto _ : state) recorder.on_refresh({vga, k++, 0, false});
}
BENCHMARK(held_refresh);

// The monitor saw a write, but the picture shows the same (a palette entry that
// no pixel uses, as in a transition's fade over a cleared screen).
void rewritten_but_same(benchmark::State& state) {
    Recorder recorder(std::make_unique<NullSink>(), refresh_rate, "bench.mkv");
    VgaState vga = slide();
    std::int64_t k = 0;
    recorder.on_refresh({vga, k++, 0, true});
    std::array<bool, 256> used{};
    for (auto index : vga.screen) used[index] = true;
    int unused = 0;
    while (unused < 255 && used[static_cast<std::size_t>(unused)]) ++unused;
    for (auto _ : state) {
        vga.dac[static_cast<std::size_t>(3 * unused)] ^= 1;
        recorder.on_refresh({vga, k++, 0, true});
    }
}
BENCHMARK(rewritten_but_same);

// A new picture every refresh: two slides by turns, a row shifted each time.
void new_pictures(benchmark::State& state, RecordFormat format, const char* name) {
    const fs::path folder = fs::temp_directory_path() / "treize-bench-recorder";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        const RecordSettings settings{folder / name, format, 0, 1};
        auto sink = open_picture_sink(settings);
        VgaState slides[2] = {slide("nous.pcx"), slide("great.pcx")};
        std::int64_t tick = 0;
        for (auto _ : state) {
            VgaState& vga = slides[tick % 2];
            const auto row = static_cast<std::size_t>(tick / 2 % screen_height) * screen_width;
            std::rotate(vga.screen.begin() + static_cast<std::ptrdiff_t>(row),
                        vga.screen.begin() + static_cast<std::ptrdiff_t>(row) + 1,
                        vga.screen.begin() + static_cast<std::ptrdiff_t>(row + screen_width));
            sink->add_picture(vga.screen, vga.dac, tick++);
        }
        // Encoders that hold pictures back finish them here, in the timing.
        sink->finish(tick);
    }
    fs::remove_all(folder);
}
BENCHMARK_CAPTURE(new_pictures, mkv, RecordFormat::mkv, "bench.mkv")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK_CAPTURE(new_pictures, mp4, RecordFormat::mp4, "bench.mp4")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK_CAPTURE(new_pictures, gif, RecordFormat::gif, "bench.gif")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK_CAPTURE(new_pictures, png_folder, RecordFormat::png_folder, "frames/")->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
