// The one rule that turns a moment into a refresh: a moment means the refresh
// the monitor shows at it, the last one that began at or before it; a scene
// named alone means its first refresh, the one a recording of that scene starts
// at. Every entry point that takes a moment (the tools, the window, the page,
// the Node trace) lands through these functions.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.h"

namespace treize {

// The last refresh that began at or before `time_ns` (0 before the run's
// start), in closed form: no loop, and no product that can overflow.
std::int64_t refresh_shown_at(std::int64_t time_ns);

// The last refresh whose start 64-bit nanoseconds hold: a refresh number
// past it is past the end of any run.
inline constexpr std::int64_t last_nameable_refresh = 646'432'046'291;

// The refresh that `target` means when it lies at `time_ns` since the run
// began (its scene's start plus its offset).
std::int64_t moment_refresh(SeekTarget target, std::int64_t time_ns);

// The seek that lands on the refresh `target` means: a time of the run goes
// to the start of the refresh shown at it; a scene, whose start only the run
// knows, goes as it is and is put right by moment_seek_again on landing.
SeekTarget moment_seek(SeekTarget target);

// After a seek to `target` landed at `landing`: nothing when the refresh the
// landing samples next is the one the moment means; otherwise the seek to the
// start of that one (a scene and an offset that fall inside a refresh).
std::optional<SeekTarget> moment_seek_again(SeekTarget target, const SeekLanding& landing);

}  // namespace treize
