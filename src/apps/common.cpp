#include "apps/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>

#include "apps/version.h"
#include "frame/demo.h"
#include "pictures/pcx.h"
#include "platform/output_file.h"
#include "platform/printable.h"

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

std::filesystem::path free_picture_folder() {
    const std::filesystem::path candidates[] = {
        executable_folder() / TREIZE_PICTURES_FROM_PROGRAMS,
        TREIZE_INSTALLED_PICTURES,
        TREIZE_SOURCE_PICTURES,
    };
    for (const auto& folder : candidates)
        if (holds_pictures(folder) && !first_stopping_picture(folder)) return folder.lexically_normal();
    return {};
}

std::filesystem::path default_picture_folder() {
    if (holds_pictures(".")) return ".";
    const std::filesystem::path free_set = free_picture_folder();
    return free_set.empty() ? "." : free_set;
}

std::string picture_stop_line(std::string_view program, const std::filesystem::path& folder,
                              const std::optional<PictureProblem>& problem, std::string_view sequel) {
    std::string line = std::string(program) + ": ";
    if (!problem)
        line += "a picture in " + shown_path(folder) + " could not be read";
    else if (problem->reason == "missing")
        line += "no " + problem->file + " in " + shown_path(folder);
    else
        line += shown_path(problem->path) + ": " + problem->reason;
    if (problem) line += "; the demo stops at " + std::string(demo_scenes[static_cast<std::size_t>(problem->scene - 1)].name);
    if (!sequel.empty()) line += std::string(problem ? ", " : "; ") + std::string(sequel);
    // The hint names a folder that plays, never the one that failed.
    std::error_code error;
    const std::filesystem::path free_set = free_picture_folder();
    if (free_set.empty())
        line += "; no free picture set is installed";
    else if (!std::filesystem::equivalent(free_set, folder, error))
        line += "; treize-tool play --pictures " + shown_path(free_set) + " plays the free set";
    return line;
}

void explain_picture_stop(std::string_view program, Terminal& terminal, const std::filesystem::path& folder,
                          const std::optional<PictureProblem>& problem, std::string_view sequel) {
    terminal.end_line_on_terminal();
    std::cerr << picture_stop_line(program, folder, problem, sequel) << '\n';
}

namespace {

// std::cout straight to the descriptor, keeping the cause of the first write
// that failed (the stream itself keeps only that one did).
class StdoutBuffer : public std::streambuf {
public:
    StdoutBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    int failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        bool whole = true;
        for (const char* at = pbase(); at < pptr();) {
            const ssize_t put = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (failure_ == 0) failure_ = put < 0 ? errno : EIO;
                whole = false;
                break;
            }
            at += put;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return whole;
    }

    char buffer_[4096];
    int failure_ = 0;
};

// Never destroyed: std::cout is flushed once more after the statics of this
// file are gone, at exit, and must still find its buffer there.
StdoutBuffer& stdout_buffer() {
    static StdoutBuffer& buffer = *new StdoutBuffer;
    return buffer;
}

}  // namespace

void take_stdout() { std::cout.rdbuf(&stdout_buffer()); }

int status_after_stdout(std::string_view program, int status) {
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int cause = std::cout.rdbuf() == &stdout_buffer() ? stdout_buffer().failure() : 0;
    if (cause == 0) cause = errno;
    if (flushed && std::cout.good() && cause == 0) return status;
    std::cerr << program << ": "
              << (cause == EPIPE ? std::string("the reader of the standard output went away")
                                 : "cannot write the standard output" +
                                       (cause ? ": " + std::string(std::strerror(cause)) : std::string{}))
              << '\n';
    return 1;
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
    command.add_flag("-q,--quiet", options.quiet, "no line about where the pictures come from, no progress");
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

namespace {

CLI::Validator moment_validator() {
    return CLI::Validator(
        [](const std::string& text) {
            const MomentChoice choice = choose_moment(text);
            return choice.target ? std::string{} : choice.error;
        },
        "");
}

}  // namespace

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
    return command.add_option(name, moment, description)->type_name("MOMENT")->check(moment_validator());
}

CLI::Validator png_file_name() {
    return CLI::Validator(
        [](const std::string& name) -> std::string {
            std::string end = name.size() > 4 ? name.substr(name.size() - 4) : "";
            for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return end == ".png" ? std::string{} : in_quotes(name) + " does not end in .png";
        },
        "");
}

CLI::Validator number_between(double low, double high, bool whole) {
    return CLI::Validator(
        [low, high, whole](const std::string& text) { return number_error(text, low, high, whole); },
        "");
}

Pace run_pace(const RunOptions& options) {
    Pace pace = Pace::period;
    parse_pace(options.pace, pace);
    return pace;
}

MachineOptions machine_options(const RunOptions& options) {
    MachineOptions m;
    m.seed = options.seed;
    parse_pace(options.pace, m.pace);
    if (!options.pictures.empty()) {
        m.picture_folder = options.pictures;
    } else {
        m.picture_folder = default_picture_folder();
        if (m.picture_folder != "." && !options.quiet)
            std::cerr << "treize-tool: reading pictures from " << shown_path(m.picture_folder) << '\n';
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
        // An option that takes one value, given more than once.
        if (const auto option = between(text, "", ": At Most "); option && option->find(' ') == std::string::npos)
            return *option + " is given twice; give it once; " + see;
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
