// What a folder that an output replaces or adds to holds already.
#include "platform/folder_contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace treize {

namespace {

// Hands each entry of the folder open as `folder_fd` but "." and ".." to
// `visit(folder_fd, name, mode)` until it returns false: the mode of the entry
// itself, never of what a link points to, and 0 when it cannot be read. False
// when the folder cannot be read.
template <class Visit>
bool walk_folder(int folder_fd, Visit visit) {
    const int own = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return false;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        const mode_t mode = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
        if (!visit(::dirfd(dir), entry->d_name, mode)) break;
    }
    ::closedir(dir);
    return true;
}

// The same, of a folder by its name; a link at the name is followed, which is
// only for looking.
template <class Visit>
bool walk_folder(const std::filesystem::path& folder, Visit visit) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool walked = walk_folder(fd, visit);
    ::close(fd);
    return walked;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a recording's folder of frames holds: 000123.png and frames.csv.
bool is_frame_file(std::string_view name, mode_t mode) {
    if (!S_ISREG(mode)) return false;
    if (name == "frames.csv") return true;
    return name.size() > 4 && name.ends_with(".png") && all_digits(name.substr(0, name.size() - 4));
}

// A snapshot of an earlier run: NN-<routine>.png.
bool is_snapshot_file(std::string_view name, mode_t mode) {
    return S_ISREG(mode) && name.size() > 7 && all_digits(name.substr(0, 2)) && name[2] == '-' &&
           name.ends_with(".png");
}

template <class Folder>
bool holds_only_frames_of(const Folder& folder) {
    bool all = true;
    const bool opened = walk_folder(folder, [&](int, const char* name, mode_t mode) {
        all = is_frame_file(name, mode);
        return all;
    });
    return opened && all;
}

}  // namespace

bool holds_only_frames(const std::filesystem::path& folder) { return holds_only_frames_of(folder); }

bool holds_only_frames(int folder_fd) { return holds_only_frames_of(folder_fd); }

bool holds_snapshots(const std::filesystem::path& folder) {
    bool any = false;
    walk_folder(folder, [&](int, const char* name, mode_t mode) {
        any = is_snapshot_file(name, mode);
        return !any;
    });
    return any;
}

void remove_frames_folder(int folder_fd, const std::filesystem::path& path) {
    walk_folder(folder_fd, [](int fd, const char* name, mode_t mode) {
        if (is_frame_file(name, mode)) ::unlinkat(fd, name, 0);
        return true;
    });
    struct stat held {}, named {};
    if (::fstat(folder_fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        ::rmdir(path.c_str());
}

}  // namespace treize
