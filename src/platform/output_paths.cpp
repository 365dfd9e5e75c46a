// What an output's name leads to.
#include "platform/output_paths.h"

#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/output_error.h"
#include "platform/printable.h"

namespace treize {

namespace {

// At most `bytes` of `text`, not cut inside a UTF-8 character.
std::string utf8_prefix(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // `text[end]` is the first byte left out. If it continues a character, the cut steps back to
    // that character's first byte and drops it whole: "aé" (3 bytes) held to 2 gives "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string without_trailing_separators(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string parent_of(const std::filesystem::path& target) {
    // A bare "out.png" has an empty parent, which stat() would refuse as a path; "." names the
    // same folder.
    const auto parent = target.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string random_sibling_name(const std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr std::string_view mark = ".part-";
    unsigned char bytes[12];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        throw OutputError(printable(name) + ": no random numbers for a temporary name: " + std::strerror(errno));
    // However long the name, the temporary one must still be a name.
    std::string text = utf8_prefix(name, NAME_MAX - mark.size() - sizeof bytes);
    text += mark;
    // `sizeof letters` counts the closing NUL, so the divisor is 36 and the NUL is never picked: a
    // byte of 255 gives index 3, "d".
    for (const unsigned char b : bytes) text += letters[b % (sizeof letters - 1)];
    return text;
}

bool written_in_place(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

bool names_device_or_pipe(const std::filesystem::path& path) {
    // stat() follows links, and a path that leads nowhere counts as neither device nor pipe.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && written_in_place(st.st_mode);
}

}  // namespace treize
