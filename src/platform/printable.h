// A name as a one-line message may show it: a file name can hold any byte but
// '/' and NUL, and a newline or an escape sequence printed raw would forge a
// line or repaint the terminal.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace treize {

// The length of the valid UTF-8 sequence at the start of `text` and its code
// point, or 0 when its bytes are not one (a stray byte, an overlong form, a
// surrogate, past U+10FFFF).
inline std::size_t utf8_sequence(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xc2 && lead < 0xe0 ? 2
                               : lead >= 0xe0 && lead < 0xf0 ? 3
                               : lead >= 0xf0 && lead < 0xf5 ? 4
                                                             : 0;
    if (length == 0 || length > text.size()) return 0;
    code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3f);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000)) return 0;
    return length;
}

// Code points that change how a terminal shows what follows without being
// control bytes: the C1 controls written in UTF-8 (U+0085, U+009B), the line
// and paragraph separators, and the marks, embeddings, overrides and isolates
// that reorder text (U+202E shows the rest of a line backwards).
inline bool reshapes_text(char32_t code) {
    return (code >= 0x80 && code < 0xa0) || code == 0x061c || code == 0x200e || code == 0x200f ||
           (code >= 0x2028 && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

// `text` with every control character written as an escape (\n, \t, \r, \xNN,
// and \\ for a backslash, so that no escape is ambiguous), and so every byte
// that is not part of valid UTF-8 (a lone 0x9b is the 8-bit CSI of a terminal)
// and each byte of a code point that reshapes_text; other bytes unchanged.
inline std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n': out += "\\n"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            escape(c);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = utf8_sequence(text.substr(i), code);
        if (length == 0) {
            escape(c);
            ++i;
            continue;
        }
        for (std::size_t k = 0; k < length; ++k) {
            if (reshapes_text(code))
                escape(static_cast<unsigned char>(text[i + k]));
            else
                out += text[i + k];
        }
        i += length;
    }
    return out;
}

// What the one-line messages show for a path: control characters escaped.
inline std::string shown_path(const std::filesystem::path& path) { return printable(path.string()); }

}  // namespace treize
