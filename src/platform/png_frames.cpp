/*
 * Builds a folder of numbered PNG pictures and a CSV index under a working name beside the target,
 * and gives it the target's name only when its content is complete. The constructor makes the
 * working folder, add_picture writes one PNG and adds a line to the index held in memory, and
 * finish writes the index, flushes and renames. Until committed_ is set, the destructor removes
 * the working folder, so an abandoned run leaves the target as it was.
 */
#include "platform/png_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "platform/output_file.h"
#include "platform/png_writer.h"

namespace treize {

namespace {

// "out//" becomes "out" and "/" stays. With a trailing separator, parent_path would give the
// folder itself and lstat would follow a link.
std::filesystem::path without_trailing_separators(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string index_line(std::int64_t refresh, const std::string& file) {
    // Integer arithmetic keeps every digit: 14285714 ns is written as 14.285714.
    const std::int64_t ns = refresh_time_ns(refresh);
    char line[96];
    std::snprintf(line, sizeof line, "%" PRId64 ",%" PRId64 ".%06" PRId64 ",%s\n", refresh,
                  ns / 1'000'000, ns % 1'000'000, file.c_str());
    return line;
}

}  // namespace

// Zero padding makes names sort in frame order up to 999999; larger numbers simply get longer.
std::string frame_file_name(std::int64_t refresh) {
    char name[32];
    std::snprintf(name, sizeof name, "%06" PRId64 ".png", refresh);
    return name;
}

PngFrames::PngFrames(const std::filesystem::path& folder)
    : target_(without_trailing_separators(folder)) {
    std::error_code error;
    if (std::filesystem::is_symlink(target_, error))
        throw OutputError(target_.string() +
                          "/: is a symbolic link; name the folder it points to, or remove the link");
    if (std::filesystem::exists(target_, error) &&
        !(std::filesystem::is_directory(target_, error) &&
          std::filesystem::is_empty(target_, error)))
        throw OutputError(target_.string() + "/: already exists and is not an empty folder");
    built_ = create_fresh_folder_beside(target_);
    built_fd_ = ::open(built_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (built_fd_ < 0) {
        // A constructor that throws gets no destructor call, so the folder is removed here, after
        // the message has read errno.
        const std::string message = describe_errno(target_.string() + "/");
        std::filesystem::remove_all(built_, error);
        throw OutputError(message);
    }
    // Where there is no /proc, the folder is reached by its name.
    const std::filesystem::path through = "/proc/self/fd/" + std::to_string(built_fd_);
    // A path through the descriptor still leads to this folder if its name changes meanwhile.
    temporary_ = std::filesystem::is_directory(through, error) ? through : built_;
    index_ = "frame,time_ms,file\n";
}

PngFrames::~PngFrames() {
    ::close(built_fd_);
    if (committed_) return;
    std::error_code ignored;
    std::filesystem::remove_all(built_, ignored);
}

void PngFrames::add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) {
    const std::string name = frame_file_name(tick);
    try {
        write_indexed_png(temporary_ / name, screen, dac, Durability::caller_syncs);
    } catch (const OutputError& e) {
        // Name the folder the user asked for, not the one it is built in.
        std::string message = e.what();
        // A message that starts with "/proc/self/fd/5" then starts with the target's path instead.
        const std::string built = temporary_.string();
        if (message.compare(0, built.size(), built) == 0)
            message.replace(0, built.size(), target_.string());
        throw OutputError(message);
    }
    index_ += index_line(tick, name);
}

void PngFrames::finish(std::int64_t end_tick) {
    // The last line, with no file, marks where the last picture ends.
    index_ += index_line(end_tick, "");
    OutputFile index(temporary_ / "frames.csv", Durability::caller_syncs);
    index.write(index_.data(), index_.size());
    index.commit();
    const std::string shown = target_.string() + "/";
    // An empty folder replaced keeps its permissions.
    struct stat old {};
    if (::lstat(target_.c_str(), &old) == 0 && S_ISDIR(old.st_mode) &&
        ::fchmod(built_fd_, old.st_mode & 07777) != 0)
        throw OutputError(describe_errno(shown));
    // One flush of the file system for all the frames, rather than one per frame.
    sync_folder(temporary_, shown, true);
    // The rename goes by name, so the name must still lead to the folder held open: same device,
    // same inode.
    struct stat built {}, named {};
    if (::fstat(built_fd_, &built) != 0 || ::lstat(built_.c_str(), &named) != 0 ||
        built.st_dev != named.st_dev || built.st_ino != named.st_ino)
        throw OutputError(shown + ": the folder being built was moved away from " + built_.string());
    std::error_code error;
    std::filesystem::rename(built_, target_, error);
    if (error) throw OutputError(shown + ": " + error.message());
    // Set before the last flush: the folder now bears its final name, and a failure below must not
    // count as an unfinished build.
    committed_ = true;
    sync_folder(target_.has_parent_path() ? target_.parent_path() : ".", shown);
}

}  // namespace treize
