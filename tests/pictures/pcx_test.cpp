/*
 * Checks the reading of 8-bit PCX pictures at three levels: bytes in memory, files on disk, and
 * load_pcx inside a test machine. The decoding cases describe a picture in a PcxFixture, turn it
 * into bytes or a file, and decode it into a frame filled beforehand with a marker value.
 * expect_frame then compares the decoded pixels and demands that the marker value survives behind
 * them, so a write too many fails just like a wrong pixel.
 */
#include "pictures/pcx.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "machine/machine.h"
#include "support/pcx_fixture.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using testing::PcxFixture;
using testing::pcx_bytes;
using testing::write_pcx;

constexpr std::uint8_t untouched = 0xAB;

// Frames start from this fill because expect_frame recognises a pixel that was not written by this
// value alone. A zero-filled frame could not show whether colour 0 had been decoded.
std::unique_ptr<Frame> marked_frame() {
    auto frame = std::make_unique<Frame>();
    frame->fill(untouched);
    return frame;
}

// The modulo keeps each byte at 191 or below, under the range where a byte is a run count, so one
// vector serves both as encoded data and as the pixels expected from it. With first = 5, index 186
// gives 191 and index 187 wraps to 0.
std::vector<std::uint8_t> literals(std::size_t count, std::uint8_t first = 0) {
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((first + i) % 192);
    return out;
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What the frame must hold: `pixels` from the start, the rest untouched.
void expect_frame(const Frame& frame, const std::vector<std::uint8_t>& pixels) {
    // The size check comes first because the comparison and the iterator offset below would
    // otherwise run past the frame. A failed ASSERT here returns from this helper only; the
    // calling test goes on.
    ASSERT_LE(pixels.size(), frame.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), frame.begin()));
    // The search starts at pixels.size(), so an empty `pixels` demands that the whole frame is
    // untouched, which is how refused files are checked.
    const auto rest = std::find_if(frame.begin() + static_cast<std::ptrdiff_t>(pixels.size()), frame.end(),
                                   [](std::uint8_t v) { return v != untouched; });
    EXPECT_EQ(rest, frame.end()) << "pixel " << (rest - frame.begin()) << " written past the decoded data";
}

struct DecodeCase {
    const char* what;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> pixels;
};

TEST(PcxDecode, RunLengthCodeAsTheDemoReadsIt) {
    const std::vector<std::uint8_t> sixty_three(63, 9);
    // A byte from 192 up is a count of byte - 192, and the byte after it is the colour even when
    // that is itself 192 or more: {193, 200} is one pixel of 200. In the run that is cut short,
    // 212 asks for 20 pixels after 63990, only 10 fit into 64000, and the 3s behind it must not
    // show up.
    const std::vector<DecodeCase> cases = {
        {"64000 bytes below 192 are the picture byte for byte", literals(64000), literals(64000)},
        {"255, v writes 63 pixels of v", {255, 9}, sixty_three},
        {"193, 200 writes one pixel of 200", {193, 200, 7}, {200, 7}},
        {"192, v writes nothing and uses both bytes", {192, 5, 7, 192, 200, 8}, {7, 8}},
        {"a run byte with no colour after it ends the data", {1, 2, 200}, {1, 2}},
        {"data that runs out leaves the rest as it was", literals(100), literals(100)},
        {"a run of 20 ten pixels before the end fills those ten and stops",
         concat({literals(63990), {212, 7}, {3, 3, 3}}),
         concat({literals(63990), std::vector<std::uint8_t>(10, 7)})},
        {"runs of 0 do not count against the picture: a valid file past 128000 data bytes",
         [] {
             // The 64000 pairs add 128000 bytes and no pixel, so the picture begins only after
             // them. A decoder that limited its input to twice the pixel count would stop before
             // the first literal.
             std::vector<std::uint8_t> d;
             for (int i = 0; i < 64000; ++i) d.insert(d.end(), {192, 77});
             const auto tail = literals(64000, 5);
             d.insert(d.end(), tail.begin(), tail.end());
             return d;
         }(),
         literals(64000, 5)},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        PcxFixture f;
        f.data = c.data;
        // With the marker on, its byte 12 would follow the data and change the short cases: {1, 2,
        // 200} would take it as the colour of a run of 8 instead of ending without one.
        f.marker = false;
        auto frame = marked_frame();
        Palette palette{};
        ASSERT_EQ(read_pcx_bytes(pcx_bytes(f), *frame, palette), PcxStatus::ok);
        expect_frame(*frame, c.pixels);
    }
}

