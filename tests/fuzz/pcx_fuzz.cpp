// libFuzzer target for the picture reader. Each input is a whole file: it goes
// through load_pcx as the demo calls it (a file in a picture folder: name lookup,
// open, header, palette, piece-wise decoding, the message and RunStop on failure)
// and through read_pcx_bytes, and both must agree with a plain in-memory decoding
// written straight from the file format. A crash, a sanitizer report or any
// disagreement is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "machine/vga.h"
#include "machine/machine.h"
#include "pictures/pcx.h"

namespace {

using namespace treize;

constexpr std::size_t header_bytes = 128;
constexpr std::size_t minimum_file_bytes = header_bytes + palette_bytes;

// The format as the demo reads it, with nothing but index arithmetic on the
// whole file: false when the file is not a picture it would show.
bool reference_decode(std::span<const std::uint8_t> file, Frame& frame, Palette& palette) {
    if (file.size() < minimum_file_bytes || file[3] != 8) return false;
    const std::size_t end = file.size() - palette_bytes;
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = file[end + i] >> 2;
    std::size_t p = header_bytes;
    std::size_t o = 0;
    while (o < frame.size() && p < end) {
        const std::uint8_t b = file[p];
        if (b < 192) {
            frame[o++] = b;
            ++p;
            continue;
        }
        if (p + 1 >= end) break;  // a run byte with no colour byte after it
        for (int n = b - 192; n > 0 && o < frame.size(); --n) frame[o++] = file[p + 1];
        p += 2;
    }
    return true;
}

// What a Frame holds before the reader writes it, so that pixels left alone show.
void fill_before(Frame& frame) {
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + 3);
}

void remove_scratch_folder();

// A finding ends the process through abort(), which runs no atexit handler:
// the scratch folder goes first.
void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "pcx_fuzz: %s\n", what);
    remove_scratch_folder();
    std::abort();
}

struct Harness {
    std::filesystem::path folder;
    std::filesystem::path picture;
    Machine machine;
    MachineSession session{machine};

    explicit Harness(std::filesystem::path where)
        : folder(std::move(where)), picture(folder / "texte.pcx"), machine(options_for(folder)) {}

    static MachineOptions options_for(const std::filesystem::path& folder) {
        MachineOptions options;
        options.seed = 1;
        options.picture_folder = folder;
        return options;
    }
};

Harness* harness;

void remove_scratch_folder() {
    if (!harness) return;
    std::error_code ignored;
    std::filesystem::remove_all(harness->folder, ignored);
}

void write_whole_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0, "cannot create the picture file");
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        require(put > 0, "cannot write the picture file");
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's messages go to standard output; libFuzzer reports on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    // scripts/fuzz names a folder that it removes however the target ends.
    const char* shm = "/dev/shm";
    const char* given = std::getenv("TREIZE_FUZZ_SCRATCH");
    std::filesystem::path base = given && *given                    ? std::filesystem::path(given)
                                 : std::filesystem::is_directory(shm) ? shm
                                                                      : std::filesystem::temp_directory_path();
    std::string pattern = (base / "treize-pcx-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    harness = new Harness(pattern);
    std::atexit(remove_scratch_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);

    Frame expected_frame;
    Palette expected_palette{};
    fill_before(expected_frame);
    const bool shown = reference_decode(file, expected_frame, expected_palette);

    Frame frame;
    Palette palette{};
    fill_before(frame);
    const PcxStatus status = read_pcx_bytes(file, frame, palette);
    require((status == PcxStatus::ok) == shown, "read_pcx_bytes and the format disagree on whether it is a picture");
    if (shown) {
        require(frame == expected_frame, "read_pcx_bytes decoded other pixels");
        require(palette == expected_palette, "read_pcx_bytes read another palette");
    }

    write_whole_file(harness->picture, data, size);
    fill_before(frame);
    bool loaded = false;
    try {
        palette = load_pcx(frame, "TEXTE.PCX");
        loaded = true;
    } catch (const RunStop& stop) {
        require(stop.status == 1, "load_pcx stopped the run with a status other than 1");
    }
    require(loaded == shown, "load_pcx and the format disagree on whether it is a picture");
    if (loaded) {
        require(frame == expected_frame, "load_pcx decoded other pixels");
        require(palette == expected_palette, "load_pcx read another palette");
    }
    return 0;
}
