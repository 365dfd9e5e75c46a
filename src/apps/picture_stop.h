// What the programs say after the demo's own message when a picture stops a
// run: which picture and why, and how to play the free set instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "apps/picture_check.h"
#include "platform/terminal.h"

namespace treize {

// The exit status of a run that a picture stopped (the reader's RunStop).
inline constexpr int picture_stop_status = 1;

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

// The demo's own message for a picture that would stop a run that reads
// `folder`, as the demo writes it, then the line that names the picture, what is
// wrong with it and `sequel` ("so nothing was recorded"); returns the exit status.
int refuse_picture(const std::filesystem::path& folder, const PictureProblem& problem, std::string_view sequel);

}  // namespace treize
