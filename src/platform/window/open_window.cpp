/*
 * Finds treize_open_window in the shared window module, calls it with the options and takes
 * ownership of the raw Backend pointer it returns.
 */
#include <memory>

#include "platform/module.h"
#include "platform/window/window.h"

namespace treize {

std::unique_ptr<Backend> open_window(const WindowOptions& options) {
    using OpenWindow = Backend*(const WindowOptions&);
    const Module& module = shared_module("treize-window", "window");
    auto* open = reinterpret_cast<OpenWindow*>(module.entry("treize_open_window"));
    return std::unique_ptr<Backend>(open(options));
}

}  // namespace treize
