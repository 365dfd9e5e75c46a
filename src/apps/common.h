// What the two programs share: finding the pictures, the machine options of a
// run, and the exit statuses. What the tool's commands share to read their
// command lines is in apps/command_line.h, so only those units see CLI11.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/run_options.h"
#include "machine/machine.h"

namespace treize {

// The exit status of a command line that names something wrong.
inline constexpr int usage_status = 2;

// The exit status of a run that a picture stopped (the reader's RunStop).
inline constexpr int picture_stop_status = 1;

// "X.Y.Z", with the clone's git description after it when built from one.
std::string_view tool_version();

// True when `folder` holds a texte.pcx under any case.
bool holds_pictures(const std::filesystem::path& folder);

// The folder a tool run reads its pictures from when --pictures is not given:
// the current folder if it holds the pictures, otherwise the free set of this
// build or of the installation.
std::filesystem::path default_picture_folder();

// The machine options for `options`. Says on stderr which picture folder the run
// reads when it was not given.
MachineOptions machine_options(const RunOptions& options);

}  // namespace treize
