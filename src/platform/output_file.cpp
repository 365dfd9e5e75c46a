#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "pictures/file_descriptor.h"
#include "platform/interrupt.h"
#include "platform/printable.h"

namespace treize {

namespace {

// At most `bytes` of `text`, not cut inside a UTF-8 character.
std::string utf8_prefix(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "neither a file nor a character device nor a pipe";
}

bool all_names_match(const std::string& folder, bool (*wanted)(const std::string&, mode_t)) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool all = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !wanted(name, st.st_mode)) {
            all = false;
            break;
        }
    }
    ::closedir(dir);
    return all;
}

bool any_name_matches(const std::string& folder, bool (*wanted)(const std::string&, mode_t)) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && wanted(entry->d_name, st.st_mode)) {
            any = true;
            break;
        }
    }
    ::closedir(dir);
    return any;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a recording's folder of frames holds: 000123.png and frames.csv.
bool is_frame_file(const std::string& name, mode_t mode) {
    if (!S_ISREG(mode)) return false;
    if (name == "frames.csv") return true;
    return name.size() > 4 && name.ends_with(".png") && all_digits(std::string_view(name).substr(0, name.size() - 4));
}

// A snapshot of an earlier run: NN-<routine>.png.
bool is_snapshot_file(const std::string& name, mode_t mode) {
    return S_ISREG(mode) && name.size() > 7 && all_digits(std::string_view(name).substr(0, 2)) && name[2] == '-' &&
           name.ends_with(".png");
}

}  // namespace

