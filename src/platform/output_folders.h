// The folders that outputs are written into: made fresh beside a target, made
// with their parents, and flushed to the disk.
#pragma once

#include <filesystem>

namespace treize {

// Makes a new, empty folder beside `target`, under a name no one can guess or
// have planted (mkdir neither reuses a name nor follows a link), and returns it.
std::filesystem::path create_fresh_folder_beside(const std::filesystem::path& target);

// Creates `folder` and its parents; throws OutputError naming it on failure.
void create_output_folder(const std::filesystem::path& folder);

// Flushes a folder's entries (and with `whole_file_system`, every file on its
// file system) to the disk; throws OutputError naming `shown` on failure.
void sync_folder(const std::filesystem::path& folder, const std::filesystem::path& shown,
                 bool whole_file_system = false);

}  // namespace treize
