// The window's on-screen display: a few lines of text drawn onto a copy of the
// screen in the VGA's own pixels, so that it is magnified with the picture,
// crisp at every size. Only what the window shows gets it: screenshots and
// recordings are made from the run's own screen.
#pragma once

#include <string>
#include <vector>

#include "machine/vga.h"

namespace treize {

// The screen rows the display may cover (its lines and their margin), from the top.
inline constexpr int on_screen_display_rows = 32;

// Draws `lines` (at most three; letters shown as capitals) in a 5 x 7 block
// font at the top left of `vga`'s screen, in its palette's brightest colour
// on a box of its darkest, so that the DAC, and every other pixel, stay as
// they are.
void draw_on_screen_display(VgaState& vga, const std::vector<std::string>& lines);

}  // namespace treize