std::string without_trailing_separators(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// What is written where it is, never replaced.
bool written_in_place(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

// Why something of `mode` cannot take an output's bytes, or nothing when it can
// (a file is replaced, a character device or a pipe written in place).
std::optional<std::string> unwritable(mode_t mode) {
    if (S_ISREG(mode) || written_in_place(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return std::string("is a folder");
    return "is " + kind_of(mode) + "; an output is a file, a character device or a pipe";
}

std::string parent_of(const std::filesystem::path& target) {
    const auto parent = target.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string symlink_refusal(const std::string& shown) {
    return shown + ": is a symbolic link; name the file it points to, or remove the link";
}

// The refusal of a link that leads to `pointed` (its mode, 0 when it leads nowhere).
std::string link_refusal(const std::string& shown, mode_t pointed) {
    if (pointed != 0 && !S_ISREG(pointed))
        return shown + ": is a symbolic link to " + kind_of(pointed) +
               "; an output is a file, a character device or a pipe";
    return symlink_refusal(shown);
}

std::string appeared_refusal(const std::string& shown) {
    return shown + ": appeared while this run was writing it, and is left as it is (--overwrite replaces it)";
}

std::string random_sibling_name(const std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr std::string_view mark = ".part-";
    unsigned char bytes[12];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        throw OutputError(printable(name) + ": no random numbers for a temporary name: " + std::strerror(errno));
    // However long the name, the temporary one must still be a name.
    std::string text = utf8_prefix(name, NAME_MAX - mark.size() - sizeof bytes);
    text += mark;
    for (const unsigned char b : bytes) text += letters[b % (sizeof letters - 1)];
    return text;
}

bool names_device_or_pipe(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && written_in_place(st.st_mode);
}

bool holds_only_frames(const std::filesystem::path& folder) { return all_names_match(folder, is_frame_file); }

bool holds_snapshots(const std::filesystem::path& folder) { return any_name_matches(folder, is_snapshot_file); }

void remove_frames_folder(const std::filesystem::path& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                is_frame_file(entry->d_name, st.st_mode))
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

std::string exists_refusal(const std::string& shown, OutputKind kind) {
    switch (kind) {
    case OutputKind::file:
        break;
    case OutputKind::new_folder:
        return shown + ": already exists and is not an empty folder; --overwrite (-y) replaces a folder of frames";
    case OutputKind::added_to_folder:
        return shown + ": holds snapshots already; --overwrite (-y) writes the new ones over them";
    }
    return shown + ": exists; --overwrite (-y) replaces it";
}

std::string describe_errno(const std::filesystem::path& path) {
    if (errno == EPIPE) return "the reader of " + shown_path(path) + " went away";
    return shown_path(path) + ": " + std::strerror(errno);
}

void sync_folder(const std::filesystem::path& folder, const std::filesystem::path& shown,
                 bool whole_file_system) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw OutputError(describe_errno(shown));
    const int result = whole_file_system ? ::syncfs(fd) : ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (result != 0) throw OutputError(describe_errno(shown));
}

OutputFile::OutputFile(std::filesystem::path target, Durability durability, Existing existing)
    : target_(std::move(target)), durability_(durability), existing_(existing), name_(target_.filename().string()) {
    const std::string shown = shown_path(target_);
    if (name_.empty() || name_ == "." || name_ == "..") throw OutputError(shown + ": is a folder");
    // Open first, then decide by what was opened: a name looked at and then
    // opened can be swapped in between.
    const FileDescriptor named(::open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (named.fd < 0) {
        if (errno != ENOENT) throw OutputError(describe_errno(target_));
        open_in_folder();
        return;
    }
    struct stat st {};
    if (::fstat(named.fd, &st) != 0) throw OutputError(describe_errno(target_));
    if (S_ISLNK(st.st_mode)) {
        // A link is followed once, and written through only to a device or a
        // pipe (/dev/stdout is one).
        const FileDescriptor pointed(::open(target_.c_str(), O_PATH | O_CLOEXEC));
        struct stat at {};
        if (pointed.fd < 0 || ::fstat(pointed.fd, &at) != 0) throw OutputError(symlink_refusal(shown));
        if (!written_in_place(at.st_mode)) throw OutputError(link_refusal(shown, at.st_mode));
        open_in_place(pointed.fd);
        return;
    }
    if (written_in_place(st.st_mode)) {
        open_in_place(named.fd);
        return;
    }
    if (const auto why = unwritable(st.st_mode)) throw OutputError(shown + ": " + *why);
    // A file: a new one takes its name at the end; the old one is never written.
    if (existing_ == Existing::keep) throw OutputError(exists_refusal(shown, OutputKind::file));
    open_in_folder();
}

void OutputFile::open_in_place(int opened) {
    // The very device or pipe that was judged, reopened for writing through its
    // descriptor. Without O_NONBLOCK, opening a pipe that no one reads waits for
    // a reader for ever, deaf to Ctrl+C.
    constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", opened);
    int fd = ::open(self, flags);
    if (fd < 0 && errno == ENOENT) {
        // Without /proc, by its name: then it must still be what was judged.
        fd = ::open(target_.c_str(), flags);
        struct stat judged {}, got {};
        if (fd >= 0 && (::fstat(opened, &judged) != 0 || ::fstat(fd, &got) != 0 || judged.st_dev != got.st_dev ||
                        judged.st_ino != got.st_ino)) {
            ::close(fd);
            throw OutputError(shown_path(target_) + ": changed while it was being opened");
        }
    }
    if (fd < 0) {
        if (errno == ENXIO)
            throw OutputError(shown_path(target_) + ": no process is reading this pipe or device");
        throw OutputError(describe_errno(target_));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || !(stream_ = ::fdopen(fd, "wb"))) {
        const std::string message = describe_errno(target_);
        ::close(fd);
        throw OutputError(message);
    }
}

void OutputFile::open_in_folder() {
    const std::string folder = parent_of(target_);
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0 && errno == ENOENT) throw OutputError(shown_path(target_) + ": no folder " + printable(folder));
    if (folder_ < 0 && errno == ENOTDIR)
        throw OutputError(shown_path(target_) + ": " + printable(folder) + " is not a folder");
    if (folder_ < 0) throw OutputError(describe_errno(target_));
    // Read access too: a muxer may read back what it wrote (an index moved to
    // the front of a video).
    int fd = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // Made and noted for a second signal in one step.
        const SecondSignalWaits whole;
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            temporary_ = random_sibling_name(name_);
            fd = ::openat(folder_, temporary_.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC,
                          0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0)
            temporary_.clear();
        else
            note_scratch_file(folder_, temporary_);
    }
    if (fd < 0 || !(stream_ = ::fdopen(fd, "w+b"))) {
        const std::string message = describe_errno(target_);
        if (fd >= 0) ::close(fd);
        drop_temporary();
        ::close(folder_);
        folder_ = -1;
        throw OutputError(message);
    }
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_) drop_temporary();
    if (folder_ >= 0) ::close(folder_);
}

void OutputFile::drop_temporary() {
    if (temporary_.empty()) return;
    const SecondSignalWaits whole;
    ::unlinkat(folder_, temporary_.c_str(), 0);
    forget_scratch_file(folder_);
    temporary_.clear();
}

int OutputFile::descriptor() const { return ::fileno(stream_); }

void OutputFile::write(const void* data, std::size_t size) {
    if (std::fwrite(data, 1, size, stream_) != size) throw OutputError(describe_errno(target_));
}

void OutputFile::commit() {
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) throw OutputError(describe_errno(target_));
    if (!in_place()) {
        if (durability_ == Durability::sync_each && ::fsync(descriptor()) != 0)
            throw OutputError(describe_errno(target_));
        link_into_place();
        if (durability_ == Durability::sync_each && ::fsync(folder_) != 0)
            throw OutputError(describe_errno(target_));
    }
    committed_ = true;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) throw OutputError(describe_errno(target_));
}

