// The scenes as a run at a given pace and with given pictures plays them: when
// each starts and ends, from a quick headless run, and where a moment lies
// among them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "demo/demo.h"
#include "machine/machine.h"

namespace treize {

// A scene's place in the run, in virtual time: from the first refresh of its
// opening transition (where it has one) to its return.
struct SceneSpan {
    std::int64_t begin_ns = 0;
    std::int64_t end_ns = 0;
    bool operator==(const SceneSpan&) const = default;
};

// The spans of scenes 1..`last`, from a headless run with `options` that stops
// after scene `last`. The pictures must be readable (see first_stopping_picture).
std::array<SceneSpan, scene_count> time_scenes(const MachineOptions& options, int last = scene_count);

// The refreshes a scene shows: from its first (the first that begins at or
// after its start, where a moment naming the scene alone lands) to the first
// that begins at or after its return, where the next scene's first is, or
// the run's end.
struct SceneRefreshes {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
SceneRefreshes scene_refreshes(const SceneSpan& span);

// The virtual length of scenes `from`..`to` as a SceneRange records them:
// their refreshes, from the run's start when `from` is the first scene.
std::int64_t range_length_ns(const std::array<SceneSpan, scene_count>& spans, int from, int to);

// When `target` lies in a run whose scenes lie at `spans`, in virtual time
// since the run began; nothing when it lies at or past the run's end.
std::optional<std::int64_t> moment_in_run(const SeekTarget& target, const std::array<SceneSpan, scene_count>& spans);

// "is past the end of the run (7:31.2 long)", of a run that ends at `run_end_ns`.
std::string past_the_end(std::int64_t run_end_ns);

}  // namespace treize
