/*
 * Draws text and a seek bar straight into the indexed pixels of a VGA screen, with a built-in 5x7
 * font and no colours of its own. Each drawing call searches the current DAC for its darkest and
 * brightest entries and uses those two, so the palette is left as it is. Text is decoded from
 * UTF-8 into cells, one glyph each, and wrapping, clipping and box sizes all count cells, not
 * bytes. A long message goes through the wrapping function first, and its lines are then handed to
 * the drawing one. Two further functions convert between bar columns and times, and the bar places
 * its marks with the second of them.
 */
#include "platform/window/on_screen_display.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace treize {

namespace {

// advance is a glyph and one blank column, line_height a glyph and two blank rows. The box sizes
// below take that trailing gap off again before adding the padding.
constexpr int glyph_width = 5, glyph_height = 7, advance = 6, line_height = 9, margin = 4, padding = 2;
constexpr int most_lines = 4;
// Code outside sees only the two published sizes, so a change to the metrics above stops the build
// until they agree. A 320-pixel screen gives (320 - 8) / 6 = 52 columns, and four lines give 4 +
// 36 - 2 + 2 = 40 rows.
static_assert(on_screen_display_columns == (screen_width - 2 * margin) / advance);
static_assert(on_screen_display_rows == margin + most_lines * line_height - 2 + padding);

// A row of 0x11 is 10001 in binary and lights the two outer columns.
struct Glyph {
    char32_t c;
    std::array<std::uint8_t, glyph_height> rows;  // five bits a row, the leftmost the highest
};

// clang-format off
constexpr Glyph glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'*', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},  // the speed's "times"
    {'|', {0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B}},  // paused
    {'>', {0x10, 0x18, 0x1C, 0x1E, 0x1C, 0x18, 0x10}},  // playing
    {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}}, {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}}, {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}},
    {U'\u00b7', {0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00, 0x00}},  // the middle dot between a time and its refresh
    {U'\u00d7', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},  // times
    {U'\u2026', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15}},  // an ellipsis
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},  // also any character not above
};
// clang-format on

const Glyph& glyph_of(char32_t c) {
    // The table has capitals only, so a to z borrow them; other lower-case letters are not folded.
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    for (const Glyph& g : glyphs)
        if (g.c == c) return g;
    // The fallback is found by its place, so '?' has to stay the last entry and new glyphs go
    // before it.
    return glyphs[std::size(glyphs) - 1];
}

// The characters of `text`, read as UTF-8: one cell of the display each. A
// byte that begins no whole character is a cell of its own (drawn as '?').
std::u32string cells_of(std::string_view text) {
    std::u32string cells;
    for (std::size_t i = 0; i < text.size();) {
        // Where char is signed, a byte from 0x80 up would be negative and the shifts below would
        // not match.
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length; 0 marks a continuation byte or a value
        // from 0xF8 up, neither of which can begin a character.
        const std::size_t length = lead < 0x80         ? 1
                                   : lead >> 5 == 0x6  ? 2
                                   : lead >> 4 == 0xE  ? 3
                                   : lead >> 3 == 0x1E ? 4
                                                       : 0;
        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        // The bytes C3 97 give 3, then 3 << 6 | 0x17 = 0xD7, the times sign.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // Tested before the loop reads on, so a character cut off by the end of the text is never
        // read past it.
        bool whole = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        cells.push_back(whole ? c : U'\ufffd');
        // After a failure only one byte is skipped, so a valid character right behind a broken one
        // is still found.
        i += whole ? length : 1;
    }
    return cells;
}

