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

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/printable.h"

namespace treize {

// An output problem the user must hear about: names the file and the cause.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

// Makes a new, empty folder beside `target`, under a name no one can guess or
// have planted (mkdir neither reuses a name nor follows a link), and returns it.
std::filesystem::path create_fresh_folder_beside(const std::filesystem::path& target);

// Creates `folder` and its parents; throws OutputError naming it on failure.
void create_output_folder(const std::filesystem::path& folder);

// "path: cause" for the last failed system call, the path made printable; for
// EPIPE, "the reader of path went away".
std::string describe_errno(const std::filesystem::path& path);

// What the one-line messages show for a path: control characters escaped.
inline std::string shown_path(const std::filesystem::path& path) { return printable(path.string()); }

// A name for something beside `name` that no one can guess: a prefix of `name`,
// ".part-" and 12 random letters, never longer than a file name may be.
std::string random_sibling_name(const std::string& name);

// What a path names once its links are followed: a character device or a pipe,
// written in place.
bool names_device_or_pipe(const std::filesystem::path& path);

// Flushes a folder's entries (and with `whole_file_system`, every file on its
// file system) to the disk; throws OutputError naming `shown` on failure.
void sync_folder(const std::filesystem::path& folder, const std::filesystem::path& shown,
                 bool whole_file_system = false);

// True when `folder` holds nothing but a recording's frames (000123.png and
// frames.csv, plain files): what --overwrite may throw away.
bool holds_only_frames(const std::filesystem::path& folder);
// Removes a folder of frames replaced by a new one: the frames, then the folder
// if nothing else appeared in it.
void remove_frames_folder(const std::filesystem::path& folder);

// True when `folder` holds a snapshot of an earlier run (NN-<routine>.png).
bool holds_snapshots(const std::filesystem::path& folder);

// What an output names, as the messages that refuse it say: a file, a folder
// of frames built whole, a folder that snapshots are added to.
enum class OutputKind { file, new_folder, added_to_folder };
// The message that refuses to replace `shown` without --overwrite.
std::string exists_refusal(const std::string& shown, OutputKind kind);
// The message of an output whose name was taken while the run wrote it.
std::string appeared_refusal(const std::string& shown);

// Shared with the checking of planned outputs: a path without its trailing
// slashes; whether a file's mode is a character device or a pipe (written in
// place); why a mode cannot take an output at all; the folder a target is
// made in; the messages that refuse a symbolic link.
std::string without_trailing_separators(std::string text);
bool written_in_place(mode_t mode);
std::optional<std::string> unwritable(mode_t mode);
std::string parent_of(const std::filesystem::path& target);
std::string symlink_refusal(const std::string& shown);
std::string link_refusal(const std::string& shown, mode_t pointed);

}  // namespace treize
