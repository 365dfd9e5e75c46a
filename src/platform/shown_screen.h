// What the monitor shows of the VGA state: the screen in its DAC's colours in
// graphics mode; in text mode an empty text screen, black, as the window, the
// recordings, the shots and the page all show it.
#pragma once

#include "machine/vga.h"

namespace treize {

// The picture a VGA state shows, as an indexed screen and its DAC.
struct ShownScreen {
    const Frame& screen;
    const Palette& dac;
};

// True when `vga` shows its screen: in graphics mode.
inline bool shows_screen(const VgaState& vga) { return vga.mode == DisplayMode::graphics; }

// What `vga` shows: its screen and DAC, or a black screen and DAC in text mode.
ShownScreen shown_screen(const VgaState& vga);

}  // namespace treize
