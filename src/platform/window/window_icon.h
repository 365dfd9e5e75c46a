// The window's icon: the mark of treize, "13" in a block font on a rounded
// square, drawn for the size asked so that it reads at 16 pixels. The icons
// of the package (packaging/make_icons.py) draw the same mark at their small
// sizes.
#pragma once

#include <cstdint>
#include <vector>

namespace treize {

// `size` x `size` pixels, row by row, as 0xAARRGGBB (transparent corners).
std::vector<std::uint32_t> window_icon(int size);

}  // namespace treize
