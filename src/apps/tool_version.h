// The version the two programs report, kept behind a function so that a new
// git description rebuilds one unit only.
#pragma once

#include <string_view>

namespace treize {

// "X.Y.Z", with the clone's git description after it when built from one.
std::string_view tool_version();

}  // namespace treize
