#include "platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include "machine/dac.h"
#include "machine/machine.h"
#include "platform/clock_text.h"
#include "platform/output_file.h"

namespace treize {

namespace {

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

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush_nothing(png_structp) {}

}  // namespace

const PngCompression single_picture_compression{Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};
const PngCompression frame_sequence_compression{2, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};

namespace {

// An indexed picture of `width` x `height` pixels, row-major, in the DAC's colours.
std::vector<std::uint8_t> encode_indexed(const std::uint8_t* pixels, int width, int height, const Palette& dac,
                                         const PngCompression& compression, const std::vector<PngText>& text) {
    std::vector<std::uint8_t> out;
    PngWriteStruct s;
    if (setjmp(png_jmpbuf(s.png))) throw OutputError("libpng: cannot encode image");
    png_set_write_fn(s.png, &out, append_bytes, flush_nothing);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
    if (!chunks.empty()) png_set_text(s.png, s.info, chunks.data(), static_cast<int>(chunks.size()));
    png_set_compression_level(s.png, compression.level);
    png_set_compression_strategy(s.png, compression.strategy);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, compression.filters);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * width);
    png_set_rows(s.png, s.info, rows.data());
    png_write_png(s.png, s.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return out;
}

}  // namespace

std::vector<PngText> frame_text(std::int64_t seed, std::int64_t refresh, std::string_view pace,
                                std::string_view version) {
    return {{"seed", std::to_string(seed)},
            {"refresh", "r" + std::to_string(refresh)},
            {"moment", clock_text(refresh_time_ns(refresh), ClockDigits::thousandths, ClockRounding::down)},
            {"pace", std::string(pace)},
            {"version", std::string(version)}};
}

std::vector<std::uint8_t> encode_indexed_png(const Frame& screen, const Palette& dac, const PngCompression& compression,
                                             const std::vector<PngText>& text) {
    return encode_indexed(screen.data(), screen_width, screen_height, dac, compression, text);
}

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