// The palette marker is the last byte of the encoded stretch: a picture that is
// short of pixels decodes it as one more pixel of colour 12.
TEST(PcxDecode, ShortPictureDecodesItsPaletteMarker) {
    PcxFixture f;
    f.data = {1, 2};
    auto frame = marked_frame();
    Palette palette{};
    ASSERT_EQ(read_pcx_bytes(pcx_bytes(f), *frame, palette), PcxStatus::ok);
    expect_frame(*frame, {1, 2, 12});
}

TEST(PcxDecode, PaletteIsTheLastBytesShiftedToSixBits) {
    PcxFixture f;
    f.data = literals(10);
    // The values lie around the steps of a division by 4: 3 becomes 0 and 4 becomes 1, 128 becomes
    // 32, and 252 and 255 both become 63, the highest six-bit level.
    const std::uint8_t bytes[] = {0, 3, 4, 128, 255, 252};
    for (std::size_t i = 0; i < f.palette.size(); ++i) f.palette[i] = bytes[i % 6];
    // No marker: the palette is still the last 768 bytes, whatever comes before.
    f.marker = false;
    auto frame = marked_frame();
    Palette palette{};
    ASSERT_EQ(read_pcx_bytes(pcx_bytes(f), *frame, palette), PcxStatus::ok);
    const std::uint8_t expected[] = {0, 0, 1, 32, 63, 63};
    for (std::size_t i = 0; i < palette.size(); ++i) ASSERT_EQ(palette[i], expected[i % 6]) << "byte " << i;
    // The palette bytes are never decoded as pixels.
    expect_frame(*frame, literals(10));
}

TEST(PcxDecode, OnlyBitsPerPixelDecides) {
    struct Case {
        const char* what;
        std::uint8_t bits, planes;
        std::uint16_t width, height, bytes_per_line;
        PcxStatus status;
    };
    const Case cases[] = {
        {"two colours", 1, 1, 320, 200, 40, PcxStatus::not_8_bit},
        {"sixteen colours", 4, 1, 320, 200, 160, PcxStatus::not_8_bit},
        {"2 bits, the rest of the header right", 2, 1, 320, 200, 320, PcxStatus::not_8_bit},
        {"24-bit as three planes of 8", 8, 3, 320, 200, 320, PcxStatus::ok},
        {"another window size", 8, 1, 640, 480, 640, PcxStatus::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row carries the same 64000 literals whatever its header says, so the accepted rows
        // must give the same frame: neither three planes nor a 640 x 480 window changes where a
        // pixel goes.
        PcxFixture f{c.bits, c.planes, c.width, c.height, c.bytes_per_line, literals(64000)};
        auto frame = marked_frame();
        Palette palette{};
        ASSERT_EQ(read_pcx_bytes(pcx_bytes(f), *frame, palette), c.status);
        if (c.status == PcxStatus::ok) expect_frame(*frame, literals(64000));
    }
}

TEST(PcxDecode, FilesTooShortForHeaderAndPaletteAreNot8Bit) {
    auto frame = marked_frame();
    // The header takes 128 bytes and the palette 768, so 895 is one byte short of the smallest
    // file accepted. One frame serves all the sizes, since no refused file may write to it.
    for (const std::size_t size : {0, 3, 4, 127, 128, 500, 895}) {
        SCOPED_TRACE(size);
        PcxFixture f;
        std::vector<std::uint8_t> bytes = pcx_bytes(f);  // exactly 897 bytes
        bytes.resize(size);
        Palette palette{};
        EXPECT_EQ(read_pcx_bytes(bytes, *frame, palette), PcxStatus::not_8_bit);
        expect_frame(*frame, {});
    }
    // 896 bytes: header and palette with no data between them decode no pixel.
    PcxFixture f;
    f.marker = false;
    Palette palette{};
    EXPECT_EQ(read_pcx_bytes(pcx_bytes(f), *frame, palette), PcxStatus::ok);
    expect_frame(*frame, {});
}

class PcxFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this initializer runs once per
    // test, before its body.
    std::filesystem::path folder = testing::fresh_test_folder();
};

