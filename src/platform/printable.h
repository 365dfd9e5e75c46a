// A name as a one-line message may show it: a file name can hold any byte but
// '/' and NUL, and a newline or an escape sequence printed raw would forge a
// line or repaint the terminal.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace treize {

// `text` with every control character written as an escape (\n, \t, \r, \xNN,
// and \\ for a backslash, so that no escape is ambiguous); other bytes unchanged.
inline std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n': out += "\\n"; continue;
        case '\t': out += "\\t"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (c == '\\') {
            out += "\\\\";
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// What the one-line messages show for a path: control characters escaped.
inline std::string shown_path(const std::filesystem::path& path) { return printable(path.string()); }

}  // namespace treize
