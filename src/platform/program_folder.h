// The folder of the running program, which the modules and the free pictures
// are found beside, in the build tree and in every installation.
#pragma once

#include <filesystem>

namespace treize {

// The folder of this process's program file; empty when it cannot be read.
std::filesystem::path program_folder();

}  // namespace treize
