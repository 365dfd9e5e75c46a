// Where a run finds its pictures: the folder it was given, the current one, or
// the free picture set of this build or of the installation.
#pragma once

#include <filesystem>

namespace treize {

// True when `folder` holds a texte.pcx under any case.
bool holds_pictures(const std::filesystem::path& folder);

// The free picture set of this build or of the installation whose ten pictures
// the demo can all show; never the current folder. Empty when there is none.
std::filesystem::path free_picture_folder();

// The folder a tool run reads its pictures from when --pictures is not given:
// the current folder if it holds the pictures, otherwise the free set of this
// build or of the installation.
std::filesystem::path default_picture_folder();

}  // namespace treize
