// The entry of the module treize-window: the one way a program that loads it
// makes its window (open_window).
#include "platform/window/window.h"

extern "C" treize::Backend* treize_open_window(const treize::WindowOptions& options) {
    return new treize::WindowBackend(options);
}
