#include "display/frame_ops.h"

#include <algorithm>
#include <cstring>

#include "machine/clock.h"
#include "machine/machine.h"

namespace treize {

namespace {

// The keyed copy works on whole vectors of pixels: a byte lane of `mask` is
// all ones where the source pixel is the key, and that lane keeps the
// destination's pixel.
template <class Vector>
[[gnu::always_inline]] inline void keyed_vector(const std::uint8_t* from, const std::uint8_t* to, const Vector& key,
                                                Vector& out) {
    Vector source, destination;
    std::memcpy(&source, from, sizeof source);
    std::memcpy(&destination, to, sizeof destination);
    const auto mask = reinterpret_cast<Vector>(source == key);
    out = (destination & mask) | (source & ~mask);
}

// A row of at least one vector's width. The row's last vector, which may
// overlap the one before it, is read before anything is written: it then
// gives the overlapped pixels the same values, and no read waits on a store
// that it partly overlaps.
template <class Vector>
[[gnu::always_inline]] inline void keyed_vector_row(const std::uint8_t* from, std::uint8_t* to, std::int64_t width,
                                                    std::uint8_t key_colour) {
    constexpr std::int64_t lanes = sizeof(Vector);
    const Vector key = Vector{} + key_colour;
    Vector last, v;
    keyed_vector(from + width - lanes, to + width - lanes, key, last);
    for (std::int64_t j = 0; j + lanes < width; j += lanes) {
        keyed_vector(from + j, to + j, key, v);
        std::memcpy(to + j, &v, sizeof v);
    }
    std::memcpy(to + width - lanes, &last, sizeof last);
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

// Rows of `width` pixels, `screen_width` apart in both Frames.
template <class Vector>
[[gnu::always_inline]] inline void keyed_rows(const std::uint8_t* from, std::uint8_t* to, std::int64_t width,
                                              std::int64_t height, std::uint8_t key_colour) {
    for (std::int64_t i = 0; i < height; ++i, from += screen_width, to += screen_width) {
        if (width >= static_cast<std::int64_t>(sizeof(Vector))) {
            keyed_vector_row<Vector>(from, to, width, key_colour);
        } else if (width >= 16) {
            keyed_vector_row<Bytes16>(from, to, width, key_colour);
        } else {
            for (std::int64_t j = 0; j < width; ++j) to[j] = from[j] != key_colour ? from[j] : to[j];
        }
    }
}

}  // namespace

// On x86-64 the loader picks the AVX2 version, twice the pixels per
// instruction of the SSE2 baseline, where the processor has it. Outside the
// unnamed namespace, since Clang counts a version that only the loader's
// choice reaches as unused there.
#if defined(__x86_64__) && defined(__ELF__)
__attribute__((target("avx2"))) void copy_keyed_rows(const std::uint8_t* from, std::uint8_t* to,
                                                     std::int64_t width, std::int64_t height,
                                                     std::uint8_t key_colour) {
    keyed_rows<Bytes32>(from, to, width, height, key_colour);
}
__attribute__((target("default")))
#endif
void copy_keyed_rows(const std::uint8_t* from, std::uint8_t* to, std::int64_t width, std::int64_t height,
                     std::uint8_t key_colour) {
    keyed_rows<Bytes16>(from, to, width, height, key_colour);
}

FramePtr take_frame() { return std::make_unique<Frame>(); }

void copy_frame(Frame& destination, const Frame& source) {
    charge(Cost::copy_frame);
    std::memcpy(destination.data(), source.data(), screen_bytes);
}

void clear_frame(Frame& frame) {
    charge(Cost::clear_frame);
    std::memset(frame.data(), 0, screen_bytes);
}

void remap_frame(Frame& frame, const std::array<std::uint8_t, 256>& table) {
    charge(Cost::remap_frame);
    for (std::uint8_t& v : frame) v = table[v];
}

void frame_ops_detail::charge_remap_frame() { charge(Cost::remap_frame); }

void blit_keyed(const Frame& source, std::int32_t source_x, std::int32_t source_y,
                std::int32_t width, std::int32_t height, Frame& destination,
                std::int32_t destination_x, std::int32_t destination_y, std::int32_t key) {
    charge(Cost::blit_keyed_call);
    // Clip the rectangle so that both its source and its destination lie inside
    // the 320 x 200 area; 64-bit arithmetic keeps extreme arguments from wrapping.
    std::int64_t sx = source_x, sy = source_y, dx = destination_x, dy = destination_y;
    std::int64_t w = width, h = height;
    const auto clip_start = [&](std::int64_t& a, std::int64_t& b, std::int64_t& extent) {
        const std::int64_t skip = std::max<std::int64_t>({0, -a, -b});
        a += skip;
        b += skip;
        extent -= skip;
    };
    clip_start(sx, dx, w);
    clip_start(sy, dy, h);
    w = std::min({w, screen_width - sx, screen_width - dx});
    h = std::min({h, screen_height - sy, screen_height - dy});
    if (w <= 0 || h <= 0) return;
    charge(Cost::blit_keyed_pixel, w * h);

    copy_keyed_rows(source.data() + sy * screen_width + sx, destination.data() + dy * screen_width + dx, w, h,
                    static_cast<std::uint8_t>(key));
}

}  // namespace treize
