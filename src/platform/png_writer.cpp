/*
 * Encodes a screen of palette indices as an indexed PNG in memory, and writes the bytes to a file
 * for callers that want one. The public functions meet in encode_indexed, which either drives
 * libpng or hands over to a hand-built chunk writer on libdeflate, as the compression setting
 * asks. The file-writing functions finish encoding before they construct the OutputFile, then
 * write once and commit last, so an encoding error is thrown before any output is begun. The
 * libdeflate path keeps one compressor per level in thread-local storage.
 */
#include "platform/png_writer.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "machine/dac.h"
#include "machine/machine.h"
#include "platform/clock_text.h"
#include "platform/output_file.h"

namespace treize {

namespace {

// Owns both libpng structs for one encoding. A destructor does not run when its constructor
// throws, so the constructor must free `png` itself if the info struct cannot be made.
struct PngWriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriteStruct() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) throw OutputError("libpng: out of memory");
        info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            throw OutputError("libpng: out of memory");
        }
    }
    ~PngWriteStruct() { png_destroy_write_struct(&png, &info); }
    PngWriteStruct(const PngWriteStruct&) = delete;
    PngWriteStruct& operator=(const PngWriteStruct&) = delete;
};

// The I/O pointer is the output vector given to png_set_write_fn; libpng hands over the file piece
// by piece, in order.
void append_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Memory needs no flushing, but a null flush function would make libpng use its default, which
// takes the I/O pointer for a FILE*.
void flush_nothing(png_structp) {}

}  // namespace

// Z_DEFAULT_COMPRESSION is -1, which suits zlib alone: as a libdeflate level it would fail the
// bounds check in compressor_at.
const PngCompression single_picture_compression{Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};
const PngCompression frame_sequence_compression{2, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE, PngDeflater::libdeflate};

namespace {

// An indexed picture of `width` x `height` pixels, row-major, in the DAC's colours.
std::vector<std::uint8_t> encode_indexed_by_libdeflate(const std::uint8_t* pixels, int width, int height,
                                                       const Palette& dac, int level, const std::vector<PngText>& text);

std::vector<std::uint8_t> encode_indexed(const std::uint8_t* pixels, int width, int height, const Palette& dac,
                                         const PngCompression& compression, const std::vector<PngText>& text) {
    if (compression.deflater == PngDeflater::libdeflate)
        return encode_indexed_by_libdeflate(pixels, width, height, dac, compression.level, text);
    std::vector<std::uint8_t> out;
    PngWriteStruct s;
    if (setjmp(png_jmpbuf(s.png))) throw OutputError("libpng: cannot encode image");
    png_set_write_fn(s.png, &out, append_bytes, flush_nothing);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The bytes lie as red, green, blue triples, so entry 2 is rgb[6] to rgb[8]. All 256 entries
    // are stored, so every pixel byte has a colour.
    const auto rgb = expand_palette(dac);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    png_set_PLTE(s.png, s.info, colours, 256);
    std::vector<png_text> chunks(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(text[i].key.c_str());
        chunks[i].text = const_cast<char*>(text[i].value.c_str());
        chunks[i].text_length = text[i].value.size();
    }
    // Text set before png_write_png goes out with the header information, ahead of the pixels.
    if (!chunks.empty()) png_set_text(s.png, s.info, chunks.data(), static_cast<int>(chunks.size()));
    png_set_compression_level(s.png, compression.level);
    png_set_compression_strategy(s.png, compression.strategy);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, compression.filters);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * width);
    // libpng keeps these row pointers without copying the pixels, so `rows` and `pixels` must both
    // live until png_write_png returns.
    png_set_rows(s.png, s.info, rows.data());
    png_write_png(s.png, s.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return out;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor a thread and level, kept: making one costs more than a small
// picture's compression.
libdeflate_compressor& compressor_at(int level) {
    // Slots 0 to 12 match libdeflate's levels; at() throws std::out_of_range for any other. Being
    // thread-local, a compressor is never shared between threads and needs no lock, but the
    // returned reference must not outlive its thread.
    thread_local std::array<std::unique_ptr<libdeflate_compressor, FreeCompressor>, 13> kept;
    auto& c = kept.at(static_cast<std::size_t>(level));
    if (!c) c.reset(libdeflate_alloc_compressor(level));
    // The slot stays empty after a failure, so a later call tries again.
    if (!c) throw OutputError("libdeflate: out of memory");
    return *c;
}

// PNG integers are big-endian: 320 becomes 00 00 01 40.
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: its length, type and data, and the CRC of type and data.
void append_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    append_u32(out, static_cast<std::uint32_t>(size));
    // An offset, not a pointer, because the inserts below may reallocate `out`. The stored length
    // counts the data alone while the CRC also covers the four type letters: IHDR stores 13 but
    // checks 17 bytes.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    append_u32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + type_at, size + 4)));
}

