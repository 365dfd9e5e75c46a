/*
 * Turns 8-bit run-length pictures into a Frame and a 6-bit Palette, and puts into words what a
 * file's header says. A file and a block of memory share decode, which knows its input only as a
 * size and a read callback: it takes the header, then the palette at the end, then feeds the data
 * between them to RunLengthDecoder until the Frame is full or the data runs out. PcxInfo is filled
 * along the way for the functions that describe a file. load_pcx resolves a name through
 * find_picture and turns a failure into a console message and a RunStop.
 */
#include "pictures/pcx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "machine/clock.h"
#include "machine/file_names.h"
#include "machine/machine.h"
#include "pictures/file_descriptor.h"

namespace treize {

// The hex escape ends at the t, which is no hex digit; a letter a to f there would be taken into
// it.
const std::string_view cannot_open_message = "Le fichier n'a pas pu \x88tre ouvert !";
const std::string_view not_8_bit_message = "Erreur: le fichier n'est pas une image 8 bits !\n";

namespace {

constexpr std::uint64_t header_bytes = 128;
static_assert(minimum_pcx_bytes == header_bytes + palette_bytes);
// The encoded data is read in pieces of this size: memory stays the same for a
// picture of 60 KB and for a sparse file of 4 GiB.
constexpr std::size_t piece_bytes = 64 * 1024;
constexpr std::uint8_t palette_marker_byte = 12;

// The PCX run-length code, fed piece by piece. A run byte at the end of one piece
// takes its colour byte from the start of the next.
struct RunLengthDecoder {
    Frame& frame;
    std::int32_t out = 0;
    // Encoded bytes used so far, which the machine time is charged on; what is left of a piece
    // once the Frame is full does not count.
    std::int64_t consumed = 0;
    bool run_pending = false;
    std::int32_t run_count = 0;

    bool full() const { return out == screen_bytes; }

    // Call it with consecutive pieces of the data, in order: out and a pending run carry over from
    // one call to the next.
    void feed(const std::uint8_t* data, std::size_t size) {
        std::size_t i = 0;
        if (run_pending && i < size && out < screen_bytes) {
            run_pending = false;
            fill_run(data[i++]);
        }
        while (i < size && out < screen_bytes) {
            // Below 192 a byte is a pixel; from 192 up it is a count plus 192, so 197 then 7 gives
            // five pixels of colour 7. A count of 0 (byte 192) still uses up its colour byte.
            if (data[i] < 192) {
                // Single pixels come in short stretches between runs: a plain loop
                // over each stretch beats a library call per stretch.
                const std::size_t limit = std::min(size, i + static_cast<std::size_t>(screen_bytes - out));
                // limit bounds the stretch by both the piece and the room left in the Frame, so
                // the loop needs no separate test on out. Its first pass needs no test either: the
                // conditions above have already made it.
                std::uint8_t* to = frame.data() + out;
                const std::size_t start = i;
                do {
                    *to++ = data[i++];
                } while (i < limit && data[i] < 192);
                out += static_cast<std::int32_t>(i - start);
            } else if (i + 1 < size) {
                run_count = data[i] - 192;
                fill_run(data[i + 1]);
                i += 2;
            } else {
                // The count is the last byte of this piece: it is kept in run_count until the next
                // call brings the colour. If no piece follows, the run draws nothing.
                run_pending = true;
                run_count = data[i++] - 192;
            }
        }
        consumed += static_cast<std::int64_t>(i);
    }

