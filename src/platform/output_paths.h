// What an output's name leads to, as both the output files and the checking of
// planned outputs read it: the path without its trailing slashes, the folder it
// is made in, a name beside it that no one can guess, and whether what it
// names is written in place (a character device or a pipe).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace treize {

// A path without its trailing slashes ("/" stays).
std::string without_trailing_separators(std::string text);

// The folder a target is made in: its parent, "." for a bare name.
std::string parent_of(const std::filesystem::path& target);

// A name for something beside `name` that no one can guess: a prefix of `name`,
// ".part-" and 12 random letters, never longer than a file name may be.
std::string random_sibling_name(const std::string& name);

// Whether a file of `mode` is written where it is, never replaced: a character
// device or a pipe.
bool written_in_place(mode_t mode);

// What a path names once its links are followed: a character device or a pipe,
// written in place.
bool names_device_or_pipe(const std::filesystem::path& path);

}  // namespace treize
