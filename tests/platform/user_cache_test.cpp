// Where the user's cache folder is, from the environment as the XDG base
// directories read it, and a cache file replaced whole.
#include "platform/user_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace treize {
namespace {

// Sets or removes a variable for one row, and puts it back after.
class Variable {
public:
    Variable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Variable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserCache, FolderFromTheEnvironment) {
    struct Case {
        std::optional<std::string> cache_home, home;
        std::optional<std::filesystem::path> folder;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"/c", "/h", "/c/treize"},
        {std::nullopt, "/h", "/h/.cache/treize"},
        {"", "/h", "/h/.cache/treize"},
        {"relative/cache", "/h", "/h/.cache/treize"},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "relative", std::nullopt},
        {"/c", std::nullopt, "/c/treize"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cache_home.value_or("(unset)") + ", " + c.home.value_or("(unset)"));
        Variable cache_home("XDG_CACHE_HOME", c.cache_home);
        Variable home("HOME", c.home);
        EXPECT_EQ(user_cache_folder(), c.folder);
    }
}

// A file is made with its folders, replaced whole, read back up to a limit;
// where it cannot be written the answer is false and nothing is left.
TEST(UserCache, FilesReplacedWholeAndReadUpToALimit) {
    const auto folder = testing::fresh_test_folder();
    const auto file = folder / "made" / "on the way" / "times";
    ASSERT_TRUE(keep_cache_file(file, "first, and longer"));
    ASSERT_TRUE(keep_cache_file(file, "second"));
    EXPECT_EQ(read_cache_file(file, 6), "second");
    EXPECT_EQ(read_cache_file(file, 5), std::nullopt);
    EXPECT_EQ(read_cache_file(folder / "none", 100), std::nullopt);
    EXPECT_EQ(read_cache_file(folder / "made", 100), std::nullopt);
    EXPECT_FALSE(keep_cache_file(file / "below a file", "x"));
    EXPECT_FALSE(keep_cache_file(folder / "made", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "made"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1U);
}

}  // namespace
}  // namespace treize
