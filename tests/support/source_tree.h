// The committed pictures in the source tree, which the programs' tests hand to
// the tools they run.
#pragma once

#include <filesystem>

namespace treize {

inline const std::filesystem::path source_pictures = std::filesystem::path(TREIZE_SOURCE_DIR) / "pictures";

}  // namespace treize
