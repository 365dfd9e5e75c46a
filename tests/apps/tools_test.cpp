// The picture tools and the reader's messages, seen from outside: treize-tool
// run as a user runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/pcx_fixture.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using testing::PcxFixture;
using testing::Ran;
using testing::write_pcx;

// Both values are macros that the build must define. The folder is kept as a path so that / can
// extend it; paths can stand among strings in the argument lists below because a path converts
// implicitly to std::string where its native characters are char, as on POSIX.
const std::filesystem::path source_dir = TREIZE_SOURCE_DIR;
const std::string tool = TREIZE_TOOL;

TEST(PictureMessages, AFailedPictureEndsTheRunWithStatus1InTheConsoleEncoding) {
    const auto folder = testing::fresh_test_folder();
    std::filesystem::create_directory(folder / "empty");
    std::filesystem::create_directory(folder / "sixteen");
    PcxFixture sixteen;
    // Four bits per pixel give 16 values, hence the folder's name. Only this field leaves the
    // fixture's defaults, so the depth alone has to bring about the second message.
    sixteen.bits_per_pixel = 4;
    write_pcx(folder / "sixteen" / "TEXTE.PCX", sixteen);
    // The same ê is expected as the two bytes C3 AA under a UTF-8 locale and as the single byte
    // 88, its place in DOS code pages 437 and 850, under plain C. The third case shows that the
    // locale's name is enough to choose UTF-8.
    const struct {
        const char* locale;
        const char* pictures;
        std::string out;
    } cases[] = {
        {"C.UTF-8", "empty", "Le fichier n'a pas pu \xc3\xaatre ouvert !"},
        {"C", "empty", "Le fichier n'a pas pu \x88tre ouvert !"},
        {"xx_XX.UTF-8", "empty", "Le fichier n'a pas pu \xc3\xaatre ouvert !"},  // named, not installed
        {"C.UTF-8", "sixteen", "Erreur: le fichier n'est pas une image 8 bits !\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.pictures);
        // LC_ALL outranks LANG and the other LC_ variables, so the case's locale holds whatever
        // the caller's environment says.
        const Ran r = testing::run(
            {{tool, "record", "--seed", "1", "--trace", folder / "trace.jsonl", "--pictures", folder / c.pictures},
             ".",
             std::nullopt,
             {"LANGUAGE", "LC_ALL=" + std::string(c.locale)}});
        EXPECT_EQ(r.status(), 1);
        // The whole of standard output is compared, so an extra line, or a newline added to the
        // first message, fails too.
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(PictureTools, RecordedRunShowsTheFreePictures) {
    const auto folder = testing::fresh_test_folder();
    const Ran r = testing::run(
        {{tool, "record", "--seed", "1", "--pictures", source_dir / "pictures", "--trace", folder / "trace.jsonl"}});
    ASSERT_EQ(r.status(), 0);
    std::ifstream trace(folder / "trace.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    // This has to stop the test on a mismatch, since the fixed indices below would otherwise read
    // past the end.
    ASSERT_EQ(lines.size(), 11u);
    // The comma after the number is part of the match: without it, a count of 10 or 17 would pass
    // for 1.
    EXPECT_NE(lines[0].find("\"scene\":\"show_title_card\",\"presents\":1,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"scene\":\"run_sun_intro\",\"presents\":2002,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[9].find("\"scene\":\"run_slide_show\",\"presents\":6,"), std::string::npos) << lines[9];
}

TEST(PictureTools, CheckTheFreePictures) {
    const Ran r = testing::run({{tool, "check", source_dir / "pictures"}});
    EXPECT_EQ(r.status(), 0);
    const auto lines = testing::lines_of(r.out);
    // Without the count, empty output would pass, as the loop would have nothing to check.
    ASSERT_EQ(lines.size(), 10u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("8 bits per pixel, 1 plane, window 320 x 200, 320 bytes per line, palette marker: ok"),
                  std::string::npos)
            << line;
}

TEST(PictureTools, CheckSaysWhatWouldStopOrSpoilTheDemo) {
    const auto folder = testing::fresh_test_folder();
    PcxFixture right;
    // A PCX data byte below C0 hex is one literal pixel, so 64000 ones fill 320 x 200 exactly.
    right.data = std::vector<std::uint8_t>(64000, 1);
    write_pcx(folder / "TEXTE.PCX", right);
    PcxFixture sixteen = right;
    sixteen.bits_per_pixel = 4;
    write_pcx(folder / "intro.pcx", sixteen);
    std::filesystem::create_directory(folder / "soleil.pcx");
    // The picture is wrong in size and also short of data, yet it must draw only warnings. The
    // expected text counts 1001 pixels, one more than the data bytes given, and measures them
    // against the 64000 of a 320 x 200 screen, not against the 640 x 480 window.
    PcxFixture wide{8, 1, 640, 480, 640, std::vector<std::uint8_t>(1000, 1)};
    write_pcx(folder / "great.pcx", wide);
    // These are the opening bytes of a proper 8-bit PCX header, so only the length can be at
    // fault.
    testing::write_file(folder / "brelunde.pcx", {10, 5, 1, 8});

    const Ran r = testing::run({{tool, "check", folder}});
    EXPECT_EQ(r.status(), 1);
    const auto lines = testing::lines_of(r.out);
    // Five entries were written but ten lines are due: an absent picture gets its line as well.
    ASSERT_EQ(lines.size(), 10u);
    const std::vector<std::string> expected = {
        "texte.pcx: found as TEXTE.PCX, 8 bits per pixel, 1 plane, window 320 x 200, 320 bytes per line, "
        "palette marker: ok",
        "intro.pcx: 4 bits per pixel, 1 plane, window 320 x 200, 320 bytes per line, not an 8-bit picture: "
        "the demo would stop",
        "soleil.pcx: not a regular file: the demo would stop",
        "great.pcx: 8 bits per pixel, 1 plane, window 640 x 480, 640 bytes per line, palette marker; warning: "
        "window 640 x 480, not 320 x 200; warning: 640 bytes per line, not 320; warning: decodes only 1001 of "
        "64000 pixels",
        "brelunde.pcx: 4 bytes, too short for a header and a palette: the demo would stop",
        "tarvo.pcx: missing: the demo would stop",
    };
    // Only the first six lines are compared, in the order the tool prints them; the other four are
    // merely counted.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);

    // Status 2 sets a folder that can't be checked apart from status 1, where pictures were
    // checked and found bad.
    EXPECT_EQ(testing::run({{tool, "check", folder / "no-such-folder"}}).status(), 2);
}

TEST(PictureTools, DecodeStatuses) {
    const auto folder = testing::fresh_test_folder();
    EXPECT_EQ(testing::run({{tool, "decode", source_dir / "pictures" / "texte.pcx", folder / "texte.png"}}).status(),
              0);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "texte.png"));

    const Ran missing = testing::run({{tool, "decode", folder / "missing.pcx", folder / "missing.png"}});
    EXPECT_EQ(missing.status(), 1);
    // The two streams are joined because the test doesn't fix which one carries the message.
    EXPECT_NE((missing.out + missing.err).find("missing.pcx"), std::string::npos) << missing.out << missing.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.png"));

    // A missing folder is named as such, not as a bare "No such file or directory".
    const Ran no_folder =
        testing::run({{tool, "decode", source_dir / "pictures" / "texte.pcx", folder / "nodir" / "k.png"}});
    EXPECT_EQ(no_folder.status(), 1);
    EXPECT_NE((no_folder.out + no_folder.err).find("k.png: no folder " + (folder / "nodir").string()),
              std::string::npos)
        << no_folder.out << no_folder.err;

    // A folder given as the picture is named as what it is, and nothing is written.
    std::filesystem::create_directory(folder / "pictures");
    const Ran given_folder = testing::run({{tool, "decode", folder / "pictures", folder / "f.png"}});
    EXPECT_EQ(given_folder.status(), 1);
    EXPECT_EQ(given_folder.err,
              "treize-tool: " + (folder / "pictures").string() + ": is a folder, not a PCX picture\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "f.png"));

    // With the output name left out the status is 2, not the 1 of a decode that failed.
    EXPECT_EQ(testing::run({{tool, "decode", folder / "texte.png"}}).status(), 2);
}

// Every peer file that Pillow reads as an 8-bit 320 x 200 picture decodes to the
// same indices and palette; every other one gives a clear result, never a crash.
TEST(PictureTools, PeerFilesDecodeAsPillowDecodesThem) {
    const std::filesystem::path peers = TREIZE_PEER_PCX;
    if (peers.empty() || !std::filesystem::is_directory(peers))
        GTEST_SKIP() << "no peer corpus (configure with -DTREIZE_PEER_PCX=DIR)";
    const auto folder = testing::fresh_test_folder();
    const Ran r = testing::run({{"/usr/bin/python3", source_dir / "tests" / "pictures" / "peer_compare.py", "--tool",
                                 tool, "--work", folder, peers, source_dir / "pictures"}});
    // Exit status 77 is the usual sign for a skipped test. It has to be looked at before the
    // comparison with 0, which would count it as a failure.
    if (r.status() == 77) GTEST_SKIP() << r.out << r.err;
    EXPECT_EQ(r.status(), 0) << r.out << r.err;
}

}  // namespace
}  // namespace treize
