// The line that says why a system call on an output failed.
#include "platform/output_error.h"

#include <cerrno>
#include <cstring>

namespace treize {

std::string describe_errno(const std::filesystem::path& path) {
    // Standard output (`-`, which the recorder opens as /dev/stdout) in the
    // words the other commands say it in.
    if (errno == EPIPE)
        return "the reader of " + (path == "/dev/stdout" ? std::string("the standard output") : shown_path(path)) +
               " went away";
    return shown_path(path) + ": " + std::strerror(errno);
}

}  // namespace treize
