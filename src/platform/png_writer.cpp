#include "platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include "machine/dac.h"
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

std::vector<std::uint8_t> encode_indexed_png(const Frame& screen, const Palette& dac,
                                             const PngCompression& compression) {
    std::vector<std::uint8_t> out;
    PngWriteStruct s;
    if (setjmp(png_jmpbuf(s.png))) throw OutputError("libpng: cannot encode image");
    png_set_write_fn(s.png, &out, append_bytes, flush_nothing);
    png_set_IHDR(s.png, s.info, screen_width, screen_height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const auto rgb = expand_palette(dac);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    png_set_PLTE(s.png, s.info, colours, 256);
    png_set_compression_level(s.png, compression.level);
    png_set_compression_strategy(s.png, compression.strategy);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, compression.filters);
    png_bytep rows[screen_height];
    for (int y = 0; y < screen_height; ++y)
        rows[y] = const_cast<png_bytep>(screen.data() + y * screen_width);
    png_set_rows(s.png, s.info, rows);
    png_write_png(s.png, s.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return out;
}

void write_indexed_png(const std::filesystem::path& path, const Frame& screen, const Palette& dac,
                       Durability durability, const PngCompression& compression, Existing existing) {
    const auto bytes = encode_indexed_png(screen, dac, compression);
    OutputFile file(path, durability, existing);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace treize
