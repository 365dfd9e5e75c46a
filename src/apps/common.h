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
#include "apps/scene_timing.h"
#include "machine/machine.h"
#include "platform/terminal.h"

namespace treize {

// The exit status of a command line that names something wrong.
inline constexpr int usage_status = 2;

// The exit status of a run that a picture stopped (the reader's RunStop).
inline constexpr int picture_stop_status = 1;

// "X.Y.Z", with the clone's git description after it when built from one.
std::string_view tool_version();

// True when `folder` holds a texte.pcx under any case.
bool holds_pictures(const std::filesystem::path& folder);

// The free picture set of this build or of the installation whose ten pictures
// the demo can all show; never the current folder. Empty when there is none.
std::filesystem::path free_picture_folder();

// The folder a tool run reads its pictures from when --pictures is not given:
// the current folder if it holds the pictures, otherwise the free set of this
// build or of the installation.
std::filesystem::path default_picture_folder();

// The machine options for `options`. Says on stderr which picture folder the run
// reads when it was not given.
MachineOptions machine_options(const RunOptions& options);

// The English line, without its line end, that follows the demo's own message
// when a picture stops (or would stop) a run that reads `folder`: the picture
// and why, `sequel` (what became of the run, may be empty), and the command
// that plays the free set. `problem` is what a look at the folder now finds
// (nothing when the picture has become readable again).
std::string picture_stop_line(std::string_view program, const std::filesystem::path& folder,
                              const std::optional<PictureProblem>& problem, std::string_view sequel);

// After the demo's own message: on a terminal, ends the line it left open;
// then writes picture_stop_line on stderr.
void explain_picture_stop(std::string_view program, Terminal& terminal, const std::filesystem::path& folder,
                          const std::optional<PictureProblem>& problem, std::string_view sequel);

// Sends std::cout to the standard output through a buffer that keeps why a
// write failed, for status_after_stdout to say.
void take_stdout();

// Flushes stdout: if anything written to it was lost, says so in one line and
// gives 1; otherwise `status`.
int status_after_stdout(std::string_view program, int status);

// The pace that `options` names (their --pace, checked when parsed).
Pace run_pace(const RunOptions& options);

}  // namespace treize