// How many bytes of `text` the first `count` cells take.
std::size_t bytes_of_cells(std::string_view text, std::size_t count) {
    std::size_t bytes = 0;
    for (const char32_t c : cells_of(text)) {
        // Tested before the cell is added, so a count of 0 gives 0 bytes.
        if (count-- == 0) break;
        bytes += c == U'\ufffd' ? 1 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return bytes;
}

// The palette entry of the least and of the most light, by the eye's weights.
std::pair<std::uint8_t, std::uint8_t> darkest_and_brightest(const Palette& dac) {
    // Both limits start outside the possible range, so entry 0 always replaces them.
    int dark = 0, bright = 0, low = 1 << 30, high = -1;
    for (int i = 0; i < 256; ++i) {
        // The weights add up to 1000, which keeps the sum in whole numbers; channels of 255 would
        // give 255000, well under the starting low.
        const int light = 299 * dac[3 * i] + 587 * dac[3 * i + 1] + 114 * dac[3 * i + 2];
        // The strict comparisons keep the lowest index among equals.
        if (light < low) low = light, dark = i;
        if (light > high) high = light, bright = i;
    }
    return {static_cast<std::uint8_t>(dark), static_cast<std::uint8_t>(bright)};
}

// Right and bottom are exclusive, and the rectangle is clipped to the screen, so callers may pass
// edges that lie outside it.
void fill(VgaState& vga, int left, int top, int right, int bottom, std::uint8_t colour) {
    for (int y = std::max(0, top); y < std::min(screen_height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(screen_width, right); ++x)
            vga.screen[static_cast<std::size_t>(y) * screen_width + x] = colour;
}

// Only the right edge is checked here: left must not be negative, and all seven rows from top must
// lie on the screen.
void draw_text(VgaState& vga, int left, int top, const std::string& text, std::uint8_t colour) {
    const std::u32string cells = cells_of(text);
    // The test counts the glyph without its gap, so a last character may end on the last column;
    // one that would be cut is left out whole.
    for (std::size_t c = 0; c < cells.size() && left + static_cast<int>(c) * advance + glyph_width <= screen_width;
         ++c) {
        const Glyph& g = glyph_of(cells[c]);
        const int x0 = left + static_cast<int>(c) * advance;
        for (int y = 0; y < glyph_height; ++y)
            for (int x = 0; x < glyph_width; ++x)
                if (g.rows[y] >> (glyph_width - 1 - x) & 1)
                    vga.screen[static_cast<std::size_t>(top + y) * screen_width + x0 + x] = colour;
    }
}

}  // namespace

// Positions beyond either end of the track count as that end, so a drag that leaves it gives 0 or
// end_ns. Multiplying before dividing keeps the precision: column 150 of 300 in a 60 s run is 30
// s.
std::int64_t seek_bar_time(int x, std::int64_t end_ns) {
    const int column = std::clamp(x, seek_bar_left, seek_bar_right) - seek_bar_left;
    return end_ns * column / (seek_bar_right - seek_bar_left);
}

int seek_bar_column(std::int64_t time_ns, std::int64_t end_ns) {
    // A run without length would divide by zero below, and clamp needs its upper limit no lower
    // than its lower one.
    if (end_ns <= 0) return seek_bar_left;
    const std::int64_t t = std::clamp<std::int64_t>(time_ns, 0, end_ns);
    // This rounds down as seek_bar_time does, so a column turned into a time and back can come out
    // one to the left.
    return seek_bar_left + static_cast<int>(t * (seek_bar_right - seek_bar_left) / end_ns);
}

void draw_seek_bar(VgaState& vga, const SeekBar& bar) {
    const auto [dark, bright] = darkest_and_brightest(vga.dac);
    // The strip is cleared across the full width first; all that follows is drawn over it.
    fill(vga, 0, seek_bar_top, screen_width, screen_height, dark);
    // The font draws '|' as the pause sign and '>' as the play sign.
    draw_text(vga, seek_bar_left, seek_bar_top + 3, std::string(bar.paused ? "|" : ">") + " " + bar.text, bright);
    // The track: a thin line, and a thick one up to the time shown.
    constexpr int track = seek_bar_top + 13;
    const int now = seek_bar_column(bar.now_ns, bar.end_ns);
    // The + 1 is there because fill leaves out its right edge, and the column of the end time must
    // be lit.
    fill(vga, seek_bar_left, track + 1, seek_bar_right + 1, track + 2, bright);
    fill(vga, seek_bar_left, track, now + 1, track + 3, bright);
    for (const std::int64_t mark : bar.marks_ns) {
        const int x = seek_bar_column(mark, bar.end_ns);
        fill(vga, x, track - 2, x + 1, track + 5, bright);
    }
    // Three columns wide where a mark has one, and drawn last, so the position stays visible on
    // top of a mark.
    fill(vga, now - 1, track - 2, now + 2, track + 5, bright);
}

std::vector<std::string> fit_on_screen_display(const std::string& text) {
    std::vector<std::string> lines;
    std::string_view rest = text;
    while (cells_of(rest).size() > on_screen_display_columns) {
        const std::size_t fits = bytes_of_cells(rest, on_screen_display_columns);
        // Only bytes that fit are searched, and both separators are single bytes, so the cut never
        // falls inside a UTF-8 character.
        std::size_t cut = rest.find_last_of("- ", fits - 1);
        // The separator stays on the line it ends; with none, or one only at the very start, the
        // line is cut at full width. With a space at byte 48 of 60 ASCII characters, cut is 49 and
        // 11 characters remain.
        cut = cut == std::string_view::npos || cut == 0 ? fits : cut + 1;
        std::string_view line = rest.substr(0, cut);
        // A hyphen is kept at the end of the line, but one space is dropped.
        if (line.back() == ' ') line.remove_suffix(1);
        lines.emplace_back(line);
        rest.remove_prefix(cut);
    }
    // Reached for an empty text too, which gives one empty line. The number of lines is not
    // limited here.
    lines.emplace_back(rest);
    return lines;
}

void draw_on_screen_display(VgaState& vga, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    const auto [dark, bright] = darkest_and_brightest(vga.dac);
    // Lines past the fourth are dropped without a sign, which keeps the box within its published
    // height.
    const int count = std::min<int>(most_lines, static_cast<int>(lines.size()));
    std::vector<std::u32string> cells;
    for (int l = 0; l < count; ++l) cells.push_back(cells_of(lines[l]));
    std::size_t longest = 0;
    for (const std::u32string& line : cells) longest = std::max(longest, line.size());
    // The width follows the longest line drawn, capped for callers whose lines were not wrapped
    // first.
    const int columns = std::min<int>(static_cast<int>(longest), on_screen_display_columns);
    // The - 1 removes the gap after the last glyph: 52 columns give 4 + 312 - 1 + 2 = 317, an
    // exclusive edge.
    const int right = std::min(screen_width, margin + columns * advance - 1 + padding);
    const int bottom = margin + count * line_height - 2 + padding;
    // The box begins at row 2, two rows above the text. Two lines give a bottom of 4 + 18 - 2 + 2
    // = 22, so rows 2 to 21 are filled.
    for (int y = margin - padding; y < bottom; ++y)
        std::fill_n(&vga.screen[static_cast<std::size_t>(y) * screen_width + margin - padding],
                    right - margin + padding, dark);
    // No pixel is checked against the screen here; the caps on count and columns keep the glyphs
    // inside.
    for (int l = 0; l < count; ++l)
        for (int c = 0; c < columns && c < static_cast<int>(cells[l].size()); ++c) {
            const Glyph& g = glyph_of(cells[l][c]);
            const int x0 = margin + c * advance, y0 = margin + l * line_height;
            for (int y = 0; y < glyph_height; ++y)
                for (int x = 0; x < glyph_width; ++x)
                    if (g.rows[y] >> (glyph_width - 1 - x) & 1)
                        vga.screen[static_cast<std::size_t>(y0 + y) * screen_width + x0 + x] = bright;
        }
}

}  // namespace treize
