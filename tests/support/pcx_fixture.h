// Small PCX files made in code for the reader's tests: a header with the fields
// a test names, the encoded bytes it gives, the palette marker and a palette.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace treize::testing {

struct PcxFixture {
    std::uint8_t bits_per_pixel = 8;
    std::uint8_t planes = 1;
    std::uint16_t width = 320;
    std::uint16_t height = 200;
    std::uint16_t bytes_per_line = 320;
    std::vector<std::uint8_t> data;            // the encoded pixels
    bool marker = true;                        // byte 12 before the palette
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0);  // 8-bit components
};

inline void put_16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v & 0xff);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline std::vector<std::uint8_t> pcx_bytes(const PcxFixture& f) {
    std::vector<std::uint8_t> bytes(128 + f.data.size() + (f.marker ? 1 : 0) + f.palette.size(), 0);
    bytes[0] = 10;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = f.bits_per_pixel;
    put_16(bytes, 8, static_cast<std::uint16_t>(f.width - 1));
    put_16(bytes, 10, static_cast<std::uint16_t>(f.height - 1));
    bytes[65] = f.planes;
    put_16(bytes, 66, f.bytes_per_line);
    auto at = std::copy(f.data.begin(), f.data.end(), bytes.begin() + 128);
    if (f.marker) *at++ = 12;
    std::copy(f.palette.begin(), f.palette.end(), at);
    return bytes;
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_pcx(const std::filesystem::path& path, const PcxFixture& f) { write_file(path, pcx_bytes(f)); }

}  // namespace treize::testing
