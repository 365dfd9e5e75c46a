// The messages that refuse an output.
#include "platform/output_refusals.h"

#include <sys/stat.h>

#include "platform/output_paths.h"

namespace treize {

namespace {

// Has words only for what an output cannot be. A character device or a pipe must be let through
// before this is called, or the last line would describe it wrongly.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "neither a file nor a character device nor a pipe";
}

}  // namespace

std::string exists_refusal(const std::string& shown, OutputKind kind) {
    switch (kind) {
    case OutputKind::file:
        // A plain file takes the message after the switch.
        break;
    case OutputKind::new_folder:
        return shown + ": already exists and is not an empty folder; --overwrite (-y) replaces a folder of frames";
    case OutputKind::added_to_folder:
        return shown + ": holds snapshots already; --overwrite (-y) writes the new ones over them";
    }
    return shown + ": exists; --overwrite (-y) replaces it";
}

std::string appeared_refusal(const std::string& shown) {
    return shown + ": appeared while this run was writing it, and is left as it is (--overwrite replaces it)";
}

std::optional<std::string> unwritable(mode_t mode) {
    // A regular file passes here even though it exists; whether it may be replaced is a separate
    // question, answered with exists_refusal().
    if (S_ISREG(mode) || written_in_place(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return std::string("is a folder");
    return "is " + kind_of(mode) + "; an output is a file, a character device or a pipe";
}

std::string symlink_refusal(const std::string& shown) {
    return shown + ": is a symbolic link; name the file it points to, or remove the link";
}

std::string link_refusal(const std::string& shown, mode_t pointed) {
    // A link to a folder is told what it leads to, since naming the target instead would not help.
    // A link to a regular file or to nowhere (mode 0) gets the plain refusal.
    if (pointed != 0 && !S_ISREG(pointed))
        return shown + ": is a symbolic link to " + kind_of(pointed) +
               "; an output is a file, a character device or a pipe";
    return symlink_refusal(shown);
}

}  // namespace treize
