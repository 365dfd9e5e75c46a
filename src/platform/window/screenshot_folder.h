// Where the window's screenshots go when no folder is named: the user's
// pictures folder, in a treize/ folder of its own; never the folder the
// program happens to run in (a source tree, say).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace treize {

// Reads the environment (XDG_PICTURES_DIR, XDG_CONFIG_HOME, HOME).
using Environment = std::function<std::optional<std::string>(const char*)>;

// XDG_PICTURES_DIR from the environment, else from user-dirs.dirs (in
// XDG_CONFIG_HOME, else ~/.config), else ~/Pictures; then treize/ in it.
// The current folder only when there is no home folder at all.
std::filesystem::path default_screenshot_folder(const Environment& environment);
std::filesystem::path default_screenshot_folder();

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file, with
// $HOME replaced by `home`; nothing when the file does not set it.
std::optional<std::filesystem::path> pictures_dir_in_user_dirs(const std::string& text, const std::string& home);

}  // namespace treize
