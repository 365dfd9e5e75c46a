// The seek benchmark's moments under Node, in the WebAssembly build: for each
// of the twelve, the median of a few seeks cold and from the checkpoints, in
// milliseconds, one line each; then the worst and median of a sweep of every
// moment 50 ms apart from the checkpoints, and what those hold.
//
//   node --no-experimental-fetch bench-seek.js PICTURES [REPEATS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "seek_moments.h"

namespace {

double median_ms(const char* pictures, std::int64_t time_ns, bool from_checkpoints, int repeats) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) ms.push_back(treize::seek_seconds(pictures, time_ns, from_checkpoints) * 1e3);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-seek.js PICTURES [REPEATS]\n");
        return 2;
    }
    const char* pictures = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("moment_s cold_ms from_checkpoints_ms\n");
    for (const std::int64_t t : treize::seek_moments(treize::run_length_ns(pictures))) {
        std::printf("%8.3f %7.2f %7.2f\n", static_cast<double>(t) / 1e9, median_ms(pictures, t, false, repeats),
                    median_ms(pictures, t, true, repeats));
        std::fflush(stdout);
    }
    treize::SeekSweep sweep = treize::sweep_seeks(pictures, 50'000'000);
    if (sweep.seconds.size() != sweep.moments.size()) {
        std::fprintf(stderr, "bench-seek.js: a seek of the sweep did not land\n");
        return 1;
    }
    const auto worst = std::max_element(sweep.seconds.begin(), sweep.seconds.end());
    const auto worst_at = sweep.moments[static_cast<std::size_t>(worst - sweep.seconds.begin())];
    std::vector<double> sorted = sweep.seconds;
    std::sort(sorted.begin(), sorted.end());
    std::printf("sweep of %zu seeks 50 ms apart from checkpoints: worst %.2f ms at %.3f s, median %.2f ms\n",
                sorted.size(), *worst * 1e3, static_cast<double>(worst_at) / 1e9, sorted[sorted.size() / 2] * 1e3);
    std::printf("checkpoints: %zu holding %.2f MB\n", sweep.checkpoints,
                static_cast<double>(sweep.checkpoint_bytes) / (1 << 20));
    return 0;
}
