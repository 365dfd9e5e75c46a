// Whether the pictures of a folder would do for a run, before it starts: the
// first one that would stop the demo, and every one a run may read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "pictures/pcx.h"
#include "platform/output_plan.h"

namespace treize {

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

}  // namespace treize
