#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/output_file.h"
#include "support/test_machine.h"

namespace treize {
namespace {

TEST(OutputFile, TargetAppearsOnlyWhenComplete) {
    const auto folder = testing::fresh_test_folder();
    const auto target = folder / "out.txt";
    {
        OutputFile file(target);
        file.write("abc", 3);
        EXPECT_FALSE(std::filesystem::exists(target));
        file.commit();
    }
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(OutputFile, AbandonedOutputLeavesNothingBehind) {
    const auto folder = testing::fresh_test_folder();
    {
        OutputFile file(folder / "out.txt");
        file.write("abc", 3);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(OutputFile, DevicesAreWrittenInPlaceAndFailuresReported) {
    {
        OutputFile file("/dev/null");
        file.write("abc", 3);
        file.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    if (std::filesystem::exists("/dev/full")) {
        OutputFile file("/dev/full");
        file.write("abc", 3);
        EXPECT_THROW(file.commit(), OutputError);
        ASSERT_EQ(::stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    const auto folder = testing::fresh_test_folder();
    std::ofstream(folder / "plain") << "x";
    EXPECT_THROW(OutputFile(folder / "plain" / "out.txt"), OutputError);
    EXPECT_THROW(create_output_folder(folder / "plain" / "sub"), OutputError);
}

}  // namespace
}  // namespace treize
