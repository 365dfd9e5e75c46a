// OutputFile on a file system that cannot make nameless files (O_TMPFILE), as
// some network and FUSE file systems: openat is replaced for this test
// program, and refuses O_TMPFILE while a test asks it to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <fstream>
#include <sstream>

#include "platform/output_file.h"
#include "support/test_machine.h"

namespace {

std::atomic<bool> refuse_nameless_files{false};

}  // namespace

// Being defined in the program itself, this openat is found before the C library's, so calls by
// that name arrive here. The mode is read only when the flags call for it: va_arg on an argument
// that was not passed is undefined.
extern "C" int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, unsigned));
        va_end(rest);
    }
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a test for any common
    // bit would also refuse plain openings of folders.
    if (refuse_nameless_files && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The system call is made directly because calling openat here would recurse. It sets errno
    // and returns -1 on failure, as callers expect.
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

namespace treize {
namespace {

namespace fs = std::filesystem;

// The destructor lifts the refusal even when a failed ASSERT leaves the test early, so later tests
// are not affected.
struct NoNamelessFiles {
    NoNamelessFiles() { refuse_nameless_files = true; }
    ~NoNamelessFiles() { refuse_nameless_files = false; }
};

TEST(OutputFileWithoutNamelessFiles, AFreshRandomNameStandsInAndGoesAway) {
    const NoNamelessFiles fallback;
    const auto folder = testing::fresh_test_folder();
    const auto victim = folder / "victim";
    std::ofstream(victim) << "secret";
    const std::string planted = "out.txt.part-" + std::to_string(::getpid());
    fs::create_symlink(victim, folder / planted);
    std::ofstream(folder / "out.txt") << "old";
    ASSERT_EQ(::chmod((folder / "out.txt").c_str(), 0600), 0);
    {
        OutputFile file(folder / "out.txt", Durability::sync_each, Existing::replace);
        file.write("new", 3);
        ASSERT_EQ(std::fflush(file.stream()), 0);
        std::vector<std::string> others;
        for (const auto& name : testing::names_in(folder))
            if (name != "out.txt" && name != planted && name != "victim") others.push_back(name);
        ASSERT_EQ(others.size(), 1u);
        const std::string& stand_in = others.front();
        EXPECT_EQ(stand_in.rfind("out.txt.part-", 0), 0u) << stand_in;
        EXPECT_FALSE(fs::is_symlink(folder / stand_in));
        EXPECT_EQ(testing::read_whole_file(folder / stand_in), "new");
        file.commit();
    }
    EXPECT_EQ(testing::read_whole_file(folder / "out.txt"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((folder / "out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testing::read_whole_file(victim), "secret");
    EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"out.txt", planted, "victim"}));

    {
        OutputFile file(folder / "abandoned.txt");
        file.write("abc", 3);
    }
    EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"out.txt", planted, "victim"}));
}

}  // namespace
}  // namespace treize
