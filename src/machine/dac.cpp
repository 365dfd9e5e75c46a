#include "machine/dac.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    // One table load a pixel is the bound here: eight indices are read at
    // once, and each loaded pixel goes straight into its lane of a four-pixel
    // store, so that the loads of the table have the load ports to themselves.
    // (AVX2, with its inserts and wider stores, measured no faster.)
    const auto four = [&table](std::uint64_t v) {
        const __m128i a = _mm_cvtsi32_si128(static_cast<int>(table[v & 255]));
        const __m128i b = _mm_cvtsi32_si128(static_cast<int>(table[(v >> 8) & 255]));
        const __m128i c = _mm_cvtsi32_si128(static_cast<int>(table[(v >> 16) & 255]));
        const __m128i d = _mm_cvtsi32_si128(static_cast<int>(table[(v >> 24) & 255]));
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
    };
    for (int k = 0; k < screen_bytes; k += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, screen.data() + k, sizeof eight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), four(eight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), four(eight >> 32));
    }
#else
    for (int k = 0; k < screen_bytes; ++k) out[k] = table[screen[k]];
#endif
}

}  // namespace treize
