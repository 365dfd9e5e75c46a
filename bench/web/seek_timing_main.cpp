// The seek benchmark's moments under Node, in the WebAssembly build: for each
// of the twelve, the median of a few seeks cold and from the checkpoints, in
// milliseconds, one line each.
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
    return 0;
}
