// An output problem the user must hear about, in one line that names the file
// (through shown_path) and the cause.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/printable.h"

namespace treize {

struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "path: cause" for the last failed system call, the path made printable; for
// EPIPE, "the reader of path went away".
std::string describe_errno(const std::filesystem::path& path);

}  // namespace treize
