// What a folder that an output replaces or adds to holds already: a recording's
// frames, which --overwrite may throw away, or snapshots of an earlier run.
#pragma once

#include <filesystem>

namespace treize {

// True when `folder` holds nothing but a recording's frames (000123.png and
// frames.csv, plain files): what --overwrite may throw away.
bool holds_only_frames(const std::filesystem::path& folder);
// The same, of the folder open as `folder_fd`.
bool holds_only_frames(int folder_fd);

// Removes the frames of the folder open as `folder_fd` (through that
// descriptor, so a link put at its name meanwhile leads nowhere), then the
// folder itself at `path` if it is still that folder and nothing else appeared
// in it.
void remove_frames_folder(int folder_fd, const std::filesystem::path& path);

// True when `folder` holds a snapshot of an earlier run (NN-<routine>.png).
bool holds_snapshots(const std::filesystem::path& folder);

}  // namespace treize
