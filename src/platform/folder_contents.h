// What a folder that an output replaces or adds to holds already: a recording's
// frames, which --overwrite may throw away, or snapshots of an earlier run.
#pragma once

#include <filesystem>

namespace treize {

// True when `folder` holds nothing but a recording's frames (000123.png and
// frames.csv, plain files): what --overwrite may throw away.
bool holds_only_frames(const std::filesystem::path& folder);

// Removes a folder of frames replaced by a new one: the frames, then the folder
// if nothing else appeared in it.
void remove_frames_folder(const std::filesystem::path& folder);

// True when `folder` holds a snapshot of an earlier run (NN-<routine>.png).
bool holds_snapshots(const std::filesystem::path& folder);

}  // namespace treize
