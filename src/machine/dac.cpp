#include "machine/dac.h"

namespace treize {

std::array<std::uint8_t, palette_bytes> expand_palette(const Palette& dac) {
    std::array<std::uint8_t, palette_bytes> out{};
    for (int i = 0; i < palette_bytes; ++i) out[i] = expand_component(dac[i]);
    return out;
}

ArgbTable argb_table(const Palette& dac) {
    ArgbTable table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = 0xff000000U | std::uint32_t{expand_component(dac[3 * i])} << 16 |
                   std::uint32_t{expand_component(dac[3 * i + 1])} << 8 | expand_component(dac[3 * i + 2]);
    }
    return table;
}

void screen_to_argb(const Frame& screen, const Palette& dac, std::uint32_t* out) {
    const ArgbTable table = argb_table(dac);
    for (int k = 0; k < screen_bytes; ++k) out[k] = table[screen[k]];
}

}  // namespace treize
