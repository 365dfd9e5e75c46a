// The scenes as a run at a given pace and with given pictures plays them: when
// each starts and ends, from a quick headless run; and the pictures that would
// stop a run before it renders anything.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo.h"
#include "machine/machine.h"
#include "pictures/pcx.h"
#include "platform/output_plan.h"

namespace treize {

// A scene's place in the run, in virtual time: from the first refresh of its
// opening transition (where it has one) to its return.
struct SceneSpan {
    std::int64_t begin_ns = 0;
    std::int64_t end_ns = 0;
};

// The spans of scenes 1..`last`, from a headless run with `options` that stops
// after scene `last`. The pictures must be readable (see first_stopping_picture).
std::array<SceneSpan, scene_count> time_scenes(const MachineOptions& options, int last = scene_count);

// The virtual length of scenes `from`..`to` as a SceneRange shows them.
std::int64_t range_length_ns(const std::array<SceneSpan, scene_count>& spans, int from, int to);

// A picture that the demo would stop on.
struct PictureProblem {
    int scene = 0;              // the first scene that reads it
    std::string file;           // as the demo names it (texte.pcx)
    std::filesystem::path path; // where it was looked for or found
    PcxStatus status = PcxStatus::cannot_open;
    std::string reason;         // "missing", "12 bytes, too short for a header and a palette", ...
};

// The first picture, in the order scenes 1..`last` read them, that would stop
// the demo; nothing when all of them would do.
std::optional<PictureProblem> first_stopping_picture(const std::filesystem::path& folder, int last = scene_count);

// Every picture of the folder that a run may read, which no output may replace.
std::vector<PlannedInput> pictures_read(const std::filesystem::path& folder);

// The demo's own message for a picture that would stop a run that reads
// `folder`, as the demo writes it, then the line that names the picture, what is
// wrong with it and `sequel` ("so nothing was recorded"); returns the exit status.
int refuse_picture(const std::filesystem::path& folder, const PictureProblem& problem, std::string_view sequel);

// When `target` lies in a run whose scenes lie at `spans`, in virtual time
// since the run began; nothing when it lies at or past the run's end.
std::optional<std::int64_t> moment_in_run(const SeekTarget& target, const std::array<SceneSpan, scene_count>& spans);

// "is past the end of the run (7:31.2 long)", of a run that ends at `run_end_ns`.
std::string past_the_end(std::int64_t run_end_ns);

}  // namespace treize
