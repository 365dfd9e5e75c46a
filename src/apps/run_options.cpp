/*
 * Reads the words of a command line as scenes, numbers, seeds, paces, durations and moments, or
 * words the sentence that refuses them. Times are read in layers: digits takes whole digits,
 * plain_seconds adds decimals and time_of adds minutes, all giving 64-bit nanoseconds. Their
 * TimeRead result is passed upwards so that choose_moment can tell a time that is too large from a
 * word of another form. choose_moment tries a time first, then a refresh, then a scene with an
 * optional offset, and that order settles what a bare number means.
 */
#include "apps/run_options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>
#include <system_error>
#include <vector>

#include "demo/demo.h"
#include "machine/clock.h"
#include "machine/moment.h"
#include "platform/clock_text.h"
#include "platform/printable.h"

namespace treize {

namespace {

std::string lower_case(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for a negative char, which a byte of an accented
    // letter can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "a, b or c".
std::string list_of(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

// A routine's name without its leading verb: run_fountain -> fountain.
std::string_view without_verb(std::string_view name) {
    const auto underscore = name.find('_');
    return underscore == std::string_view::npos ? name : name.substr(underscore + 1);
}

// The whole number in `text`, when all of it is one and it lies in the range.
template <typename Int>
std::optional<Int> whole_number(std::string_view text) {
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
    // is refused, not read as 12. A number too large for Int comes back as an error.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A decimal number, as the whole numbers are read: digits, a point, an
// exponent; no sign of plus, no hexadecimal, no spaces, no "inf".
std::optional<double> real_number(const std::string& text) {
    const auto digits_from = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        return end;
    };
    // Checks the form by hand before any conversion, moving `end` past each piece. For "-.5e3" the
    // digits start at 1, there are none before the point, one follows it, and the exponent brings
    // `end` to 5, the whole length.
    std::size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    const std::size_t whole_end = digits_from(at);
    std::size_t end = whole_end;
    std::size_t fraction_digits = 0;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction_end = digits_from(end + 1);
        fraction_digits = fraction_end - end - 1;
        end = fraction_end;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "-" do not.
    if (whole_end == at && fraction_digits == 0) return std::nullopt;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
        const std::size_t exponent_end = digits_from(exponent);
        // An exponent letter needs at least one digit after it: "1e" and "1e+" are refused.
        if (exponent_end == exponent) return std::nullopt;
        end = exponent_end;
    }
    if (end != text.size()) return std::nullopt;
    double value = 0;
    try {
        // stod alone would take leading spaces, hexadecimal and "inf"; the check above has already
        // turned them away. It can still throw on a well-formed number out of range, such as
        // 1e999.
        value = std::stod(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string in_quotes(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(printable(text)).push_back('\'');
    return quoted;
}

SceneChoice choose_scene(std::string_view word) {
    const int count = static_cast<int>(demo_scenes.size());
    // A word that is a number is settled here: 0 or one past the last scene is refused without a
    // look at the names.
    if (const auto number = whole_number<int>(word)) {
        if (*number >= 1 && *number <= count) return {*number, {}};
        return {0, in_quotes(word) + " is no scene: they are numbered 1 to " + std::to_string(count)};
    }
    const std::string wanted = lower_case(word);
    std::vector<int> parts;
    for (int i = 0; i < count; ++i) {
        const std::string_view name = demo_scenes[static_cast<std::size_t>(i)].name;
        // A whole name wins at once, even when earlier scenes already matched in part, so a name
        // contained in another one can still be chosen.
        if (wanted == name || wanted == without_verb(name)) return {i + 1, {}};
        // An empty word would be found in every name; kept out, it leaves `parts` empty and gets
        // the full list of scenes.
        if (!wanted.empty() && name.find(wanted) != std::string_view::npos) parts.push_back(i + 1);
    }
    if (parts.size() == 1) return {parts.front(), {}};
    std::vector<std::string_view> names;
    if (parts.empty()) {
        for (const SceneEntry& scene : demo_scenes) names.push_back(scene.name);
        return {0, in_quotes(word) + " is no scene; give 1-" + std::to_string(count) + " or a part of a name: " + list_of(names)};
    }
    for (const int i : parts) names.push_back(demo_scenes[static_cast<std::size_t>(i - 1)].name);
    return {0, in_quotes(word) + " could be " + list_of(names)};
}

std::optional<std::int64_t> parse_whole_number(std::string_view text, std::int64_t low, std::int64_t high) {
    // Refuses "-0" where the range starts at 0 or above; by value alone it would pass as 0.
    if (text.starts_with('-') && low >= 0) return std::nullopt;
    const auto value = whole_number<std::int64_t>(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_seed(std::string_view text) {
    if (const auto value = whole_number<std::int64_t>(text)) return value;
    // Seeds from 2^63 to 2^64-1 do not fit the signed type but keep their 64 bits:
    // 18446744073709551615 becomes -1.
    if (const auto value = whole_number<std::uint64_t>(text)) return static_cast<std::int64_t>(*value);
    return std::nullopt;
}

std::string seed_error(std::string_view text) {
    return "takes a whole number that fits in 64 bits, not " + in_quotes(text);
}

std::string number_error(const std::string& text, double low, double high, bool whole) {
    const auto value = real_number(text);
    // A whole number is written in digits alone: 10, not 1e1 or 10.0.
    const bool digits_only = text.find_first_not_of("0123456789", text.starts_with('-') ? 1 : 0) == std::string::npos;
    // An empty text means accepted. A NaN cannot get this far, since real_number refuses all that
    // is not finite.
    if (value && *value >= low && *value <= high && (!whole || (digits_only && std::floor(*value) == *value)))
        return {};
    std::ostringstream range;
    // A stream writes the bound 60 as "60", where std::to_string would give "60.000000" for a
    // double.
    range << "takes " << (whole ? "a whole number" : "a number") << " from " << low << " to " << high << ", not "
          << in_quotes(text);
    return range.str();
}

std::string pace_error(std::string_view text) {
    Pace pace{};
    return parse_pace(text, pace) ? std::string{} : "takes period or native, not " + in_quotes(text);
}

Pace run_pace(const RunOptions& options) {
    Pace pace = Pace::period;
    parse_pace(options.pace, pace);
    return pace;
}

namespace {

constexpr std::int64_t ns_per_second = 1'000'000'000;

// What reading a time gave: its nanoseconds, a text of another form, or a
// time past what 64-bit nanoseconds hold (every product and sum is checked).
enum class TimeRead { ok, malformed, too_large };

// Whole digits only, at least one, any number of them.
TimeRead digits(std::string_view text, std::int64_t& value) {
    if (text.empty()) return TimeRead::malformed;
    value = 0;
    bool too_large = false;
    // The loop goes on after an overflow so that a bad character further on still makes the text
    // malformed, not too large. Once too_large is set, `value` is no longer a number to use.
    for (const char c : text) {
        if (c < '0' || c > '9') return TimeRead::malformed;
        too_large =
            too_large || __builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value);
    }
    return too_large ? TimeRead::too_large : TimeRead::ok;
}

// "83", "83.2", "83.245...": nanoseconds, the decimals past the ninth rounded.
TimeRead plain_seconds(std::string_view text, std::int64_t& ns) {
    // Without a point, substr takes the whole text.
    const auto point = text.find('.');
    std::int64_t whole = 0;
    const TimeRead read = digits(text.substr(0, point), whole);
    // A whole part that is too large does not return yet: the decimals may still show that the
    // text is malformed.
    if (read == TimeRead::malformed) return read;
    std::int64_t fraction = 0;
    if (point != std::string_view::npos) {
        const std::string_view decimals = text.substr(point + 1);
        if (decimals.empty()) return TimeRead::malformed;
        // `place` is what a 1 in the current decimal is worth. For "83.25" the 2 adds 200,000,000
        // and the 5 adds 50,000,000. After the ninth decimal it falls to 0, and only the tenth
        // digit decides the rounding; later ones are just checked to be digits.
        std::int64_t place = ns_per_second;
        for (std::size_t i = 0; i < decimals.size(); ++i) {
            const char c = decimals[i];
            if (c < '0' || c > '9') return TimeRead::malformed;
            place /= 10;
            if (place > 0)
                fraction += (c - '0') * place;
            else if (i == 9 && c >= '5')
                ++fraction;
        }
    }
    // The rounding can make the fraction a full second, as in "1.9999999996"; the sum carries it
    // and gives 2,000,000,000.
    if (read == TimeRead::too_large || __builtin_mul_overflow(whole, ns_per_second, &ns) ||
        __builtin_add_overflow(ns, fraction, &ns))
        return TimeRead::too_large;
    return TimeRead::ok;
}

// Seconds or m:ss.s.
TimeRead time_of(std::string_view text, std::int64_t& ns) {
    // "1:02.5" splits into 1 minute and "02.5": 60,000,000,000 plus 2,500,000,000 nanoseconds.
    // Without a colon the seconds have no upper limit but the 64 bits.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return plain_seconds(text, ns);
    std::int64_t minutes = 0;
    const TimeRead read = digits(text.substr(0, colon), minutes);
    const std::string_view rest = text.substr(colon + 1);
    // Two digits of seconds below 60, as a clock shows them.
    if (read == TimeRead::malformed || rest.size() < 2 || (rest.size() > 2 && rest[2] != '.'))
        return TimeRead::malformed;
    std::int64_t seconds = 0;
    if (plain_seconds(rest, seconds) != TimeRead::ok || seconds >= 60 * ns_per_second) return TimeRead::malformed;
    // Tested after the seconds, so that a huge count of minutes with bad seconds is called
    // malformed.
    if (read == TimeRead::too_large || __builtin_mul_overflow(minutes, 60 * ns_per_second, &ns) ||
        __builtin_add_overflow(ns, seconds, &ns))
        return TimeRead::too_large;
    return TimeRead::ok;
}

// "r8349": the run's refresh 8349.
TimeRead refresh_of(std::string_view text, std::int64_t& refresh) {
    if (text.size() < 2 || (text[0] != 'r' && text[0] != 'R')) return TimeRead::malformed;
    const TimeRead read = digits(text.substr(1), refresh);
    // The limit is applied here, before choose_moment turns the number into a time with
    // refresh_time_ns.
    if (read == TimeRead::ok && refresh > last_nameable_refresh) return TimeRead::too_large;
    return read;
}

std::string not_a_moment(std::string_view word) {
    return "takes a moment: " + std::string(moment_forms) + ", not " + in_quotes(word);
}

std::string past_any_end(std::string_view word) { return in_quotes(word) + " is past the end of the run"; }

}  // namespace

MomentChoice choose_moment(std::string_view word) {
    std::int64_t ns = 0;
    // None of the readers takes a sign, so the rest is tried without it: "-5" and "-r10" are
    // moments before the start, while "-abc" goes on and is refused as no moment. `ns` serves only
    // as a place to write to here.
    if (!word.empty() && word.front() == '-' &&
        (time_of(word.substr(1), ns) != TimeRead::malformed || refresh_of(word.substr(1), ns) != TimeRead::malformed))
        return {std::nullopt, in_quotes(word) + " is before the start of the run"};
    switch (time_of(word, ns)) {
    case TimeRead::ok:
        // Scene 0 stands for the run itself: the time counts from its start. A bare "3" ends here
        // as three seconds; scene 3 by number takes an offset, as in "3+0".
        return {SeekTarget{0, ns}, {}};
    case TimeRead::too_large:
        return {std::nullopt, past_any_end(word)};
    case TimeRead::malformed:
        break;
    }
    std::int64_t refresh = 0;
    switch (refresh_of(word, refresh)) {
    case TimeRead::ok:
        return {SeekTarget{0, refresh_time_ns(refresh)}, {}};
    case TimeRead::too_large:
        return {std::nullopt, past_any_end(word)};
    case TimeRead::malformed:
        break;
    }
    // Without a plus, `scene` is the whole word and the offset stays 0, the start of the scene.
    const auto plus = word.rfind('+');
    const std::string_view scene = word.substr(0, plus);
    std::int64_t offset = 0;
    if (plus != std::string_view::npos) {
        // An offset is a time, in seconds or m:ss.s; the refresh form is not taken after a plus.
        const TimeRead read = time_of(word.substr(plus + 1), offset);
        if (read == TimeRead::malformed) return {std::nullopt, not_a_moment(word)};
        if (read == TimeRead::too_large) return {std::nullopt, past_any_end(word)};
    }
    if (scene.empty()) return {std::nullopt, not_a_moment(word)};
    const SceneChoice choice = choose_scene(scene);
    // A word that names no scene at all and has no offset is taken for a
    // mistyped moment; one that could be several scenes says which.
    if (choice.number == 0) {
        // Tells the two refusals of choose_scene apart by the words " could be " in its sentence,
        // so a change of wording there must be made here as well. With an offset, the sentence of
        // choose_scene is given as it is.
        const bool several = choice.error.find(" could be ") != std::string::npos;
        return {std::nullopt, plus == std::string_view::npos && !several ? not_a_moment(word) : choice.error};
    }
    return {SeekTarget{choice.number, offset}, {}};
}

std::optional<std::int64_t> parse_duration(std::string_view word) {
    std::int64_t ns = 0;
    // The test is on the rounded nanoseconds: "0.0000000001" becomes 0 and is refused like "0".
    if (time_of(word, ns) != TimeRead::ok || ns <= 0) return std::nullopt;
    return ns;
}

std::string duration_error(std::string_view word) {
    return "takes a length of time: seconds (12.5) or m:ss.s (1:02.5), more than 0, not " + in_quotes(word);
}

std::string moment_text(std::int64_t ns) { return clock_text(ns, ClockDigits::thousandths, ClockRounding::nearest); }

}  // namespace treize
