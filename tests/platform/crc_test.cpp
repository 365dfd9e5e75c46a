#include "platform/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace treize {
namespace {

// The trace's CRCs must stay those that earlier traces hold: zlib's CRC-32,
// also when chained over pieces of odd lengths and alignments.
TEST(Crc32, IsZlibsCrcChainedOrWhole) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32_of(0, check, sizeof check), 0xcbf43926U);
    EXPECT_EQ(crc32_of(0, nullptr, 0), 0U);

    std::vector<std::uint8_t> data(64000 + 769);
    std::mt19937 gen(7);
    for (auto& v : data) v = static_cast<std::uint8_t>(gen());
    std::uint32_t chained = 0;
    std::size_t at = 0;
    for (const std::size_t piece : {1, 15, 64000, 3, 750}) {
        chained = crc32_of(chained, data.data() + at, piece);
        at += piece;
    }
    ASSERT_EQ(at, data.size());
    EXPECT_EQ(chained, static_cast<std::uint32_t>(::crc32_z(0, data.data(), data.size())));
}

}  // namespace
}  // namespace treize
