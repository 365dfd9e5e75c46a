// Indexed PNG of a screen: pixel values are the colour indices, PLTE the 256
// DAC entries expanded to 8 bits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "machine/vga.h"
#include "platform/output_file.h"

namespace treize {

// Writes the PNG whole or not at all; throws OutputError naming the file.
void write_indexed_png(const std::filesystem::path& path, const Frame& screen, const Palette& dac,
                       Durability durability = Durability::sync_each);

// The same PNG, in memory.
std::vector<std::uint8_t> encode_indexed_png(const Frame& screen, const Palette& dac);

}  // namespace treize
