// CRC-32 as zlib computes it, for the tests' own checks of screens and presents,
// so that test support needs no back end of the platform floor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace treize::testing {

// Chained from `crc` (start from 0).
std::uint32_t crc32_of(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace treize::testing
