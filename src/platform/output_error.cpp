// The line that says why a system call on an output failed.
#include "platform/output_error.h"

#include <cerrno>
#include <cstring>

namespace treize {

std::string describe_errno(const std::filesystem::path& path) {
    if (errno == EPIPE) return "the reader of " + shown_path(path) + " went away";
    return shown_path(path) + ": " + std::strerror(errno);
}

}  // namespace treize
