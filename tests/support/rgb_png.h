// A PNG as a test reads it back in 8-bit RGB, whatever its own form, through
// libpng's simplified reader.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace treize::testing {

struct RgbPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, 3 bytes a pixel
};

// Empty (width 0) when the file cannot be read as a PNG.
inline RgbPng read_rgb_png(const std::filesystem::path& path) {
    RgbPng out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    return out;
}

}  // namespace treize::testing
