/*
 * Finds the per-user folder from the environment and reads or replaces files, reporting a failed
 * read or write as an empty result or false.
 */
#include "platform/user_cache.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <system_error>

#include "platform/output_file.h"

namespace treize {

std::optional<std::filesystem::path> user_cache_folder() {
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    // An empty value is not an absolute path either, so it falls through to HOME.
    if (cache_home && std::filesystem::path(cache_home).is_absolute())
        return std::filesystem::path(cache_home) / "treize";
    const char* home = std::getenv("HOME");
    if (!home || !std::filesystem::path(home).is_absolute()) return std::nullopt;
    return std::filesystem::path(home) / ".cache" / "treize";
}

std::optional<std::string> read_cache_file(const std::filesystem::path& path, std::size_t limit) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char block[4096];
    // The last block usually comes up short and fails the read, yet gcount() still counts it: 5000
    // bytes arrive as 4096, then 904.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
        // Checked per block, so a file that grows while being read still stops here.
        if (bytes.size() > limit) return std::nullopt;
    }
    // A read error ends the loop just as the end of the file does; without this, a truncated text
    // would pass as whole.
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool keep_cache_file(const std::filesystem::path& path, std::string_view contents) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return false;
    try {
        // A cache is not worth a flush to the disk: one lost in a crash is
        // made again by the next run.
        OutputFile file(path, Durability::caller_syncs, Existing::replace);
        // Given up before the first byte, since another run could see a half-written file.
        if (file.in_place()) return false;
        file.write(contents.data(), contents.size());
        file.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace treize