    // A run stops at the 64000th pixel; the copies past it are dropped.
    void fill_run(std::uint8_t colour) {
        // With out at 63998, a run of 5 writes 2 pixels and leaves out at exactly 64000, the value
        // that full() compares with.
        const std::int32_t n = std::min(run_count, screen_bytes - out);
        std::uint8_t* to = frame.data() + out;
        for (std::int32_t k = 0; k < n; ++k) to[k] = colour;
        out += n;
    }
};

// Low byte first: 0x3F, 0x01 gives 319.
std::uint16_t little_endian_16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Reads as far as byte 67, so h must point to a whole header.
void take_header_fields(const std::uint8_t* h, PcxInfo& info) {
    info.has_header = true;
    info.manufacturer = h[0];
    info.version = h[1];
    info.encoding = h[2];
    info.bits_per_pixel = h[3];
    info.x_min = little_endian_16(h + 4);
    info.y_min = little_endian_16(h + 6);
    info.x_max = little_endian_16(h + 8);
    info.y_max = little_endian_16(h + 10);
    info.planes = h[65];
    info.bytes_per_line = little_endian_16(h + 66);
}

// The decoding of a file of `size` bytes, whatever holds it: `read(offset, to,
// count)` must deliver exactly `count` bytes or return false.
template <typename Read>
PcxStatus decode(std::uint64_t size, Read&& read, Frame& frame, Palette& palette, PcxInfo& info) {
    info.file_size = size;
    // Left unset when the file is shorter than a header; the size test before header[3]
    // short-circuits, so the unset bytes are not read.
    std::uint8_t header[header_bytes];
    if (size >= header_bytes) {
        if (!read(0, header, header_bytes)) return PcxStatus::not_8_bit;
        take_header_fields(header, info);
    }
    // Too short for a header and a palette: nothing in it can be trusted.
    if (size < minimum_pcx_bytes || header[3] != 8) return PcxStatus::not_8_bit;

    std::uint8_t tail[palette_bytes + 1];
    // In a file of exactly 896 bytes the byte before the palette is the header's last one, so it
    // is not looked at as a marker.
    const bool has_marker_room = size > minimum_pcx_bytes;
    const std::uint64_t tail_bytes = palette_bytes + (has_marker_room ? 1 : 0);
    if (!read(size - tail_bytes, tail, tail_bytes)) return PcxStatus::not_8_bit;
    const std::uint8_t* colours = tail + (has_marker_room ? 1 : 0);
    info.palette_marker = has_marker_room && tail[0] == palette_marker_byte;
    // 8-bit components become 6-bit ones: 255 gives 63. This comes before the pixels, so a read
    // that fails later leaves the new palette in place.
    for (int i = 0; i < palette_bytes; ++i) palette[static_cast<std::size_t>(i)] = colours[i] >> 2;

    RunLengthDecoder decoder{frame};
    // new[] without (): left uninitialised, as make_unique_for_overwrite would (not in
    // the libc++ of Debian's Emscripten).
    const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[piece_bytes]);
    // The marker byte lies inside this range, so data that ends before 64000 pixels goes on to
    // decode it too. At 896 bytes the range is empty: the Frame stays as it was and the status is
    // still ok.
    const std::uint64_t end = size - palette_bytes;
    for (std::uint64_t offset = header_bytes; offset < end && !decoder.full();) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(piece_bytes, end - offset));
        if (!read(offset, piece.get(), count)) return PcxStatus::not_8_bit;
        decoder.feed(piece.get(), count);
        offset += count;
    }
    info.pixels_decoded = decoder.out;
    // The period machine read and decoded every byte that the picture needed.
    charge(Cost::pcx_byte, static_cast<std::int64_t>(minimum_pcx_bytes) + decoder.consumed);
    return PcxStatus::ok;
}

// pread may deliver less than asked, so the loop goes on from where it stopped. Each read names
// its offset, which lets decode take the palette before the pixels without seeking.
bool read_exactly(int fd, std::uint64_t offset, std::uint8_t* to, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::pread(fd, to, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file shrank under us
        to += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

PcxInfo decode_file(const std::filesystem::path& path, Frame& frame, Palette& palette) {
    PcxInfo info;
    // O_NONBLOCK: a FIFO under a picture's name must not hang the open.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        info.status = PcxStatus::cannot_open;
        return info;
    }
    struct stat st {};
    // Asked of the open descriptor rather than the path, so the file examined is the one read. A
    // folder opens without error and is turned away here.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        info.status = PcxStatus::not_8_bit;
        return info;
    }
    info.regular_file = true;
    const auto read = [&](std::uint64_t offset, std::uint8_t* to, std::size_t count) {
        return read_exactly(file.fd, offset, to, count);
    };
    info.status = decode(static_cast<std::uint64_t>(st.st_size), read, frame, palette, info);
    return info;
}

}  // namespace

PcxStatus read_pcx(const std::filesystem::path& path, Frame& frame, Palette& palette) {
    return decode_file(path, frame, palette).status;
}

