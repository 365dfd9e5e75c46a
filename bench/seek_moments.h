// The cost of a seek, as a back end that asks for one sees it: from the request
// to the landing, cold (a fresh run, no checkpoint but the start) or from the
// checkpoints a whole run has left. Plain C++, so the native benchmark and the
// WebAssembly one under Node time the same thing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "machine/machine.h"

namespace treize {

// A run's end in virtual time with seed 1 and the pictures in `pictures`.
std::int64_t run_length_ns(const std::filesystem::path& pictures);

// Twelve moments spread across a run of `length_ns`: the middle of each twelfth.
std::vector<std::int64_t> seek_moments(std::int64_t length_ns);

// Seconds of host time from asking for a seek to `time_ns` to its landing, on
// a fresh machine (seed 1, the period pace). `from_checkpoints`: the run has
// first gone through to its end unseen, keeping a checkpoint at every scene's
// start, and asks from there.
double seek_seconds(const std::filesystem::path& pictures, std::int64_t time_ns, bool from_checkpoints);

// A sweep of seeks on one machine after a first pass to the end: to every
// moment `step_ns` apart, from the last back to the first, so that each goes
// back to the checkpoints. The seconds of each, latest moment first, and
// what the run's checkpoints hold.
struct SeekSweep {
    std::vector<std::int64_t> moments;
    std::vector<double> seconds;
    std::size_t checkpoints = 0;
    std::size_t checkpoint_bytes = 0;
};
SeekSweep sweep_seeks(const std::filesystem::path& pictures, std::int64_t step_ns);

}  // namespace treize
