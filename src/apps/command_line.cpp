// What the tool's commands share to read their command lines with CLI11 (see
// command_line.h); built into treize-tool with the commands, as one unit.
#include "apps/command_line.h"

#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace treize {

namespace {

// A seed: any whole number that a 64-bit integer holds, signed or not, taken
// as the signed 64 bits that the generators take modulo 2^32.
CLI::Validator seed_validator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto seed = parse_seed(text);
            if (!seed) return seed_error(text);
            // Transforms may rewrite the text: CLI11 converts what stands here afterwards into the
            // option's field, so the field sees plain signed decimal whatever form parse_seed
            // took.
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
    // With several words left, the text after the last space is the argument given first: from "c
    // b a" comes "a". With one word rfind finds nothing, and npos + 1 wraps to 0, so the whole
    // word is kept.
    return rest.substr(rest.rfind(' ') + 1);
}

// The text between `before` and `after` in `text`, or nothing.
std::optional<std::string> between(const std::string& text, std::string_view before, std::string_view after) {
    const auto start = text.find(before);
    if (start == std::string::npos) return std::nullopt;
    const auto from = start + before.size();
    // An empty `after` means up to the end of the text, and an empty `before` matches at its
    // start. The search for `after` begins past `before`, so the two never overlap: "a = b" with "
    // = " and "" gives "b".
    const auto end = after.empty() ? text.size() : text.find(after, from);
    if (end == std::string::npos) return std::nullopt;
    return text.substr(from, end - from);
}

CLI::Validator moment_validator() {
    return CLI::Validator(
        [](const std::string& text) {
            // Only the error is used here. The option keeps the text as it was typed, so whoever
            // needs the moment itself has to call choose_moment on it again.
            const MomentChoice choice = choose_moment(text);
            return choice.target ? std::string{} : choice.error;
        },
        "");
}

}  // namespace

CLI::Validator existing_folder() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            // With an error_code the filesystem calls report a failure through their result
            // instead of throwing filesystem_error, which parse_and_run does not catch.
            std::error_code error;
            if (std::filesystem::is_directory(text, error)) return {};
            if (std::filesystem::exists(text, error)) return in_quotes(text) + " is not a folder";
            return in_quotes(text) + " does not exist";
        },
        "");
}

void add_run_options(CLI::App& command, RunOptions& options) {
    command
        .add_option("--seed", options.seed,
                    "the clock reads N seconds all run: both generators seeded with N mod 2^32")
        ->type_name("N")
        ->transform(seed_validator());
    command
        .add_option("--clock", options.clock,
                    "the clock reads T seconds when the run starts and goes on with the run, as without --seed "
                    "(default: the time of day now; not with --seed)")
        ->type_name("T")
        ->transform(seed_validator());
    // This runs once the command's options are read, so the two are caught in either order. CLI11
    // holds one such callback for each command: setting another on it would replace this check.
    // The command and the options are captured by reference and must outlive the parse.
    command.parse_complete_callback([&command, &options] {
        if (options.seed && options.clock)
            throw CLI::ValidationError("--seed", "and --clock both set the clock: give one of them; see treize-tool " +
                                                     command.get_name() + " --help");
    });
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
    command.add_flag("-q,--quiet", options.quiet, "no line about where the pictures come from, no progress");
}

CLI::Option* add_scene_option(CLI::App& command, const std::string& name, std::string& number,
                              const std::string& description) {
    return command.add_option(name, number, description)
        ->type_name("SCENE")
        ->transform(CLI::Validator(
            [](std::string& text) {
                const SceneChoice choice = choose_scene(text);
                // Scene number 0 marks a failed choice. Otherwise the text becomes the number in
                // decimal, so `number` holds digits however the scene was named.
                if (choice.number == 0) return choice.error;
                text = std::to_string(choice.number);
                return std::string{};
            },
            ""));
}

CLI::Option* add_moment_option(CLI::App& command, const std::string& name, std::vector<std::string>& moments,
                               const std::string& description) {
    // One moment to each --at, so that a file name after the last is not taken for another.
    return command.add_option(name, moments, description)
        ->type_name("MOMENT")
        ->allow_extra_args(false)
        ->check(moment_validator());
}

CLI::Option* add_moment_option(CLI::App& command, const std::string& name, std::string& moment,
                               const std::string& description) {
    // With a single string as its target the option takes one value. A second use makes CLI11
    // throw an ArgumentMismatch, which usage_error_text words as given twice.
    return command.add_option(name, moment, description)->type_name("MOMENT")->check(moment_validator());
}

CLI::Validator png_file_name() {
    return CLI::Validator(
        [](const std::string& name) -> std::string {
            // A name needs at least one character before the ending: ".png" alone has four, leaves
            // `end` empty and is refused, while "A.PNG" passes once lowered.
            std::string end = name.size() > 4 ? name.substr(name.size() - 4) : "";
            // tolower is undefined for negative values other than EOF, which a plain char of a
            // non-ASCII name can be, hence the cast to unsigned char first.
            for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return end == ".png" ? std::string{} : in_quotes(name) + " does not end in .png";
        },
        "");
}

CLI::Validator number_between(double low, double high, bool whole) {
    // The bounds are captured by value because the validator is called during the parse, after
    // this function has returned.
    return CLI::Validator(
        [low, high, whole](const std::string& text) { return number_error(text, low, high, whole); },
        "");
}

std::string usage_error_text(const CLI::App& tool, const CLI::Error& error) {
    const std::string text = error.what();
    // Without arguments get_subcommands lists the commands met in this parse, not those defined.
    // It is empty when the error came before any command was named, and the advice then points to
    // the tool's own help.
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
        // The colon and its space are dropped, so "--seed: and --clock both set the clock" reads
        // "--seed and --clock both set the clock". Only the first colon counts; later ones stay in
        // the sentence.
        return colon == std::string::npos ? text : text.substr(0, colon) + " " + text.substr(colon + 2);
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        if (const auto what = between(text, "", " is required"))
            return (command.empty() ? "treize-tool" : command) + " needs " + *what + "; " + see;
    }
    if (const auto option = between(text, "", " was given a disallowed flag override")) {
        // A yes/no option given a value (--overwrite=0).
        return "--" + *option + " is a yes/no switch and takes no value; give it alone; " + see;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // An option that takes one value, given more than once.
        if (const auto option = between(text, "", ": At Most "); option && option->find(' ') == std::string::npos)
            return *option + " is given twice; give it once; " + see;
        if (const auto option = between(text, " arguments to ", ","))
            return *option + " needs a value; " + see;
        // This pattern would also match the "At Most" message, so that one has to be tested first,
        // or an option given twice would be said to need a value.
        if (const auto option = between(text, "", ": ")) return *option + " needs a value; " + see;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        // The inner search cannot come back empty: the outer one has already found " = " in the
        // same text.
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
        // `status` is read only after this returns, so a value stored through the reference during
        // the parse becomes the exit status.
        tool.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return tool.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return tool.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return tool.exit(e);
    } catch (const CLI::ParseError& e) {
        // The help and version requests derive from ParseError too, so their handlers must stand
        // above this one, or asking for help would be reported as a usage error.
        return refuse(e);
    }
    return status;
}

}  // namespace treize
