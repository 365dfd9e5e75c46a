// What the monitor shows of the VGA state.
#include "platform/shown_screen.h"

namespace treize {

namespace {

const Frame black_screen{};
const Palette black_dac{};

}  // namespace

ShownScreen shown_screen(const VgaState& vga) {
    if (!shows_screen(vga)) return {black_screen, black_dac};
    return {vga.screen, vga.dac};
}

}  // namespace treize
