// The window's on-screen display: a few lines of text drawn onto a copy of the
// screen in the VGA's own pixels, so that it is magnified with the picture,
// crisp at every size. Only what the window shows gets it: screenshots and
// recordings are made from the run's own screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/vga.h"

namespace treize {

// The screen rows the display may cover (its lines and their margin), from
// the top, and the characters a line of it holds.
inline constexpr int on_screen_display_rows = 40, on_screen_display_columns = 52;

// `text` in lines the display holds whole: a longer one is broken after the
// last dash or space that fits (a file name after a part of it), else where it
// must be.
std::vector<std::string> fit_on_screen_display(const std::string& text);

// Draws `lines` (at most four; letters shown as capitals) in a 5 x 7 block
// font at the top left of `vga`'s screen, in its palette's brightest colour
// on a box of its darkest, so that the DAC, and every other pixel, stay as
// they are.
void draw_on_screen_display(VgaState& vga, const std::vector<std::string>& lines);

// The seek bar at the picture's foot: the screen rows from `seek_bar_top` on,
// a line of text (play or pause, the time) over the timeline, whose track runs
// from column seek_bar_left to seek_bar_right with a mark at each scene's start.
inline constexpr int seek_bar_top = 182, seek_bar_left = 4, seek_bar_right = 315;

struct SeekBar {
    std::int64_t now_ns = 0;
    std::int64_t end_ns = 0;  // the run's length
    std::vector<std::int64_t> marks_ns;
    bool paused = false;
    std::string text;  // the time, as the window says it
};

void draw_seek_bar(VgaState& vga, const SeekBar& bar);

// The virtual time at screen column `x` of a run `end_ns` long (the ends of
// the track beyond it), and the column that shows `time_ns`.
std::int64_t seek_bar_time(int x, std::int64_t end_ns);
int seek_bar_column(std::int64_t time_ns, std::int64_t end_ns);

}  // namespace treize
