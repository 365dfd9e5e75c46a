// The PCX reader on a picture of the free set: from the file, from memory, and
// as a scene calls it (name lookup and clock charge included).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "pictures/pcx.h"

namespace {

const std::filesystem::path pictures = std::filesystem::path(TREIZE_SOURCE_DIR) / "pictures";
// The busiest picture of the set: the most encoded bytes per pixel.
constexpr const char* picture = "nous.pcx";

void read_from_file(benchmark::State& state) {
    auto frame = std::make_unique<treize::Frame>();
    treize::Palette palette{};
    for (auto _ : state) {
        if (treize::read_pcx(pictures / picture, *frame, palette) != treize::PcxStatus::ok)
            state.SkipWithError("cannot read the picture");
        benchmark::DoNotOptimize(frame->data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(pictures / picture)));
}
BENCHMARK(read_from_file);

void read_from_memory(benchmark::State& state) {
    std::ifstream in(pictures / picture, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    auto frame = std::make_unique<treize::Frame>();
    treize::Palette palette{};
    for (auto _ : state) {
        if (treize::read_pcx_bytes(file, *frame, palette) != treize::PcxStatus::ok)
            state.SkipWithError("cannot decode the picture");
        benchmark::DoNotOptimize(frame->data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(read_from_memory);

void load_pcx_in_a_run(benchmark::State& state) {
    treize::MachineOptions options;
    options.picture_folder = pictures;
    treize::Machine m(options);
    treize::MachineSession session(m);
    auto frame = std::make_unique<treize::Frame>();
    for (auto _ : state) {
        const treize::Palette palette = treize::load_pcx(*frame, picture);
        benchmark::DoNotOptimize(palette.data());
    }
}
BENCHMARK(load_pcx_in_a_run);

}  // namespace

BENCHMARK_MAIN();