// The same PNG as libpng writes without filters (IHDR, PLTE, the text chunks,
// the pixels in one IDAT, IEND), the rows each behind a filter byte 0 and deflated whole
// by libdeflate: on the demo's pictures 1.7 times as fast as zlib at the same
// level and 8 % smaller (bench_recorder).
std::vector<std::uint8_t> encode_indexed_by_libdeflate(const std::uint8_t* pixels, int width, int height,
                                                       const Palette& dac, int level,
                                                       const std::vector<PngText>& text) {
    const auto row = static_cast<std::size_t>(width);
    // One extra byte per row holds the filter type. At 320 x 200 that makes 321 * 200 = 64200
    // bytes; row 2 has its filter byte at 642 and its pixels from 643.
    std::vector<std::uint8_t> filtered((row + 1) * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        filtered[y * (row + 1)] = 0;
        std::copy_n(pixels + y * row, row, filtered.begin() + static_cast<std::ptrdiff_t>(y * (row + 1) + 1));
    }
    libdeflate_compressor& compressor = compressor_at(level);
    // The bound is the worst case for this input size, so the buffer is usually larger than the
    // result; IDAT must take `packed_size` bytes, not packed.size(). A result of 0 means the
    // output did not fit.
    std::vector<std::uint8_t> packed(libdeflate_zlib_compress_bound(&compressor, filtered.size()));
    const std::size_t packed_size =
        libdeflate_zlib_compress(&compressor, filtered.data(), filtered.size(), packed.data(), packed.size());
    if (packed_size == 0) throw OutputError("libdeflate: cannot compress image");

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    append_u32(header, static_cast<std::uint32_t>(width));
    append_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, adaptive filters, no interlace
    append_chunk(out, "IHDR", header.data(), header.size());
    const auto rgb = expand_palette(dac);
    append_chunk(out, "PLTE", rgb.data(), rgb.size());
    // A zero byte parts key from value, and the chunk length ends the value: "refresh" with
    // "r8349" takes 7 + 1 + 5 = 13 bytes.
    for (const PngText& t : text) {
        std::vector<std::uint8_t> data(t.key.begin(), t.key.end());
        data.push_back(0);
        data.insert(data.end(), t.value.begin(), t.value.end());
        append_chunk(out, "tEXt", data.data(), data.size());
    }
    append_chunk(out, "IDAT", packed.data(), packed_size);
    append_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

// The clock's name is itself the first key. `refresh` and `moment` both derive from the same
// refresh number, and the views are copied into strings, so the result does not depend on their
// lifetime.
std::vector<PngText> frame_text(const RunClock& clock, std::int64_t refresh, std::string_view pace,
                                std::string_view version) {
    return {{std::string(clock.name), std::to_string(clock.value)},
            {"refresh", std::string("r").append(std::to_string(refresh))},
            {"moment", clock_text(refresh_time_ns(refresh), ClockDigits::thousandths, ClockRounding::up)},
            {"pace", std::string(pace)},
            {"version", std::string(version)}};
}

std::vector<std::uint8_t> encode_indexed_png(const Frame& screen, const Palette& dac, const PngCompression& compression,
                                             const std::vector<PngText>& text) {
    return encode_indexed(screen.data(), screen_width, screen_height, dac, compression, text);
}

// Each output pixel copies the index of the screen pixel its block covers, with no blending, so
// the same palette still fits. With factors 5 and 6, output pixel (7, 13) reads column 7 / 5 = 1
// of row 13 / 6 = 2. Both factors must be at least 1.
void write_enlarged_indexed_png(const std::filesystem::path& path, const Frame& screen, const Palette& dac,
                                int x_factor, int y_factor, Existing existing, const std::vector<PngText>& text) {
    const int width = screen_width * x_factor;
    const int height = screen_height * y_factor;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                screen[static_cast<std::size_t>((y / y_factor) * screen_width + x / x_factor)];
    const auto bytes = encode_indexed(pixels.data(), width, height, dac, single_picture_compression, text);
    OutputFile file(path, Durability::sync_each, existing);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

void write_indexed_png(const std::filesystem::path& path, const Frame& screen, const Palette& dac,
                       Durability durability, const PngCompression& compression, Existing existing,
                       const std::vector<PngText>& text) {
    const auto bytes = encode_indexed_png(screen, dac, compression, text);
    OutputFile file(path, durability, existing);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace treize