// The copy checks no bounds: it relies on decode asking only for ranges within the size it was
// given. The status is thus ok or not_8_bit, never cannot_open.
PcxStatus read_pcx_bytes(std::span<const std::uint8_t> file, Frame& frame, Palette& palette) {
    PcxInfo info;
    const auto read = [&](std::uint64_t offset, std::uint8_t* to, std::size_t count) {
        std::memcpy(to, file.data() + offset, count);
        return true;
    };
    return decode(file.size(), read, frame, palette, info);
}

PcxInfo inspect_pcx(const std::filesystem::path& path, Frame& frame, Palette& palette) {
    return decode_file(path, frame, palette);
}

// Meant for a picture that decoded; the zeros of an unfilled PcxInfo would give warnings of their
// own, such as a 1 x 1 window.
std::vector<std::string> pcx_warnings(const PcxInfo& info) {
    std::vector<std::string> warnings;
    if (info.manufacturer != 10)
        warnings.push_back("byte 0 is " + std::to_string(info.manufacturer) + ", not 10: not a PCX header");
    if (info.encoding != 1)
        warnings.push_back("encoding " + std::to_string(info.encoding) + ", not 1: not run-length encoded");
    if (info.width() != screen_width || info.height() != screen_height)
        warnings.push_back("window " + std::to_string(info.width()) + " x " + std::to_string(info.height()) +
                           ", not 320 x 200");
    if (info.planes != 1) warnings.push_back(std::to_string(info.planes) + " planes, not 1");
    if (info.bytes_per_line != screen_width)
        warnings.push_back(std::to_string(info.bytes_per_line) + " bytes per line, not 320");
    if (!info.palette_marker) warnings.push_back("no 256-colour palette marker: colours may be wrong");
    if (info.pixels_decoded < screen_bytes)
        warnings.push_back("decodes only " + std::to_string(info.pixels_decoded) + " of 64000 pixels");
    return warnings;
}

std::string describe_header(const PcxInfo& info) {
    return std::to_string(info.bits_per_pixel) + " bits per pixel, " + std::to_string(info.planes) +
           (info.planes == 1 ? " plane, " : " planes, ") + "window " + std::to_string(info.width()) + " x " +
           std::to_string(info.height()) + ", " + std::to_string(info.bytes_per_line) + " bytes per line";
}

// The order matters: file_size is still 0 for something that is not a regular file, and would
// otherwise be reported as too short.
std::string refusal_reason(const PcxInfo& info) {
    if (!info.regular_file) return "not a regular file";
    if (info.file_size < minimum_pcx_bytes)
        return std::to_string(info.file_size) + " bytes, too short for a header and a palette";
    if (info.bits_per_pixel != 8) return describe_header(info) + ", not an 8-bit picture";
    return "cannot be read";
}

std::optional<std::filesystem::path> find_picture(const std::filesystem::path& folder,
                                                  std::string_view name) {
    const std::filesystem::path exact = folder / std::filesystem::path(name);
    std::error_code error;
    const auto status = std::filesystem::symlink_status(exact, error);
    // Only a definite absence starts the search. The link itself is examined, so a dangling one
    // counts as present and fails later, at the open.
    if (status.type() != std::filesystem::file_type::not_found) return exact;

    // Only the last component is matched without regard to case; folders within the name must be
    // spelt exactly.
    const std::string wanted = exact.filename().string();
    std::filesystem::path parent = exact.parent_path();
    if (parent.empty()) parent = ".";
    std::optional<std::string> best;
    // A folder that cannot be opened gives an end iterator, so the loop is skipped and the result
    // is nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string candidate = entry.path().filename().string();
        // Directory order is unspecified, so the smallest name is kept: TEXTE.PCX wins over
        // Texte.pcx wherever each is listed.
        if (same_name_any_case(candidate, wanted) && (!best || candidate < *best)) best = candidate;
    }
    if (!best) return std::nullopt;
    return parent / *best;
}

Palette load_pcx(Frame& frame, std::string_view file_name) {
    Palette palette{};
    const auto path = find_picture(machine().options.picture_folder, file_name);
    // A name with no match is reported just like a file that would not open.
    const PcxStatus status = path ? read_pcx(*path, frame, palette) : PcxStatus::cannot_open;
    if (status == PcxStatus::ok) return palette;
    write_console(status == PcxStatus::cannot_open ? cannot_open_message : not_8_bit_message);
    throw RunStop{1};
}

}  // namespace treize
