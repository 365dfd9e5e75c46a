#include "apps/run_options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <sstream>
#include <system_error>
#include <vector>

#include "frame/demo.h"
#include "machine/clock.h"

namespace treize {

namespace {

std::string lower_case(std::string_view text) {
    std::string out(text);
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
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> real_number(const std::string& text) {
    double value = 0;
    std::size_t used = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string in_quotes(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text).push_back('\'');
    return quoted;
}

SceneChoice choose_scene(std::string_view word) {
    const int count = static_cast<int>(demo_scenes.size());
    if (const auto number = whole_number<int>(word)) {
        if (*number >= 1 && *number <= count) return {*number, {}};
        return {0, in_quotes(word) + " is no scene: they are numbered 1 to " + std::to_string(count)};
    }
    const std::string wanted = lower_case(word);
    std::vector<int> parts;
    for (int i = 0; i < count; ++i) {
        const std::string_view name = demo_scenes[static_cast<std::size_t>(i)].name;
        if (wanted == name || wanted == without_verb(name)) return {i + 1, {}};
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

std::optional<std::int64_t> parse_seed(std::string_view text) {
    if (const auto value = whole_number<std::int64_t>(text)) return value;
    if (const auto value = whole_number<std::uint64_t>(text)) return static_cast<std::int64_t>(*value);
    return std::nullopt;
}

std::string seed_error(std::string_view text) {
    return "takes a whole number that fits in 64 bits, not " + in_quotes(text);
}

std::string number_error(const std::string& text, double low, double high, bool whole) {
    const auto value = real_number(text);
    if (value && *value >= low && *value <= high && (!whole || std::floor(*value) == *value)) return {};
    std::ostringstream range;
    range << "takes " << (whole ? "a whole number" : "a number") << " from " << low << " to " << high << ", not "
          << in_quotes(text);
    return range.str();
}

std::string pace_error(std::string_view text) {
    Pace pace{};
    return parse_pace(text, pace) ? std::string{} : "takes period or native, not " + in_quotes(text);
}

}  // namespace treize
