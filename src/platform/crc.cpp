#include "platform/crc.h"

#ifdef TREIZE_TABLE_CRC32
#include <array>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#else
#include <libdeflate.h>
#endif

#if defined(TREIZE_TABLE_CRC32) && defined(__EMSCRIPTEN__)
// Under a Node that has zlib.crc32 (20.15 and 22.2 on), as the trace program
// runs, the host's own: a third of the table's time over a run's presents.
// In the browser there is none, and the table serves.
// clang-format off
EM_JS(int, host_has_crc32, (), {
    if (typeof process !== 'object' || !process.versions || !process.versions.node) return 0;
    if (typeof require !== 'function') return 0;
    const zlib = require('zlib');
    if (typeof zlib.crc32 !== 'function') return 0;
    Module['hostCrc32'] = zlib.crc32;
    return 1;
});
EM_JS(std::uint32_t, host_crc32, (std::uint32_t crc, const std::uint8_t* data, std::size_t size), {
    const start = data >>> 0;
    return Module['hostCrc32'](HEAPU8.subarray(start, start + (size >>> 0)), crc >>> 0);
});
// clang-format on
#endif

namespace treize {

#ifdef TREIZE_TABLE_CRC32

// Where there is no libdeflate (Emscripten ships none, and no zlib either), the
// same CRC-32: reflected polynomial 0xEDB88320, pre- and post-inverted, eight
// bytes a step through eight tables, as zlib's portable code does.
namespace {

constexpr std::array<std::array<std::uint32_t, 256>, 8> make_crc_tables() {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (std::size_t k = 1; k < 8; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    return t;
}

constexpr auto crc_tables = make_crc_tables();

std::uint32_t table_crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    const auto& t = crc_tables;
    std::uint32_t c = ~crc;
    for (; size >= 8; size -= 8, data += 8) {
        const std::uint32_t low = c ^ (data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t{data[3]} << 24);
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    for (; size > 0; --size) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace

std::uint32_t crc32_of(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
#ifdef __EMSCRIPTEN__
    static const bool on_host = host_has_crc32() != 0;
    if (on_host) return host_crc32(crc, data, size);
#endif
    return table_crc32(crc, data, size);
}

#else

// libdeflate's CRC-32 folds with carry-less multiplication where the processor
// has it: over a 64000-byte Frame, 4.7 times zlib's crc32_z on this project's
// machines, the same value.
std::uint32_t crc32_of(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

#endif

}  // namespace treize
