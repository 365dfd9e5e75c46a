/*
 * Works through the possible pictures folders in order and returns the first usable one with
 * treize/ added, building the path without creating it. The environment comes in as a function, so
 * the same search runs on the real variables or on a caller's own. Relative settings are passed
 * over, so a configured folder never depends on where the program runs.
 */
#include "platform/window/screenshot_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace treize {

std::optional<std::filesystem::path> pictures_dir_in_user_dirs(const std::string& text, const std::string& home) {
    // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures" (xdg-user-dirs writes
    // them so, with either $HOME/ in front or an absolute path); the last wins.
    std::optional<std::filesystem::path> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        static constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        // A line skipped here leaves an earlier value standing.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        // With home /home/u, $HOME/Pictures loses its first five characters and becomes
        // /home/u/Pictures.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (value.empty() || value.front() != '/') continue;
        found = std::filesystem::path(value);
    }
    return found;
}

std::filesystem::path default_screenshot_folder(const Environment& environment) {
    const auto set = [&](const char* name) -> std::optional<std::string> {
        auto value = environment(name);
        // An empty variable counts as unset, which is what lets front() be called below without a
        // further check.
        if (value && value->empty()) value.reset();
        return value;
    };
    const auto home = set("HOME");
    if (const auto pictures = set("XDG_PICTURES_DIR"); pictures && pictures->front() == '/')
        return std::filesystem::path(*pictures) / "treize";
    if (!home) return ".";
    const auto config = set("XDG_CONFIG_HOME");
    const std::filesystem::path dirs =
        std::filesystem::path(config && config->front() == '/' ? *config : *home + "/.config") / "user-dirs.dirs";
    // If the file cannot be opened the text stays empty, the parser finds nothing and the Pictures
    // fallback applies.
    std::ifstream in(dirs);
    std::stringstream text;
    text << in.rdbuf();
    // xdg-user-dirs sets a folder to the home folder itself ("$HOME/") when it is unused.
    const auto same_folder = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        // Drops a trailing slash, so /home/u/ equals /home/u; the root keeps its own. The
        // comparison is by spelling only and does not resolve symbolic links.
        const auto normal = [](const std::filesystem::path& p) {
            std::filesystem::path n = p.lexically_normal();
            return n.has_filename() || n == n.root_path() ? n : n.parent_path();
        };
        return normal(a) == normal(b);
    };
    if (const auto pictures = pictures_dir_in_user_dirs(text.str(), *home); pictures && !same_folder(*pictures, *home))
        return *pictures / "treize";
    return std::filesystem::path(*home) / "Pictures" / "treize";
}

std::filesystem::path default_screenshot_folder() {
    return default_screenshot_folder([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace treize
