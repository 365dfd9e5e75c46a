// What the programs say when a picture stops a run.
#include "apps/picture_stop.h"

#include <iostream>
#include <system_error>

#include "apps/picture_folders.h"
#include "demo/demo.h"
#include "platform/printable.h"

namespace treize {

std::string picture_stop_line(std::string_view program, const std::filesystem::path& folder,
                              const std::optional<PictureProblem>& problem, std::string_view sequel) {
    std::string line = std::string(program) + ": ";
    // Three openings: no problem found any more, no such file, or a file that was found and
    // refused. The second is told by the text "missing", which first_stopping_picture sets; the
    // two must stay the same.
    if (!problem)
        line += "a picture in " + shown_path(folder) + " could not be read";
    else if (problem->reason == "missing")
        line += "no " + problem->file + " in " + shown_path(folder);
    else
        line += shown_path(problem->path) + ": " + problem->reason;
    if (problem)
        line += "; the demo stops at " + std::string(demo_scenes[static_cast<std::size_t>(problem->scene - 1)].name);
    // After a named scene the sequel continues that clause with a comma; without a problem there
    // is no such clause, and a semicolon starts a new one.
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

int refuse_picture(const std::filesystem::path& folder, const PictureProblem& problem, std::string_view sequel) {
    // A missing picture has the status cannot_open too, so it gets the same demo message as one
    // that cannot be opened. Any other status gets the 8-bit message, and the line after it gives
    // the real reason.
    const std::string_view message =
        problem.status == PcxStatus::cannot_open ? cannot_open_message : not_8_bit_message;
    Terminal terminal;
    // The message must go through this same Terminal before the explanation, which asks it to end
    // the line the message left open.
    terminal.on_message(message);
    explain_picture_stop("treize-tool", terminal, folder, problem, sequel);
    return picture_stop_status;
}

}  // namespace treize