void OutputFile::link_into_place() {
    // Linked under a scratch name, noted, renamed: a second signal comes before
    // or after, never between.
    const SecondSignalWaits whole;
    const int fd = descriptor();
    const std::string shown = shown_path(target_);
    struct stat old {};
    const bool taken = ::fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (taken && existing_ == Existing::keep) throw OutputError(appeared_refusal(shown));
    // A file replaced keeps its permissions (a private 0600 file stays private).
    if (taken && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 0777) != 0)
        throw OutputError(describe_errno(target_));

    if (temporary_.empty()) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        const auto link_as = [&](const char* name) {
            if (::linkat(AT_FDCWD, self, folder_, name, AT_SYMLINK_FOLLOW) == 0) return true;
            // Without /proc, a privileged process can still link the descriptor itself.
            return errno == ENOENT && ::linkat(fd, "", folder_, name, AT_EMPTY_PATH) == 0;
        };
        // Linking never replaces: a file that took the name meanwhile stays.
        if (link_as(name_.c_str())) return;
        if (errno != EEXIST) throw OutputError(describe_errno(target_));
        if (existing_ == Existing::keep) throw OutputError(appeared_refusal(shown));
        // Something has the name: link under a fresh name, then rename over it,
        // which replaces a link or a file but never writes through either.
        for (int attempt = 0; temporary_.empty() && attempt < 100; ++attempt) {
            const std::string name = random_sibling_name(name_);
            if (link_as(name.c_str()))
                temporary_ = name;
            else if (errno != EEXIST)
                throw OutputError(describe_errno(target_));
        }
        if (temporary_.empty()) throw OutputError(shown + ": no free temporary name");
        note_scratch_file(folder_, temporary_);
    }
    const auto give_up = [&](const std::string& message) {
        drop_temporary();
        throw OutputError(message);
    };
    if (existing_ == Existing::keep) {
        if (::renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) give_up(appeared_refusal(shown));
            // A file system that cannot rename without replacing can still link.
            if (errno != EINVAL && errno != ENOSYS) give_up(describe_errno(target_));
            if (::linkat(folder_, temporary_.c_str(), folder_, name_.c_str(), 0) != 0)
                give_up(errno == EEXIST ? appeared_refusal(shown) : describe_errno(target_));
            ::unlinkat(folder_, temporary_.c_str(), 0);
        }
    } else if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        give_up(describe_errno(target_));
    }
    forget_scratch_file(folder_);
    temporary_.clear();
}

std::filesystem::path create_fresh_folder_beside(const std::filesystem::path& target) {
    const std::filesystem::path folder = parent_of(target);
    const std::string name = target.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path fresh = folder / random_sibling_name(name);
        if (::mkdir(fresh.c_str(), 0777) == 0) return fresh;
        if (errno != EEXIST) throw OutputError(describe_errno(target));
    }
    throw OutputError(shown_path(target) + ": no free temporary name");
}

void create_output_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw OutputError(shown_path(folder) + ": cannot create folder" +
                          (error ? ": " + error.message() : std::string{}));
}

}  // namespace treize
