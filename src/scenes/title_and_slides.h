// The still-picture scenes: the title card and the slide show.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/vga.h"

namespace treize {

// One picture: decoded into `load`, its palette written, copied into `show`,
// presented and held for `ms` milliseconds.
void show_picture(Frame& load, Frame& show, std::string_view file_name, std::uint32_t ms);

}  // namespace treize
