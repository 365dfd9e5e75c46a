#include "platform/terminal.h"

#include <iconv.h>
#include <unistd.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace treize {

void Terminal::on_message(std::string_view text) {
    const std::string converted = console_text(text, environment_codeset().c_str());
    std::fwrite(converted.data(), 1, converted.size(), stdout);
    std::fflush(stdout);
    // An empty message leaves the cursor where it was, so the flag keeps its value.
    if (!converted.empty()) line_open_ = converted.back() != '\n';
}

void Terminal::end_line_on_terminal() {
    if (!line_open_ || !::isatty(STDOUT_FILENO)) return;
    std::fputc('\n', stdout);
    std::fflush(stdout);
    line_open_ = false;
}

namespace {

// `text` from code page 437 to `codeset`, or nothing when it cannot be.
std::optional<std::string> converted_to(std::string_view text, const char* codeset) {
    const std::string original(text);
    const iconv_t converter = ::iconv_open(codeset, "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string converted(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(original.data());
    std::size_t in_left = original.size();
    char* out = converted.data();
    std::size_t out_left = converted.size();
    const bool whole = ::iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
                       ::iconv(converter, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!whole || in_left != 0) return std::nullopt;
    converted.resize(converted.size() - out_left);
    return converted;
}

}  // namespace

std::string console_text(std::string_view cp437, const char* codeset) {
    const std::string original(cp437);
    // A codeset in which ASCII is not itself (UTF-16 with its NULs, EBCDIC)
    // is not a terminal's, whatever an uninstalled locale's name says: the
    // text is then written as stored.
    constexpr std::string_view ascii = "Le fichier !\n";
    if (converted_to(ascii, codeset) != std::optional<std::string>(ascii)) return original;
    return converted_to(cp437, codeset).value_or(original);
}

std::string environment_codeset() {
    if (const locale_t chosen = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        // Copied into a string because the result may not outlive the locale freed next.
        std::string codeset = ::nl_langinfo_l(CODESET, chosen);
        ::freelocale(chosen);
        return codeset;
    }
    // A locale that is named but not installed still names its encoding
    // ("fr_FR.UTF-8"), and the console most likely uses it.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        const std::string_view name = value;
        const auto dot = name.find('.');
        // The first variable set overrides the later ones, so the search stops even when it names
        // no encoding.
        if (dot == std::string_view::npos) break;
        // "fr_FR.ISO-8859-15@euro" gives "ISO-8859-15"; without an '@' the huge count is cut at
        // the end of the name.
        return std::string(name.substr(dot + 1, name.find('@', dot) - dot - 1));
    }
    return "ANSI_X3.4-1968";
}

}  // namespace treize
