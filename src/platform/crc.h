// CRC-32 as zlib computes it, chained from `crc` (start from 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace treize {

std::uint32_t crc32_of(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace treize
