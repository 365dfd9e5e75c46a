// The messages that refuse an output, in the same words whether the run finds
// the problem before it starts (the planned outputs) or while it writes (the
// output files, the folder of frames).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace treize {

// What an output names, as the messages that refuse it say: a file, a folder
// of frames built whole, a folder that snapshots are added to.
enum class OutputKind { file, new_folder, added_to_folder };

// The message that refuses to replace `shown` without --overwrite.
std::string exists_refusal(const std::string& shown, OutputKind kind);

// The message of an output whose name was taken while the run wrote it.
std::string appeared_refusal(const std::string& shown);

// Why something of `mode` cannot take an output's bytes ("is a folder"), or
// nothing when it can (a file is replaced, a character device or a pipe
// written in place).
std::optional<std::string> unwritable(mode_t mode);

// The refusal of a symbolic link as an output.
std::string symlink_refusal(const std::string& shown);

// The refusal of a link that leads to `pointed` (its mode, 0 when it leads nowhere).
std::string link_refusal(const std::string& shown, mode_t pointed);

}  // namespace treize
