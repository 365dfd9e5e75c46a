#include "platform/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace treize {

std::string describe_errno(const std::filesystem::path& path) {
    return path.string() + ": " + std::strerror(errno);
}

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    // A device or a pipe (/dev/stdout, /dev/full, a FIFO) is written in place:
    // renaming a file over it would replace the device itself.
    std::error_code ignored;
    const auto status = std::filesystem::status(target_, ignored);
    direct_ = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
              !std::filesystem::is_directory(status);
    temporary_ = target_;
    if (!direct_) temporary_ += ".part-" + std::to_string(::getpid());
    stream_ = std::fopen(temporary_.c_str(), "wb");
    if (!stream_) throw OutputError(describe_errno(target_));
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !direct_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void OutputFile::write(const void* data, std::size_t size) {
    if (std::fwrite(data, 1, size, stream_) != size) throw OutputError(describe_errno(target_));
}

void OutputFile::commit() {
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int saved = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        errno = flushed ? errno : saved;
        throw OutputError(describe_errno(target_));
    }
    if (direct_) {
        committed_ = true;
        return;
    }
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) throw OutputError(target_.string() + ": " + error.message());
    committed_ = true;
}

void create_output_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw OutputError(folder.string() + ": cannot create folder" +
                          (error ? ": " + error.message() : std::string{}));
}

}  // namespace treize
