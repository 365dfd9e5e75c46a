// The free picture set is what its generator makes: a rerun gives the same
// pictures, so pictures/ can always be made again from tools/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "pictures/pcx.h"
#include "support/test_machine.h"

namespace treize {
namespace {

TEST(FreePictures, GeneratorRemakesTheCommittedSet) {
    const std::filesystem::path source_dir = TREIZE_SOURCE_DIR;
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no /usr/bin/python3 with Pillow (Debian: python3-pil)";
    const auto folder = testing::fresh_test_folder();
    const std::string command = "/usr/bin/python3 '" + (source_dir / "tools" / "make_pictures.py").string() +
                                "' '" + folder.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source_dir / "pictures")) {
        if (entry.path().extension() != ".pcx") continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        // Compared as decoded, so that another Pillow's encoder, with other runs
        // for the same pixels, does not count as a change.
        auto committed = std::make_unique<Frame>();
        auto remade = std::make_unique<Frame>();
        Palette committed_palette{}, remade_palette{};
        ASSERT_EQ(read_pcx(entry.path(), *committed, committed_palette), PcxStatus::ok);
        ASSERT_EQ(read_pcx(folder / entry.path().filename(), *remade, remade_palette), PcxStatus::ok);
        EXPECT_TRUE(*committed == *remade);
        EXPECT_EQ(committed_palette, remade_palette);
    }
    EXPECT_EQ(count, 10u);
}

}  // namespace
}  // namespace treize
