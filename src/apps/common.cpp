#include "apps/common.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <system_error>

#include "apps/version.h"
#include "frame/demo.h"
#include "pictures/pcx.h"

namespace treize {

namespace {

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::filesystem::path executable_folder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self.parent_path();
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

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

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

// A seed: any whole number that a 64-bit integer holds, signed or not. The
// generators take it modulo 2^32, which the cast to 64 signed bits keeps.
CLI::Validator seed_validator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (const auto value = whole_number<std::int64_t>(text)) return {};
            if (const auto value = whole_number<std::uint64_t>(text)) {
                text = std::to_string(static_cast<std::int64_t>(*value));
                return {};
            }
            return "takes a whole number that fits in 64 bits, not " + in_quotes(text);
        },
        "");
}

// The first of the arguments that an ExtrasError lists (it lists them last first).
std::string first_extra(const CLI::Error& error) {
    const std::string text = error.what();
    const auto colon = text.find(": ");
    const std::string rest = colon == std::string::npos ? text : text.substr(colon + 2);
    return rest.substr(rest.rfind(' ') + 1);
}

// The text between `before` and `after` in `text`, or nothing.
std::optional<std::string> between(const std::string& text, std::string_view before, std::string_view after) {
    const auto start = text.find(before);
    if (start == std::string::npos) return std::nullopt;
    const auto from = start + before.size();
    const auto end = after.empty() ? text.size() : text.find(after, from);
    if (end == std::string::npos) return std::nullopt;
    return text.substr(from, end - from);
}

}  // namespace

std::string_view tool_version() { return treize_version_text; }

CLI::Validator existing_folder() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            std::error_code error;
            if (std::filesystem::is_directory(text, error)) return {};
            if (std::filesystem::exists(text, error)) return in_quotes(text) + " is not a folder";
            return in_quotes(text) + " does not exist";
        },
        "");
}

bool holds_pictures(const std::filesystem::path& folder) {
    return find_picture(folder, "texte.pcx").has_value();
}

std::filesystem::path default_picture_folder() {
    if (holds_pictures(".")) return ".";
    const std::filesystem::path candidates[] = {
        executable_folder() / ".." / "share" / "treize" / "pictures",
        TREIZE_INSTALLED_PICTURES,
        TREIZE_SOURCE_PICTURES,
    };
    for (const auto& folder : candidates)
        if (holds_pictures(folder)) return folder.lexically_normal();
    return ".";
}

void add_run_options(CLI::App& command, RunOptions& options) {
    command
        .add_option("--seed", options.seed,
                    "the clock reads N seconds all run: both generators seeded with N mod 2^32")
        ->type_name("N")
        ->transform(seed_validator());
    command
        .add_option("--pictures", options.pictures,
                    "the ten pictures (default: here if they are, else the free set)")
        ->type_name("DIR")
        ->check(existing_folder());
    command.add_option("--pace", options.pace, "period (a PC of the demo's era, the default) or native")
        ->type_name("PACE")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                Pace pace{};
                return parse_pace(text, pace) ? std::string{}
                                              : "takes period or native, not " + in_quotes(text);
            },
            ""));
}

SceneChoice choose_scene(std::string_view word) {
    const int count = static_cast<int>(demo_scenes.size());
    if (const auto number = whole_number<int>(word)) {
        if (*number >= 1 && *number <= count) return {*number, {}};
        return {0, in_quotes(word) + " is no scene: they are numbered 1 to 11"};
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
        return {0, in_quotes(word) + " is no scene; give 1-11 or a part of a name: " + list_of(names)};
    }
    for (const int i : parts) names.push_back(demo_scenes[static_cast<std::size_t>(i - 1)].name);
    return {0, in_quotes(word) + " could be " + list_of(names)};
}

CLI::Option* add_scene_option(CLI::App& command, const std::string& name, std::string& number,
                              const std::string& description) {
    return command.add_option(name, number, description)
        ->type_name("SCENE")
        ->transform(CLI::Validator(
            [](std::string& text) {
                const SceneChoice choice = choose_scene(text);
                if (choice.number == 0) return choice.error;
                text = std::to_string(choice.number);
                return std::string{};
            },
            ""));
}

CLI::Validator number_between(double low, double high, bool whole) {
    return CLI::Validator(
        [low, high, whole](const std::string& text) -> std::string {
            const auto value = real_number(text);
            if (value && *value >= low && *value <= high && (!whole || std::floor(*value) == *value))
                return {};
            std::ostringstream range;
            range << "takes " << (whole ? "a whole number" : "a number") << " from " << low << " to " << high
                  << ", not " << in_quotes(text);
            return range.str();
        },
        "");
}

MachineOptions machine_options(const RunOptions& options) {
    MachineOptions m;
    m.seed = options.seed;
    parse_pace(options.pace, m.pace);
    if (!options.pictures.empty()) {
        m.picture_folder = options.pictures;
    } else {
        m.picture_folder = default_picture_folder();
        if (m.picture_folder != ".")
            std::cerr << "treize-tool: reading pictures from " << m.picture_folder.string() << '\n';
    }
    return m;
}

std::string usage_error_text(const CLI::App& tool, const CLI::Error& error) {
    const std::string text = error.what();
    const std::vector<CLI::App*> chosen = tool.get_subcommands();
    const std::string command = chosen.empty() ? "" : chosen.front()->get_name();
    const std::string see = "see treize-tool " + (command.empty() ? "" : command + " ") + "--help";
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::string word = first_extra(error);
        if (command.empty())
            return (word.rfind('-', 0) == 0 ? "unknown option " : "unknown command ") + in_quotes(word) + "; " +
                   see;
        if (word.rfind('-', 0) == 0) return command + " has no option " + in_quotes(word) + "; " + see;
        return command + " takes no argument " + in_quotes(word) + " here; " + see;
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error)) {
        // "NAME: what is wrong" from a validator: one sentence about NAME.
        const auto colon = text.find(": ");
        return colon == std::string::npos ? text : text.substr(0, colon) + " " + text.substr(colon + 2);
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        if (const auto what = between(text, "", " is required"))
            return (command.empty() ? "treize-tool" : command) + " needs " + *what + "; " + see;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        if (const auto option = between(text, " arguments to ", ","))
            return *option + " needs a value; " + see;
        if (const auto option = between(text, "", ": ")) return *option + " needs a value; " + see;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        if (const auto option = between(text, "Could not convert: ", " = "))
            return *option + " does not take " + in_quotes(*between(text, " = ", "")) + "; " + see;
    }
    return text;
}

int parse_and_run(CLI::App& tool, int argc, char** argv, int& status) {
    const auto refuse = [&](const CLI::Error& e) {
        std::cerr << "treize-tool: " << usage_error_text(tool, e) << '\n';
        return usage_status;
    };
    try {
        tool.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return tool.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return tool.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return tool.exit(e);
    } catch (const CLI::ParseError& e) {
        return refuse(e);
    }
    return status;
}

}  // namespace treize
