// Files written whole or not at all, in a way no one else can aim. The data
// goes to a file that has no name yet (O_TMPFILE), created in the target's
// folder; once complete it is flushed to the disk and linked in under the
// target's name, and the folder is flushed too. A run killed on the way leaves
// nothing. Where the file system cannot make nameless files, a fresh file of a
// random name, created exclusively and never through a link, stands in.
//
// The target's name is opened first (without following a link) and what it
// names is then judged by that open file, never by a second look at the name:
// a character device or a pipe (also through a link, as /dev/stdout is) is
// written in place; a regular file is replaced, and only when asked; a block
// device, a folder or anything else is refused. A symbolic link to anything but
// a character device or a pipe is refused too: replacing it would either
// overwrite the file it points to, which may not be the user's, or quietly turn
// the link into a file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/output_error.h"

namespace treize {

// Whether commit() flushes the file to the disk itself, or the caller flushes
// many at once (a folder of frames).
enum class Durability { sync_each, caller_syncs };

// Whether a file already under the target's name may be replaced (-y,
// --overwrite). Without it, one that appears while the output is being written
// (another run racing to the same name) is left as it is and the output fails.
enum class Existing { keep, replace };

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target, Durability durability = Durability::sync_each,
                        Existing existing = Existing::keep);
    ~OutputFile();  // an uncommitted file disappears
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    // The file's descriptor, for writers that do their own buffering and
    // seeking; do not mix with stream() without flushing it first.
    int descriptor() const;
    // True for a device or a pipe: no seeking, no renaming.
    bool in_place() const { return folder_ < 0; }
    const std::filesystem::path& target() const { return target_; }
    void write(const void* data, std::size_t size);
    // Flushes, checks every write and puts the file under its name (keeping
    // the mode of a file it replaces); throws OutputError.
    void commit();

private:
    void open_in_place(int opened);
    void open_in_folder();
    void link_into_place();
    void drop_temporary();  // the stand-in's name, if any, goes

    std::filesystem::path target_;
    Durability durability_;
    Existing existing_;
    std::string name_;       // the target's last component
    std::string temporary_;  // the stand-in's name when the file system has no O_TMPFILE
    int folder_ = -1;        // the target's folder, held open; -1 for a device or a pipe
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace treize
