#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace treize {

namespace {

// A name no one can guess: the target's name, ".part-" and 12 random letters.
std::string random_sibling_name(const std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        throw OutputError(name + ": no random numbers for a temporary name: " + std::strerror(errno));
    std::string text = name + ".part-";
    for (const unsigned char b : bytes) text += letters[b % (sizeof letters - 1)];
    return text;
}

}  // namespace

std::string without_trailing_separators(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool is_device_or_pipe(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode); }

std::string parent_of(const std::filesystem::path& target) {
    const auto parent = target.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string symlink_refusal(const std::string& shown) {
    return shown + ": is a symbolic link; name the file it points to, or remove the link";
}

std::string describe_errno(const std::filesystem::path& path) {
    return path.string() + ": " + std::strerror(errno);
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

OutputFile::OutputFile(std::filesystem::path target, Durability durability)
    : target_(std::move(target)), durability_(durability), name_(target_.filename().string()) {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw OutputError(target_.string() + ": is a folder");
        // A link is followed only to a device or a pipe (/dev/stdout is one).
        struct stat pointed {};
        if (S_ISLNK(st.st_mode) &&
            (::stat(target_.c_str(), &pointed) != 0 || !is_device_or_pipe(pointed.st_mode)))
            throw OutputError(symlink_refusal(target_.string()));
        if (is_device_or_pipe(S_ISLNK(st.st_mode) ? pointed.st_mode : st.st_mode)) {
            open_in_place();
            return;
        }
    }
    if (name_.empty() || name_ == "." || name_ == "..") throw OutputError(target_.string() + ": is a folder");
    open_in_folder();
}

void OutputFile::open_in_place() {
    // Without O_NONBLOCK, opening a pipe that no one reads waits for a reader
    // for ever, deaf to Ctrl+C.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO)
            throw OutputError(target_.string() + ": no process is reading this pipe or device");
        throw OutputError(describe_errno(target_));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(stream_ = ::fdopen(fd, "wb"))) {
        const std::string message = describe_errno(target_);
        ::close(fd);
        throw OutputError(message);
    }
}

void OutputFile::open_in_folder() {
    const std::string folder = parent_of(target_);
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) throw OutputError(describe_errno(target_));
    // Read access too: a muxer may read back what it wrote (an index moved to
    // the front of a video).
    int fd = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            temporary_ = random_sibling_name(name_);
            fd = ::openat(folder_, temporary_.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC,
                          0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) temporary_.clear();
    }
    if (fd < 0 || !(stream_ = ::fdopen(fd, "w+b"))) {
        const std::string message = describe_errno(target_);
        if (fd >= 0) ::close(fd);
        if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
        ::close(folder_);
        folder_ = -1;
        throw OutputError(message);
    }
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    if (folder_ >= 0) ::close(folder_);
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
    const int fd = descriptor();
    // A file replaced keeps its permissions (a private 0600 file stays private).
    struct stat old {};
    if (::fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd, old.st_mode & 0777) != 0)
        throw OutputError(describe_errno(target_));

    if (temporary_.empty()) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        const auto link_as = [&](const char* name) {
            if (::linkat(AT_FDCWD, self, folder_, name, AT_SYMLINK_FOLLOW) == 0) return true;
            // Without /proc, a privileged process can still link the descriptor itself.
            return errno == ENOENT && ::linkat(fd, "", folder_, name, AT_EMPTY_PATH) == 0;
        };
        if (link_as(name_.c_str())) return;
        if (errno != EEXIST) throw OutputError(describe_errno(target_));
        // Something has the name: link under a fresh name, then rename over it,
        // which replaces a link or a file but never writes through either.
        for (int attempt = 0; temporary_.empty() && attempt < 100; ++attempt) {
            const std::string name = random_sibling_name(name_);
            if (link_as(name.c_str()))
                temporary_ = name;
            else if (errno != EEXIST)
                throw OutputError(describe_errno(target_));
        }
        if (temporary_.empty()) throw OutputError(target_.string() + ": no free temporary name");
    }
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        const std::string message = describe_errno(target_);
        ::unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
        throw OutputError(message);
    }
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
    throw OutputError(target.string() + ": no free temporary name");
}

void create_output_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw OutputError(folder.string() + ": cannot create folder" +
                          (error ? ": " + error.message() : std::string{}));
}

}  // namespace treize
