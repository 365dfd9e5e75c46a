// The folder of the running program, read from /proc.
#include "platform/program_folder.h"

#include <system_error>

namespace treize {

std::filesystem::path program_folder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self.parent_path();
}

}  // namespace treize
