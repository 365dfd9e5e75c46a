#include "apps/command_line.h"

#include <iostream>
#include <system_error>

#include "apps/version.h"
#include "frame/demo.h"
#include "pictures/pcx.h"

namespace treize {

namespace {

std::filesystem::path executable_folder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self.parent_path();
}

// A seed: any whole number that a 64-bit integer holds, signed or not, taken
// as the signed 64 bits that the generators take modulo 2^32.
CLI::Validator seed_validator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto seed = parse_seed(text);
            if (!seed) return seed_error(text);
            text = std::to_string(*seed);
            return {};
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
        executable_folder() / TREIZE_PICTURES_FROM_PROGRAMS,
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
            [](const std::string& text) { return pace_error(text); },
            ""));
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
        [low, high, whole](const std::string& text) { return number_error(text, low, high, whole); },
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
