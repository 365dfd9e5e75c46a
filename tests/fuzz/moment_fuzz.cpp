// libFuzzer target for the moment grammar. Each input is a word as --at or
// ?t= takes it. choose_moment must never overflow (the sanitizers stop on a
// signed overflow), and where the word is a time of the run or a refresh
// (digits, a point, a colon, an r), its verdict must agree with a reference
// written straight from the grammar in 128-bit arithmetic that saturates far
// above what 64 bits hold: the same nanoseconds, "past the end" for one that
// 64-bit nanoseconds cannot hold, or a refusal for one of no form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "apps/run_options.h"
#include "machine/machine.h"
#include "machine/moment.h"

namespace {

using namespace treize;
using Wide = __int128;

constexpr Wide saturated = Wide{1} << 80;  // times 60e9 stays within 128 bits
constexpr Wide int64_max = std::numeric_limits<std::int64_t>::max();

// Digits alone, at least one: their value, held at `saturated` once past it.
std::optional<Wide> reference_digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Wide value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value >= saturated ? saturated : value * 10 + (c - '0');
    }
    return value;
}

// Seconds with any decimals, the tenth rounding the ninth half up.
std::optional<Wide> reference_seconds(std::string_view text) {
    const auto point = text.find('.');
    const auto whole = reference_digits(text.substr(0, point));
    if (!whole) return std::nullopt;
    Wide ns = *whole * 1'000'000'000;
    if (point == std::string_view::npos) return ns;
    const std::string_view decimals = text.substr(point + 1);
    if (!reference_digits(decimals)) return std::nullopt;
    Wide fraction = 0;
    for (std::size_t i = 0; i < 9; ++i) fraction = fraction * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
    if (decimals.size() > 9 && decimals[9] >= '5') ++fraction;
    return ns + fraction;
}

// A time of the run, or a refresh's start; nothing for a word of no such form.
std::optional<Wide> reference_time(std::string_view word) {
    if (word.size() >= 2 && (word[0] == 'r' || word[0] == 'R')) {
        const auto refresh = reference_digits(word.substr(1));
        if (!refresh) return std::nullopt;
        if (*refresh > last_nameable_refresh) return saturated;
        return refresh_time_ns(static_cast<std::int64_t>(*refresh));
    }
    const auto colon = word.find(':');
    if (colon == std::string_view::npos) return reference_seconds(word);
    const auto minutes = reference_digits(word.substr(0, colon));
    const std::string_view rest = word.substr(colon + 1);
    if (!minutes || rest.size() < 2 || (rest.size() > 2 && rest[2] != '.')) return std::nullopt;
    const auto seconds = reference_seconds(rest);
    if (!seconds || *seconds >= Wide{60'000'000'000}) return std::nullopt;
    return *minutes * 60'000'000'000 + *seconds;
}

[[noreturn]] void finding(std::string_view word, const char* what) {
    std::fprintf(stderr, "moment '%.*s': %s\n", static_cast<int>(word.size()), word.data(), what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string word(reinterpret_cast<const char*>(data), size);
    const MomentChoice choice = choose_moment(word);
    if (choice.target.has_value() == !choice.error.empty()) finding(word, "neither a target nor one error, or both");
    if (choice.target) {
        // Whatever the form, the rule places it without overflow.
        (void)moment_refresh(*choice.target, choice.target->offset_ns);
        (void)moment_seek(*choice.target);
    }
    if (word.find_first_not_of("0123456789.:rR") != std::string::npos) return 0;
    const auto expected = reference_time(word);
    if (!expected) {
        // No time of the run: a refusal, or at most a scene named by number ("3").
        if (choice.target && choice.target->scene == 0) finding(word, "taken, though it has no form of a moment");
        return 0;
    }
    if (*expected > int64_max) {
        if (choice.target) finding(word, "taken, though 64-bit nanoseconds cannot hold it");
        if (choice.error.find("past the end") == std::string::npos) finding(word, "not refused as past the end");
        return 0;
    }
    if (!choice.target || choice.target->scene != 0 || choice.target->offset_ns != static_cast<std::int64_t>(*expected))
        finding(word, "a time other than the reference's");
    return 0;
}
