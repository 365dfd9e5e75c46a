// The cost of a seek to twelve moments across the demo, cold (from the run's
// start) and from the checkpoints at the scenes' starts, on one core.
#include <benchmark/benchmark.h>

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