// The file reader works in pieces; a run split between two pieces and a file far
// longer than its picture must decode exactly as the same bytes in memory.
TEST_F(PcxFiles, FileAndMemoryDecodeAlike) {
    PcxFixture f;
    // One byte and 32767 pairs make 65535 data bytes, so the 195 lands at offset 65535 counted
    // from the start of the encoded data, not of the file. A prefix of another length would move
    // the run off the boundary, and the split would no longer be tested.
    f.data = {1};
    for (int i = 0; i < 32767; ++i) f.data.insert(f.data.end(), {192, 0});
    // This run's count byte is the last of the first 64 KiB piece, its colour the first of the next.
    f.data.insert(f.data.end(), {195, 9});
    const auto rest = literals(200000, 3);
    f.data.insert(f.data.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < f.palette.size(); ++i) f.palette[i] = static_cast<std::uint8_t>(i * 7);
    write_pcx(folder / "long.pcx", f);

    auto from_file = marked_frame();
    auto from_memory = marked_frame();
    Palette file_palette{}, memory_palette{};
    ASSERT_EQ(read_pcx(folder / "long.pcx", *from_file, file_palette), PcxStatus::ok);
    ASSERT_EQ(read_pcx_bytes(pcx_bytes(f), *from_memory, memory_palette), PcxStatus::ok);
    EXPECT_EQ(*from_file, *from_memory);
    EXPECT_EQ(file_palette, memory_palette);
    // These fixed values keep the test from passing when both readers are wrong alike: the pairs
    // write nothing, 195 is a run of 3, so pixels 1 to 3 are 9 and the literals start with 3 at
    // pixel 4.
    EXPECT_EQ((*from_file)[0], 1);
    EXPECT_EQ((*from_file)[1], 9);
    EXPECT_EQ((*from_file)[3], 9);
    EXPECT_EQ((*from_file)[4], 3);
}

TEST_F(PcxFiles, WhatCannotBeOpenedAndWhatIsNotAPicture) {
    auto frame = marked_frame();
    Palette palette{};
    EXPECT_EQ(read_pcx(folder / "missing.pcx", *frame, palette), PcxStatus::cannot_open);

    std::filesystem::create_directory(folder / "folder.pcx");
    EXPECT_EQ(read_pcx(folder / "folder.pcx", *frame, palette), PcxStatus::not_8_bit);

    // A FIFO with no writer: opening must not wait for one, reading must not start.
    ASSERT_EQ(::mkfifo((folder / "fifo.pcx").c_str(), 0600), 0);
    EXPECT_EQ(read_pcx(folder / "fifo.pcx", *frame, palette), PcxStatus::not_8_bit);

    // This device has no end, so a reader that looked for the palette by reading on to the last
    // 768 bytes would not return.
    EXPECT_EQ(read_pcx("/dev/zero", *frame, palette), PcxStatus::not_8_bit);
    expect_frame(*frame, {});
}

TEST_F(PcxFiles, HugeSparseFileDecodesItsFirstPixelsOnly) {
    PcxFixture f;
    // The run gives three pixels of 7. The zeros that truncate adds behind it are literals, each
    // one pixel of colour 0, until 64000 are filled.
    f.data = {195, 7};
    f.marker = false;
    f.palette.clear();
    write_pcx(folder / "huge.pcx", f);
    // The shift is done in 64 bits: 4 GiB is 2^32, so a size cut to 32 bits would come out as 0.
    const std::uint64_t size = std::uint64_t{4} << 30;
    if (::truncate((folder / "huge.pcx").c_str(), static_cast<off_t>(size)) != 0)
        GTEST_SKIP() << "this file system holds no 4 GiB sparse file";
    auto frame = marked_frame();
    Palette palette{};
    const PcxInfo info = inspect_pcx(folder / "huge.pcx", *frame, palette);
    // Removed before the checks, as a failing ASSERT returns at once and would leave the file
    // behind.
    std::filesystem::remove(folder / "huge.pcx");
    ASSERT_EQ(info.status, PcxStatus::ok);
    EXPECT_EQ(info.file_size, size);
    EXPECT_EQ(info.pixels_decoded, 64000);
    std::vector<std::uint8_t> expected(64000, 0);
    std::fill_n(expected.begin(), 3, 7);
    expect_frame(*frame, expected);
    EXPECT_EQ(palette, Palette{});
}

