// Small files a program keeps between its runs in the user's cache folder, to
// be spared work it has done before: found, read whole and replaced whole.
// Nothing here is ever an error: a cache that cannot be read or written is
// only a cache that is not there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace treize {

// $XDG_CACHE_HOME/treize, or ~/.cache/treize where that is unset or not an
// absolute path (as the XDG base directories say); nothing without a HOME.
std::optional<std::filesystem::path> user_cache_folder();

// The bytes of `path` when it is a regular file of at most `limit` bytes that
// can be read; nothing otherwise.
std::optional<std::string> read_cache_file(const std::filesystem::path& path, std::size_t limit);

// Puts `contents` under `path`, making its folder first: the file is written
// under no name and linked in once complete, so another run reading or
// writing it at the same time sees the old file or the new one, never a part.
// False when it could not be written, with nothing left behind.
bool keep_cache_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace treize
