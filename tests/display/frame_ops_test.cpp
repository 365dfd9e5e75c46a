#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "display/frame_ops.h"
#include "support/test_machine.h"

namespace treize {
namespace {

Frame pattern(unsigned seed) {
    Frame f;
    std::mt19937 gen(seed);
    for (auto& v : f) v = static_cast<std::uint8_t>(gen() % 4);  // plenty of key-coloured pixels
    return f;
}

// The keyed copy seen from the destination: each of its pixels takes the
// source pixel that the rectangle puts over it, if there is one inside the
// source. What the clipped fast path must agree with.
void reference_blit(const Frame& s, std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h,
                    Frame& d, std::int64_t dx, std::int64_t dy, std::int32_t key) {
    for (std::int64_t ty = 0; ty < 200; ++ty) {
        for (std::int64_t tx = 0; tx < 320; ++tx) {
            const std::int64_t j = tx - dx, i = ty - dy;
            if (j < 0 || j >= w || i < 0 || i >= h) continue;
            const std::int64_t fx = sx + j, fy = sy + i;
            if (fx < 0 || fx >= 320 || fy < 0 || fy >= 200) continue;
            const std::uint8_t v = s[fy * 320 + fx];
            if (v != static_cast<std::uint8_t>(key)) d[ty * 320 + tx] = v;
        }
    }
}

TEST(FrameOps, CopyAndClear) {
    const Frame source = pattern(1);
    Frame copy = pattern(2);
    copy_frame(copy, source);
    EXPECT_EQ(copy, source);
    clear_frame(copy);
    EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(FrameOps, BlitKeyedMatchesThePixelByPixelCopy) {
    const struct {
        std::int32_t sx, sy, w, h, dx, dy, key;
    } cases[] = {
        {0, 0, 40, 50, 140, 140, 0},      // a sun on its first spot
        {1, 60, 319, 100, 0, 45, 2},      // the text overlay
        {0, 0, 320, 200, 0, 0, 256 + 3},  // whole frame, key given above 8 bits
        {0, 0, 0, 50, 10, 10, 1},         // no width
        {0, 0, 40, -5, 10, 10, 1},        // negative height
        {300, 190, 40, 50, 0, 0, 1},      // source reaches past the right and bottom
        {0, 0, 40, 50, 300, 180, 1},      // destination reaches past the right and bottom
        {-10, -20, 40, 50, 5, 5, 1},      // source starts before the frame
        {5, 5, 40, 50, -30, -45, 1},      // destination starts before the frame
        {0, 0, INT32_MAX, INT32_MAX, 0, 0, 1},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1},
        {INT32_MAX, 0, 10, 10, 0, 0, 1},
    };
    const Frame source = pattern(3);
    for (const auto& c : cases) {
        Frame got = pattern(4);
        Frame want = got;
        blit_keyed(source, c.sx, c.sy, c.w, c.h, got, c.dx, c.dy, c.key);
        reference_blit(source, c.sx, c.sy, c.w, c.h, want, c.dx, c.dy, c.key);
        EXPECT_EQ(got, want) << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " -> " << c.dx
                             << "," << c.dy;
    }
}

TEST(FrameOps, BlitKeyedLeavesKeyPixelsAndEverythingOutsideAlone) {
    Frame all_key;
    all_key.fill(9);
    Frame destination = pattern(5);
    const Frame before = destination;
    blit_keyed(all_key, 0, 0, 320, 200, destination, 0, 0, 9);
    EXPECT_EQ(destination, before);

    Frame no_key;
    no_key.fill(7);
    blit_keyed(no_key, 0, 0, 40, 50, destination, 100, 100, 9);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 100 && x < 140 && y >= 100 && y < 150;
            EXPECT_EQ(destination[y * 320 + x], inside ? 7 : before[y * 320 + x]) << x << "," << y;
        }
}

TEST(FrameOps, RemapRewritesEveryByteByTheTable) {
    std::array<std::uint8_t, 256> table;
    for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(255 - v);
    Frame f = pattern(6);
    const Frame before = f;
    remap_frame(f, table);
    for (int k = 0; k < screen_bytes; ++k) ASSERT_EQ(f[k], 255 - before[k]);
}

}  // namespace
}  // namespace treize