TEST_F(PcxFiles, InspectReportsTheHeaderAndHowFarItDecodes) {
    PcxFixture f{8, 3, 640, 480, 640, literals(1000)};
    // Without the marker the count stays at 1000; its byte would have decoded as one more pixel.
    f.marker = false;
    write_pcx(folder / "odd.pcx", f);
    auto frame = marked_frame();
    Palette palette{};
    const PcxInfo info = inspect_pcx(folder / "odd.pcx", *frame, palette);
    ASSERT_EQ(info.status, PcxStatus::ok);
    EXPECT_EQ(info.bits_per_pixel, 8);
    EXPECT_EQ(info.planes, 3);
    EXPECT_EQ(info.width(), 640);
    EXPECT_EQ(info.height(), 480);
    EXPECT_EQ(info.bytes_per_line, 640);
    EXPECT_FALSE(info.palette_marker);
    EXPECT_EQ(info.pixels_decoded, 1000);
    const std::vector<std::string> expected = {
        "window 640 x 480, not 320 x 200", "3 planes, not 1", "640 bytes per line, not 320",
        "no 256-colour palette marker: colours may be wrong", "decodes only 1000 of 64000 pixels"};
    EXPECT_EQ(pcx_warnings(info), expected);

    PcxFixture right;
    right.data = literals(64000);
    write_pcx(folder / "right.pcx", right);
    const PcxInfo good = inspect_pcx(folder / "right.pcx", *frame, palette);
    EXPECT_TRUE(good.palette_marker);
    EXPECT_TRUE(pcx_warnings(good).empty());
}

TEST_F(PcxFiles, ExactNameFirstThenFirstCaseInsensitiveMatchInNameOrder) {
    const auto touch = [&](const char* name) { testing::write_file(folder / name, {1}); };
    EXPECT_EQ(find_picture(folder, "texte.pcx"), std::nullopt);
    // Creation order must not decide: 'E' (0x45) sorts before 'e' (0x65), so TEXTE.PCX precedes
    // Texte.pcx.
    touch("Texte.pcx");
    touch("TEXTE.PCX");
    touch("texte.pcx.bak");
    EXPECT_EQ(find_picture(folder, "texte.pcx"), folder / "TEXTE.PCX");
    touch("texte.pcx");
    EXPECT_EQ(find_picture(folder, "texte.pcx"), folder / "texte.pcx");
    EXPECT_EQ(find_picture(folder, "intro.pcx"), std::nullopt);
}

TEST_F(PcxFiles, LoadPcxFindsAPictureNamedInCapitals) {
    PcxFixture f;
    f.data = {194, 42};
    write_pcx(folder / "TEXTE.PCX", f);
    MachineOptions options = testing::TestMachine::default_options();
    options.picture_folder = folder;
    // load_pcx is handed neither machine nor folder, yet it uses this machine's picture folder and
    // clock, so tm must exist before the call.
    testing::TestMachine tm(options);
    auto frame = marked_frame();
    load_pcx(*frame, "texte.pcx");
    // 194 is a run of 2, and the marker adds the 12. The time below counts the same file: 128
    // header and 768 palette bytes, two data bytes and the marker.
    expect_frame(*frame, {42, 42, 12});
    // Loading takes machine time: the period machine read every byte it needed.
    EXPECT_EQ(tm.machine.now_ns, (896 + 3) * period_cost_ns(Cost::pcx_byte));
}

TEST_F(PcxFiles, LoadPcxFailuresWriteTheMessageAndStopTheRunWithStatus1) {
    PcxFixture sixteen;
    sixteen.bits_per_pixel = 4;
    write_pcx(folder / "sixteen.pcx", sixteen);
    MachineOptions options = testing::TestMachine::default_options();
    options.picture_folder = folder;
    // The messages as the demo stores them: code page 437 (0x88 is ê), the
    // second with its newline, the first without.
    const struct {
        const char* file;
        std::string message;
    } cases[] = {{"missing.pcx", "Le fichier n'a pas pu \x88tre ouvert !"},
                 {"sixteen.pcx", "Erreur: le fichier n'est pas une image 8 bits !\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing::TestMachine tm(options);
        auto frame = marked_frame();
        // A load that returns without throwing leaves -1 here and fails the status check.
        int status = -1;
        try {
            load_pcx(*frame, c.file);
        } catch (const RunStop& stop) {
            status = stop.status;
        }
        EXPECT_EQ(tm.log.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(status, 1);
        expect_frame(*frame, {});
    }
}

}  // namespace
}  // namespace treize
