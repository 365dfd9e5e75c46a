/*
 * Hands the checksum to zlib's crc32_z, whose size_t length avoids narrowing large sizes.
 */
#include "support/test_crc.h"

#include <zlib.h>

namespace treize::testing {

std::uint32_t crc32_of(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

}  // namespace treize::testing
