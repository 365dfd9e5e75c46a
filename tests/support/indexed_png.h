// An indexed PNG as a test reads it back: its size, its pixels' colour indices,
// its palette and its text chunks, through libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace treize::testing {

struct IndexedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;   // row-major colour indices
    std::vector<std::uint8_t> palette;  // 8-bit red, green, blue per entry
    bool indexed = false;
    std::vector<std::pair<std::string, std::string>> text;  // the text chunks' keys and values, in order
};

// Empty (width 0) when the file cannot be read as a PNG.
inline IndexedPng read_indexed_png(const std::filesystem::path& path) {
    IndexedPng image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        const int width = static_cast<int>(png_get_image_width(png, info));
        const int height = static_cast<int>(png_get_image_height(png, info));
        image.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        for (int i = 0; i < count; ++i) image.palette.insert(image.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
        png_bytepp rows = png_get_rows(png, info);
        const std::size_t row_bytes = png_get_rowbytes(png, info);
        for (int y = 0; y < height; ++y) image.pixels.insert(image.pixels.end(), rows[y], rows[y] + row_bytes);
        png_textp chunks = nullptr;
        const int chunk_count = png_get_text(png, info, &chunks, nullptr);
        for (int i = 0; i < chunk_count; ++i)
            image.text.emplace_back(chunks[i].key, std::string(chunks[i].text, chunks[i].text_length));
        image.width = width;
        image.height = height;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

}  // namespace treize::testing
