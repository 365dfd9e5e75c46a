// The scene times of a run kept between runs, so that a short clip, the list
// of scenes or a seek bar does not cost a whole headless run each time: one
// small file in the user's cache folder holds the times of the last few runs,
// each under a key of all that the times depend on (the program itself, the
// pace, the seed or clock, and the pictures' contents).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/scene_timing.h"

namespace treize {

// The times of one run, and what they depend on.
struct TimedRun {
    std::string key;
    std::array<SceneSpan, scene_count> spans{};
};

// The most runs the file keeps, the latest first.
inline constexpr std::size_t kept_runs = 16;

// All that the times of a run with `options` depend on, as one line: this
// program's version and file, the pace, the seed or the clock, and a SHA-256
// of the pictures the demo reads, as found in their folder. Nothing when the
// times are not the same from run to run (the native pace follows the host's
// clock; a clock read as the machine is made differs every second) or the
// pictures cannot be read to the end.
std::optional<std::string> scene_time_key(const MachineOptions& options);

// The file's text for `runs` (at most kept_runs of them): a first line that
// names the file and its layout, one line a run, and a last line with the
// CRC-32 of all before it, without which nothing of it is believed.
std::string scene_times_text(const std::vector<TimedRun>& runs);

// The runs a file's text holds; none when any part of it is not as
// scene_times_text writes it (damaged, cut short, of another layout).
std::vector<TimedRun> read_scene_times(std::string_view text);

// Where this user's runs keep the file; nothing without a cache folder.
std::optional<std::filesystem::path> scene_time_file();

// time_scenes(options, last), from the run kept under the same key in `file`
// when there is one; otherwise from a headless run, which a whole run's times
// (`last` the last scene, and the run reaching its end) are then added to the
// file for. A file that cannot be read or written only means that run.
std::array<SceneSpan, scene_count> time_scenes_once(
    const MachineOptions& options, int last = scene_count,
    const std::optional<std::filesystem::path>& file = scene_time_file());

}  // namespace treize
