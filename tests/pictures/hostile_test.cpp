// Files that are not the pictures the demo expects, each made by a helper below:
// every one gives the reader's decided outcome (a picture, or the end of the run
// with one of its two messages), never a crash, a hang, a read outside the file or
// memory that grows with the file's size.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/pcx.h"
#include "support/test_machine.h"

namespace treize {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t header_bytes = 128;
constexpr std::uint8_t marker = 12;

// What the Frame holds before a read, so that every pixel the reader writes shows.
std::uint8_t before(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 3); }

std::unique_ptr<Frame> frame_before() {
    auto frame = std::make_unique<Frame>();
    for (std::size_t i = 0; i < frame->size(); ++i) (*frame)[i] = before(i);
    return frame;
}

Bytes header(std::uint8_t bits_per_pixel = 8) {
    Bytes h(header_bytes, 0);
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = bits_per_pixel;
    h[8] = 319 & 0xff, h[9] = 319 >> 8, h[10] = 199;  // window 0,0 .. 319,199
    h[65] = 1, h[66] = 320 & 0xff, h[67] = 320 >> 8;  // one plane, 320 bytes per line
    return h;
}

// Palette bytes i * 3 + 1 (mod 256): every entry differs, and the 6-bit form shows the shift.
Bytes palette_block() {
    Bytes p(palette_bytes);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return p;
}

Palette palette_of_block() {
    const Bytes block = palette_block();
    Palette p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = block[i] >> 2;
    return p;
}

// A whole file: header, encoded pixels, optionally the marker, the palette.
Bytes picture(const Bytes& encoded, std::uint8_t bits_per_pixel = 8, bool with_marker = true) {
    Bytes file = header(bits_per_pixel);
    file.insert(file.end(), encoded.begin(), encoded.end());
    if (with_marker) file.push_back(marker);
    const Bytes p = palette_block();
    file.insert(file.end(), p.begin(), p.end());
    return file;
}

// 64000 literal pixels, colour i % 192 (all below the run bytes).
Bytes literal_pixels() {
    Bytes encoded(screen_bytes);
    for (std::size_t i = 0; i < encoded.size(); ++i) encoded[i] = static_cast<std::uint8_t>(i % 192);
    return encoded;
}

void append_runs(Bytes& encoded, int runs, int count, std::uint8_t colour) {
    for (int i = 0; i < runs; ++i) {
        encoded.push_back(static_cast<std::uint8_t>(192 + count));
        encoded.push_back(colour);
    }
}

void write_file(const fs::path& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

long max_rss_kb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One row of the table: how its texte.pcx is made, what the reader says of it,
// and what a successful read leaves in the Frame and Palette.
struct Made {
    fs::path path;
    std::optional<Bytes> bytes;  // the whole file, when it is small enough to hold
};

struct Row {
    const char* name;
    std::function<Made(const fs::path& folder)> make;
    PcxStatus status;
    std::function<void(const Frame&, const Palette&)> check;
};

Made small_file(const fs::path& folder, Bytes bytes) {
    Made made{folder / "texte.pcx", std::move(bytes)};
    write_file(made.path, *made.bytes);
    return made;
}

std::function<Made(const fs::path&)> file_of(std::function<Bytes()> bytes) {
    return [bytes](const fs::path& folder) { return small_file(folder, bytes()); };
}

// A file of `size` bytes whose byte 3 is 8 and whose other bytes are 0.
std::function<Made(const fs::path&)> eight_bit_prefix(std::size_t size) {
    return file_of([size] {
        Bytes b(size, 0);
        if (size > 3) b[3] = 8;
        return b;
    });
}

void frame_unchanged(const Frame& frame, const Palette& palette) {
    for (std::size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], before(i)) << "pixel " << i;
    EXPECT_EQ(palette, palette_of_block());
}

void literal_frame(const Frame& frame, const Palette& palette) {
    for (std::size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], i % 192) << "pixel " << i;
    EXPECT_EQ(palette, palette_of_block());
}

// Pixels [0, n) are colour i % 192 and the rest keep what the Frame held.
std::function<void(const Frame&, const Palette&)> literal_then_unchanged(std::size_t n) {
    return [n](const Frame& frame, const Palette& palette) {
        for (std::size_t i = 0; i < frame.size(); ++i)
            ASSERT_EQ(frame[i], i < n ? i % 192 : before(i)) << "pixel " << i;
        EXPECT_EQ(palette, palette_of_block());
    };
}

