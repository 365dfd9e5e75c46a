// The folders that outputs are written into.
#include "platform/output_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/output_error.h"
#include "platform/output_paths.h"

namespace treize {

// mkdir is itself the test for a free name: it fails with EEXIST on whatever already has it, even
// a dangling link, so two runs never share a folder.
std::filesystem::path create_fresh_folder_beside(const std::filesystem::path& target) {
    const std::filesystem::path folder = parent_of(target);
    const std::string name = target.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path fresh = folder / random_sibling_name(name);
        if (::mkdir(fresh.c_str(), 0777) == 0) return fresh;
        // Only a taken name merits another draw; a missing parent (ENOENT), say, would fail all
        // 100 times.
        if (errno != EEXIST) throw OutputError(describe_errno(target));
    }
    throw OutputError(shown_path(target) + ": no free temporary name");
}

void create_output_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The result of create_directories is no test, being false for a folder that already existed.
    if (error || !std::filesystem::is_directory(folder))
        throw OutputError(shown_path(folder) + ": cannot create folder" +
                          (error ? ": " + error.message() : std::string{}));
}

// fsync on a folder covers its entries, not the data of the files in it; syncfs flushes everything
// on its file system. Errors name `shown`, which may differ from `folder`.
void sync_folder(const std::filesystem::path& folder, const std::filesystem::path& shown, bool whole_file_system) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw OutputError(describe_errno(shown));
    const int result = whole_file_system ? ::syncfs(fd) : ::fsync(fd);
    // close may overwrite errno, which describe_errno reads for the cause.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (result != 0) throw OutputError(describe_errno(shown));
}

}  // namespace treize
