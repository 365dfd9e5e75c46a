// Files written whole or not at all: the data goes to a temporary file beside
// the target, which takes the target's name only once it is complete. A target
// that is a device or a pipe is written in place.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace treize {

// An output problem the user must hear about: names the file and the cause.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();  // removes the temporary file unless commit() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    const std::filesystem::path& temporary_path() const { return temporary_; }
    const std::filesystem::path& target() const { return target_; }
    void write(const void* data, std::size_t size);
    // Flushes, checks every write and renames into place; throws OutputError.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
    bool direct_ = false;
};

// Creates `folder` and its parents; throws OutputError naming it on failure.
void create_output_folder(const std::filesystem::path& folder);

// "path: cause" for the last failed system call.
std::string describe_errno(const std::filesystem::path& path);

}  // namespace treize
