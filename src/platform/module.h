// The back ends that need large libraries live in shared modules, loaded the
// first time a command needs one: the window (SDL2) and the video and GIF
// encoders (FFmpeg, giflib). A run that neither shows nor encodes, a trace or a
// folder of PNG frames, maps none of their libraries.
//
// A module sits in lib/games/treize/ beside the program's own folder, so one
// rule finds it in the build tree (bin/ and lib/games/treize/ under the build
// folder) and in every installation (games/ and bin/ under the prefix). It takes what it
// needs of the program that loads it (the pacer, the PNG writer, the interrupt
// flag, the output files) from that program, whose symbols of namespace treize
// are exported for it; it brings only its own code and libraries.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace treize {

// A module is missing or cannot be loaded: what() is one line that names the
// module, the file and the loader's reason.
struct ModuleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the modules of this program are: lib/games/treize/ beside its own folder.
std::filesystem::path module_folder();

// One loaded module. The code stays mapped after the handle closes (objects
// made by it may outlive it, and its libraries may have exit handlers), so
// closing only gives up the handle.
class Module {
public:
    // Loads `name` (treize-window, treize-record) from module_folder();
    // `purpose` says what it is for in the message of a ModuleError.
    Module(std::string_view name, std::string_view purpose);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The address of the module's entry `symbol`; throws ModuleError if it has none.
    void* entry(const char* symbol) const;

private:
    void* handle_;
    std::string description_;
};

// The module `name`, loaded once per process and kept to its end.
const Module& shared_module(std::string_view name, std::string_view purpose);

}  // namespace treize
