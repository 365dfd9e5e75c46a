// The PCX picture reader: 320 x 200 pictures of 8 bits per pixel, run-length
// encoded, with a 256-colour palette in their last 768 bytes.
#pragma once

#include <string_view>

#include "display/vga.h"

namespace treize {

// Decodes the picture `file_name` of the run's picture folder into `frame` and
// returns its palette in 6-bit form. A picture that cannot be shown ends the run
// (RunStop) after writing the reader's message to standard output.
Palette load_pcx(Frame& frame, std::string_view file_name);

}  // namespace treize
