// Indexed PNG of a screen: pixel values are the colour indices, PLTE the 256
// DAC entries expanded to 8 bits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "machine/vga.h"
#include "platform/output_file.h"
#include "platform/run_clock.h"

namespace treize {

// Which library packs the pixel rows: zlib under libpng, or libdeflate, which
// takes the rows unfiltered in one call (its level alone counts then).
enum class PngDeflater : std::uint8_t { zlib, libdeflate };

// How the pixel rows are packed: zlib's level and strategy, libpng's row
// filters, and the library that does it.
struct PngCompression {
    int level;
    int strategy;
    int filters;
    PngDeflater deflater = PngDeflater::zlib;
};

// zlib's default level, no row filter (libpng's choice for indexed colour): for
// the few pictures written one at a time (snapshots, decoded pictures).
extern const PngCompression single_picture_compression;
// A faster level for a recording's thousands of frames, through libdeflate
// (bench/recorder.cpp measures every level of both libraries on the demo's
// own pictures).
extern const PngCompression frame_sequence_compression;

// A tEXt chunk: what a picture says of the frame it holds.
struct PngText {
    std::string key;
    std::string value;
};

// The run a picture comes from, as its text chunks name it beside what is
// the picture's own (its refresh, its scene).
struct RunFacts {
    RunClock clock;
    std::string pace;
    std::string version;
};

// The chunks that let a frame of the demo be made again: the run's clock
// (`seed` or `clock`, as the option that makes it again), the refresh as a
// moment names it (r8349), its time as the moment that means it (1:59.125), the pace and the version that
// made it.
std::vector<PngText> frame_text(const RunClock& clock, std::int64_t refresh, std::string_view pace,
                                std::string_view version);

// Writes the PNG whole or not at all; throws OutputError naming the file.
// The text chunks, when there are any, come before the pixels.
void write_indexed_png(const std::filesystem::path& path, const Frame& screen, const Palette& dac,
                       Durability durability = Durability::sync_each,
                       const PngCompression& compression = single_picture_compression,
                       Existing existing = Existing::keep, const std::vector<PngText>& text = {});

// The same picture enlarged into blocks of `x_factor` x `y_factor` pixels
// (5 x 6 makes the 1600 x 1200 of a 4:3 monitor), written whole or not at all.
void write_enlarged_indexed_png(const std::filesystem::path& path, const Frame& screen, const Palette& dac,
                                int x_factor, int y_factor, Existing existing = Existing::keep,
                                const std::vector<PngText>& text = {});

// The same PNG, in memory.
std::vector<std::uint8_t> encode_indexed_png(const Frame& screen, const Palette& dac,
                                             const PngCompression& compression = single_picture_compression,
                                             const std::vector<PngText>& text = {});

}  // namespace treize
