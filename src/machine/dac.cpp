#include "machine/dac.h"

#include <cstring>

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

namespace {

using Pixels4 = std::uint32_t __attribute__((vector_size(16)));

// One table load a pixel is the bound here: eight indices are read at once,
// and the pixels leave four to a store, so that the loads of the table have
// the load ports to themselves.
[[gnu::always_inline]] inline void table_to_argb(const std::uint8_t* screen, const ArgbTable& table,
                                                 std::uint32_t* out) {
    for (int k = 0; k < screen_bytes; k += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, screen + k, sizeof eight);
        const Pixels4 low = {table[eight & 255], table[(eight >> 8) & 255], table[(eight >> 16) & 255],
                             table[(eight >> 24) & 255]};
        const Pixels4 high = {table[(eight >> 32) & 255], table[(eight >> 40) & 255], table[(eight >> 48) & 255],
                              table[eight >> 56]};
        std::memcpy(out + k, &low, sizeof low);
        std::memcpy(out + k + 4, &high, sizeof high);
    }
}

}  // namespace

// On x86-64 the loader picks the AVX2 version where the processor has it: it
// puts each loaded pixel straight into its vector lane. The versions are
// reached through a call in this file, where the choice is made.
#if defined(__x86_64__) && defined(__ELF__)
__attribute__((target("avx2"))) void screen_through_table(const std::uint8_t* screen, const ArgbTable& table,
                                                          std::uint32_t* out) {
    table_to_argb(screen, table, out);
}
__attribute__((target("default")))
#endif
void screen_through_table(const std::uint8_t* screen, const ArgbTable& table, std::uint32_t* out) {
    table_to_argb(screen, table, out);
}

void screen_to_argb(const Frame& screen, const Palette& dac, std::uint32_t* out) {
    screen_through_table(screen.data(), argb_table(dac), out);
}

}  // namespace treize
