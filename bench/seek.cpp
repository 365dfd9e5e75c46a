// The cost of a seek to twelve moments across the demo, cold (from the run's
// start) and from the checkpoints a whole run keeps, and a sweep of every
// moment 50 ms apart from those checkpoints, on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "seek_moments.h"

namespace treize {
namespace {

const std::filesystem::path pictures = std::filesystem::path(TREIZE_SOURCE_DIR) / "pictures";

void seek(benchmark::State& state, std::int64_t time_ns, bool from_checkpoints) {
    for (auto _ : state) {
        const double seconds = seek_seconds(pictures, time_ns, from_checkpoints);
        if (seconds < 0) {
            state.SkipWithError("the seek did not land");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// Every moment 50 ms apart, each from the checkpoints: the worst, the median,
// where the worst lies and what the checkpoints hold.
void seek_sweep(benchmark::State& state) {
    for (auto _ : state) {
        SeekSweep sweep = sweep_seeks(pictures, 50'000'000);
        if (sweep.seconds.size() != sweep.moments.size()) {
            state.SkipWithError("a seek did not land");
            return;
        }
        const auto worst = std::max_element(sweep.seconds.begin(), sweep.seconds.end());
        state.counters["worst_ms"] = *worst * 1e3;
        state.counters["worst_at_s"] =
            static_cast<double>(sweep.moments[static_cast<std::size_t>(worst - sweep.seconds.begin())]) / 1e9;
        std::vector<double> sorted = sweep.seconds;
        std::sort(sorted.begin(), sorted.end());
        state.counters["median_ms"] = sorted[sorted.size() / 2] * 1e3;
        state.counters["seeks"] = static_cast<double>(sorted.size());
        state.counters["checkpoints"] = static_cast<double>(sweep.checkpoints);
        state.counters["checkpoint_MB"] = static_cast<double>(sweep.checkpoint_bytes) / (1 << 20);
    }
}

// Each iteration runs a fresh machine; only the seek itself is timed. The
// moments come from a run, so they are known only once main has begun.
void register_seeks() {
    const auto moments = seek_moments(run_length_ns(pictures));
    for (const bool from_checkpoints : {false, true}) {
        for (const std::int64_t t : moments) {
            const std::string name = std::string(from_checkpoints ? "seek_from_checkpoints/" : "seek_cold/") +
                                     std::to_string(t / 1'000'000) + "ms";
            benchmark::RegisterBenchmark(name.c_str(), seek, t, from_checkpoints)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(from_checkpoints ? 5 : 10);
        }
    }
    benchmark::RegisterBenchmark("seek_sweep_from_checkpoints", seek_sweep)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace
}  // namespace treize

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    treize::register_seeks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
