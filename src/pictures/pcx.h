// The PCX picture reader: 320 x 200 pictures of 8 bits per pixel, run-length
// encoded, with a 256-colour palette in their last 768 bytes.
//
// The reader looks at one header byte only (bits per pixel, which must be 8) and
// always decodes one stream of 64000 pixels, row by row; the other header fields
// are read for the tools (inspect_pcx), never used to decode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/file_names.h"
#include "machine/vga.h"

namespace treize {

// The smallest file that holds a header and a palette.
inline constexpr std::uint64_t minimum_pcx_bytes = 896;

// Decodes the picture `file_name` of the run's picture folder into `frame` and
// returns its palette in 6-bit form. A picture that cannot be shown ends the run:
// the reader's message goes to the machine's console and RunStop{1} is thrown.
Palette load_pcx(Frame& frame, std::string_view file_name);

enum class PcxStatus : std::uint8_t {
    ok,
    cannot_open,  // no such file, or no permission to open it
    not_8_bit,    // bits per pixel not 8; also shorter than 896 bytes, not a regular file, unreadable
};

// The non-exiting reader. On ok, `palette` holds the file's last 768 bytes >> 2 and
// `frame` the decoded pixels; pixels past the end of the encoded data keep what the
// Frame held. On failure the Frame may be partly written. Memory stays bounded
// whatever the file's size: the data is read in fixed-size pieces and reading stops
// once 64000 pixels are out.
PcxStatus read_pcx(const std::filesystem::path& path, Frame& frame, Palette& palette);

// The same decoding of a whole file held in memory.
PcxStatus read_pcx_bytes(std::span<const std::uint8_t> file, Frame& frame, Palette& palette);

// What the tools report about a file: its header fields and how far it decodes.
struct PcxInfo {
    PcxStatus status = PcxStatus::cannot_open;
    bool regular_file = false;  // opened and found to be a regular file
    std::uint64_t file_size = 0;
    bool has_header = false;  // the file holds the 128 header bytes
    std::uint8_t manufacturer = 0;
    std::uint8_t version = 0;
    std::uint8_t encoding = 0;
    std::uint8_t bits_per_pixel = 0;
    std::uint16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::uint8_t planes = 0;
    std::uint16_t bytes_per_line = 0;
    bool palette_marker = false;     // byte 12 just before the last 768 bytes
    std::int32_t pixels_decoded = 0; // of 64000; meaningful when status is ok

    std::int32_t width() const { return std::int32_t{x_max} - x_min + 1; }
    std::int32_t height() const { return std::int32_t{y_max} - y_min + 1; }
};

// Reads and decodes `path` as read_pcx does, into `frame` and `palette`, and
// describes it. info.status is what read_pcx would return.
PcxInfo inspect_pcx(const std::filesystem::path& path, Frame& frame, Palette& palette);

// The ways in which the demo would show a readable picture wrong, one short phrase
// each ("window 640 x 480, not 320 x 200"); empty when it shows right.
std::vector<std::string> pcx_warnings(const PcxInfo& info);

// The header fields that decide how the demo reads a picture, in one phrase
// ("8 bits per pixel, 1 plane, window 320 x 200, 320 bytes per line").
std::string describe_header(const PcxInfo& info);

// Why the demo takes a file that opened for one that is not an 8-bit picture
// (status not_8_bit), in one phrase: "not a regular file", "412 bytes, too
// short for a header and a palette", "<header>, not an 8-bit picture", or
// "cannot be read".
std::string refusal_reason(const PcxInfo& info);

// Where the picture `name` of `folder` is: the exact name when it exists,
// otherwise the first entry, in byte order of names, that matches it without
// regard to ASCII case (pictures from DOS archives come as TEXTE.PCX).
std::optional<std::filesystem::path> find_picture(const std::filesystem::path& folder,
                                                  std::string_view name);

// The reader's two messages as stored, in code page 437.
extern const std::string_view cannot_open_message;
extern const std::string_view not_8_bit_message;

}  // namespace treize
