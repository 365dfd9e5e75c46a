// The output file written whole or not at all.
#include "platform/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pictures/file_descriptor.h"
#include "platform/interrupt.h"
#include "platform/output_paths.h"
#include "platform/output_refusals.h"
#include "platform/printable.h"

namespace treize {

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

}  // namespace treize
