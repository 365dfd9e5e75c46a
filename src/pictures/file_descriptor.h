// A file descriptor closed on every way out. It stands on the floor of the
// first code that reads a file by its descriptor, the picture reader, so the
// output files above it use the same one.
#pragma once

#include <unistd.h>

namespace treize {

struct FileDescriptor {
    int fd;
    explicit FileDescriptor(int d) : fd(d) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

}  // namespace treize