Made sparse_four_gib(const fs::path& folder) {
    // A header, two runs of 63 pixels of colour 200, then the hole: zero bytes,
    // read as pixels of colour 0, up to 4 GiB. The palette is hole too.
    Made made{folder / "texte.pcx", std::nullopt};
    Bytes start = header();
    append_runs(start, 2, 63, 200);
    write_file(made.path, start);
    EXPECT_EQ(::truncate(made.path.c_str(), off_t{4} << 30), 0) << "cannot make a 4 GiB sparse file";
    return made;
}

void sparse_frame(const Frame& frame, const Palette& palette) {
    for (std::size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], i < 126 ? 200 : 0) << "pixel " << i;
    EXPECT_EQ(palette, Palette{});
}

Made ten_megabytes_of_empty_runs(const fs::path& folder) {
    // Written piece by piece, so that the test itself stays small in memory.
    Made made{folder / "texte.pcx", std::nullopt};
    const int fd = ::open(made.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    const Bytes h = header();
    EXPECT_EQ(::write(fd, h.data(), h.size()), static_cast<ssize_t>(h.size()));
    Bytes piece;
    append_runs(piece, 32 * 1024, 0, 77);
    for (int i = 0; i < 10 * 1024 * 1024 / static_cast<int>(piece.size()); ++i)
        EXPECT_EQ(::write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    const Bytes p = palette_block();
    EXPECT_EQ(::write(fd, p.data(), p.size()), static_cast<ssize_t>(p.size()));
    ::close(fd);
    return made;
}

Made folder_named_texte(const fs::path& folder) {
    fs::create_directory(folder / "texte.pcx");
    return {folder / "texte.pcx", std::nullopt};
}

Made fifo_named_texte(const fs::path& folder) {
    const fs::path path = folder / "texte.pcx";
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return {path, std::nullopt};
}

std::vector<Row> hostile_rows() {
    std::vector<Row> rows = {
        {"empty", eight_bit_prefix(0), PcxStatus::not_8_bit, nullptr},
        {"three_bytes", eight_bit_prefix(3), PcxStatus::not_8_bit, nullptr},
        {"127_bytes", eight_bit_prefix(127), PcxStatus::not_8_bit, nullptr},
        {"128_bytes_header_only", eight_bit_prefix(128), PcxStatus::not_8_bit, nullptr},
        {"895_bytes", eight_bit_prefix(895), PcxStatus::not_8_bit, nullptr},
        {"896_bytes_header_and_palette", file_of([] { return picture({}, 8, false); }), PcxStatus::ok,
         frame_unchanged},
        {"bits_0", file_of([] { return picture(literal_pixels(), 0); }), PcxStatus::not_8_bit, nullptr},
        {"bits_1", file_of([] { return picture(literal_pixels(), 1); }), PcxStatus::not_8_bit, nullptr},
        {"bits_4", file_of([] { return picture(literal_pixels(), 4); }), PcxStatus::not_8_bit, nullptr},
        {"bits_24", file_of([] { return picture(literal_pixels(), 24); }), PcxStatus::not_8_bit, nullptr},
        {"bits_8", file_of([] { return picture(literal_pixels(), 8); }), PcxStatus::ok, literal_frame},
        {"palette_marker_missing", file_of([] { return picture(literal_pixels(), 8, false); }), PcxStatus::ok,
         literal_frame},
        // The run byte's colour would be the palette's first byte: it must not be taken.
        {"run_byte_last", file_of([] {
             Bytes encoded = literal_pixels();
             encoded.resize(1000);
             encoded.push_back(192 + 5);
             return picture(encoded, 8, false);
         }),
         PcxStatus::ok, literal_then_unchanged(1000)},
        {"runs_of_count_0_only", file_of([] {
             Bytes encoded;
             append_runs(encoded, 40000, 0, 99);
             // No marker: with no pixel out yet it would be decoded as pixel 0.
             return picture(encoded, 8, false);
         }),
         PcxStatus::ok, frame_unchanged},
        // 1015 runs of 63 end 55 pixels short; a run of 63 of colour 150 fills those
        // 55, and the runs of colour 170 after it are past the end.
        {"runs_overshoot", file_of([] {
             Bytes encoded;
             append_runs(encoded, 1015, 63, 120);
             append_runs(encoded, 1, 63, 150);
             append_runs(encoded, 50, 63, 170);
             return picture(encoded);
         }),
         PcxStatus::ok,
         [](const Frame& frame, const Palette&) {
             for (std::size_t i = 0; i < frame.size(); ++i)
                 ASSERT_EQ(frame[i], i < 1015 * 63 ? 120 : 150) << "pixel " << i;
         }},
        {"ten_megabytes_of_count_0_runs", ten_megabytes_of_empty_runs, PcxStatus::ok, frame_unchanged},
        {"sparse_4_gib", sparse_four_gib, PcxStatus::ok, sparse_frame},
        {"folder_named_texte_pcx", folder_named_texte, PcxStatus::not_8_bit, nullptr},
    };
    return rows;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class HostileFile : public ::testing::TestWithParam<Row> {};

// What load_pcx does with the row's texte.pcx in a run: return the palette and
// write nothing, or write the message and end the run with status 1.
void expect_load_outcome(const fs::path& folder, PcxStatus status, const Palette& read_palette) {
    auto options = testing::TestMachine::default_options();
    options.picture_folder = folder;
    testing::TestMachine tm(options);
    auto frame = frame_before();
    std::optional<int> stopped;
    Palette palette{};
    try {
        palette = load_pcx(*frame, "texte.pcx");
    } catch (const RunStop& stop) {
        stopped = stop.status;
    }
    const std::vector<std::string>& out = tm.log.messages;
    if (status == PcxStatus::ok) {
        EXPECT_FALSE(stopped) << "load_pcx ended the run";
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(palette, read_palette);
    } else {
        EXPECT_EQ(stopped, 1);
        const std::string_view message =
            status == PcxStatus::cannot_open ? cannot_open_message : not_8_bit_message;
        EXPECT_EQ(out, std::vector<std::string>{std::string(message)});
    }
}

TEST_P(HostileFile, GivesItsOutcome) {
    const Row& row = GetParam();
    const fs::path folder = testing::fresh_test_folder();
    const Made made = row.make(folder);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the fixture could not be made";

    auto frame = frame_before();
    Palette palette{};
    const long rss_before = max_rss_kb();
    EXPECT_EQ(read_pcx(made.path, *frame, palette), row.status);
    // A functional bound, not a speed one: the reader holds a few pieces of the
    // file, never the file; 16 MB is far below the 10 MB and 4 GiB rows' sizes
    // plus what their Frame would need if copied whole.
    EXPECT_LT(max_rss_kb() - rss_before, 16 * 1024) << "memory grew with the file";
    if (row.status == PcxStatus::ok && row.check) row.check(*frame, palette);

    if (made.bytes) {
        // The same bytes in memory, in a heap block of exactly their size, so that
        // a read past the end is a sanitizer report.
        const auto exact = std::make_unique<std::uint8_t[]>(made.bytes->size());
        std::copy(made.bytes->begin(), made.bytes->end(), exact.get());
        auto in_memory = frame_before();
        Palette memory_palette{};
        EXPECT_EQ(read_pcx_bytes({exact.get(), made.bytes->size()}, *in_memory, memory_palette), row.status);
        if (row.status == PcxStatus::ok) {
            EXPECT_EQ(*in_memory, *frame);
            EXPECT_EQ(memory_palette, palette);
        }
    }

    expect_load_outcome(folder, row.status, palette);
    // Kept when the row fails, to look at; otherwise gone (one of them says 4 GiB).
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFile, ::testing::ValuesIn(hostile_rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(HostileSpecialFile, WithoutReadPermissionCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: a file without read permission is still readable";
    const fs::path folder = testing::fresh_test_folder();
    const fs::path path = folder / "texte.pcx";
    write_file(path, picture(literal_pixels()));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    auto frame = frame_before();
    Palette palette{};
    EXPECT_EQ(read_pcx(path, *frame, palette), PcxStatus::cannot_open);
    expect_load_outcome(folder, PcxStatus::cannot_open, palette);
}

// A FIFO under the picture's name must neither hang the open nor the read. The
// read runs in a child process, so that a hang fails this test instead of
// stopping the suite.
TEST(HostileSpecialFile, FifoNamedLikeThePictureIsRefusedWithoutWaiting) {
    const fs::path folder = testing::fresh_test_folder();
    const Made made = fifo_named_texte(folder);
    ASSERT_FALSE(HasFailure());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto frame = frame_before();
        Palette palette{};
        const PcxStatus status = read_pcx(made.path, *frame, palette);
        ::_exit(status == PcxStatus::not_8_bit ? 0 : 1);
    }
    int wait_status = 0;
    pid_t done = 0;
    for (int tenth = 0; tenth < 300 && done == 0; ++tenth) {
        done = ::waitpid(child, &wait_status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &wait_status, 0);
        FAIL() << "read_pcx was still waiting on the FIFO after 30 seconds";
    }
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0) << "read_pcx did not refuse the FIFO as not a picture";

    // And in a run: the second message, status 1.
    Palette unused{};
    expect_load_outcome(folder, PcxStatus::not_8_bit, unused);
}

}  // namespace
}  // namespace treize
