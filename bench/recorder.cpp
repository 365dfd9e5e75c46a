// What a recording costs per refresh: a refresh that shows nothing new (the
// common case of every held picture), and a new picture in each output; and
// what each PNG compression setting costs and saves on the demo's own pictures.
// The whole demo against real time is measured by bench/record_speed.sh.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "demo/demo.h"
#include "machine/machine.h"
#include "pictures/pcx.h"
#include "platform/png_writer.h"
#include "platform/record/recorder.h"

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
        // The facts a recording names in its files, as record gives them.
        RecordSettings settings{.output = folder / name, .format = format};
        settings.facts = {.title = "treize",
                          .version = "bench",
                          .pace = "period",
                          .seed = "1",
                          .stretch = "the whole run",
                          .pictures = "free set",
                          .size = {},
                          .clock = {}};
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

struct Picture {
    Frame screen;
    Palette dac;
};

// Every 16th picture of a whole recorded run (about 400 of its 6400): the mix
// of scenes that a folder of frames holds.
class PictureSample : public PictureSink {
public:
    void add_picture(const Frame& screen, const Palette& dac, std::int64_t) override {
        if (seen_++ % 16 == 0) pictures.push_back({screen, dac});
    }
    void finish(std::int64_t) override {}
    std::vector<Picture> pictures;

private:
    std::int64_t seen_ = 0;
};

const std::vector<Picture>& demo_pictures() {
    static const std::vector<Picture> sample = [] {
        MachineOptions options;
        options.seed = 1;
        options.picture_folder = pictures;
        Machine m(options);
        auto sink = std::make_unique<PictureSample>();
        PictureSample& kept = *sink;
        Recorder recorder(std::move(sink), refresh_rate, "sample/");
        m.backends.push_back(&recorder);
        run_on_machine(m, run_demo);
        return std::move(kept.pictures);
    }();
    return sample;
}

// The whole sample a turn; "per_picture" is the time and "bytes" the mean size
// of one file. With `named`, each picture carries the text chunks of a frame of
// a recording, made for it as a folder of frames makes them.
void png_encode(benchmark::State& state, PngCompression compression, bool named = false) {
    const auto& sample = demo_pictures();
    const RunClock clock{"seed", 1};
    std::int64_t bytes = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < sample.size(); ++i) {
            const Picture& p = sample[i];
            const auto text =
                named ? frame_text(clock, static_cast<std::int64_t>(16 * i), "period", "0.1.0 (git 0000000)")
                      : std::vector<PngText>{};
            bytes += static_cast<std::int64_t>(encode_indexed_png(p.screen, p.dac, compression, text).size());
        }
    const auto files = static_cast<double>(state.iterations()) * static_cast<double>(sample.size());
    state.counters["per_picture"] = benchmark::Counter(files, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(bytes) / files;
}

void png_levels(benchmark::internal::Benchmark* b) {
    for (int level = 0; level <= 9; ++level) b->Arg(level);
}
void png_level(benchmark::State& state) {
    png_encode(state, {static_cast<int>(state.range(0)), Z_DEFAULT_STRATEGY, PNG_FILTER_NONE});
}
BENCHMARK(png_level)->Apply(png_levels)->Unit(benchmark::kMillisecond);
// The same pictures through libdeflate, as a recording's PNG folder writes them.
void png_libdeflate_level(benchmark::State& state) {
    png_encode(state, {static_cast<int>(state.range(0)), Z_DEFAULT_STRATEGY, PNG_FILTER_NONE, PngDeflater::libdeflate});
}
BENCHMARK(png_libdeflate_level)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
// A recording's frames as written, text chunks and all: against
// png_libdeflate_level/2, what the chunks cost.
void png_frame_with_text(benchmark::State& state) { png_encode(state, frame_sequence_compression, true); }
BENCHMARK(png_frame_with_text)->Unit(benchmark::kMillisecond);
void png_level_rle(benchmark::State& state) {
    png_encode(state, {static_cast<int>(state.range(0)), Z_RLE, PNG_FILTER_NONE});
}
BENCHMARK(png_level_rle)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
void png_level_1_filter(benchmark::State& state, int filters) {
    png_encode(state, {1, Z_DEFAULT_STRATEGY, filters});
}
BENCHMARK_CAPTURE(png_level_1_filter, sub, PNG_FILTER_SUB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(png_level_1_filter, up, PNG_FILTER_UP)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(png_level_1_filter, paeth, PNG_FILTER_PAETH)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(png_level_1_filter, all, PNG_ALL_FILTERS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
