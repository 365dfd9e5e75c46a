// treize-tool decode: one PCX picture to an indexed PNG, exactly as the demo
// decodes it into a Frame that starts all 0.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "apps/run_options.h"
#include "apps/tool_commands.h"
#include "pictures/pcx.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"
#include "platform/png_writer.h"

namespace treize {

namespace {

struct DecodeOptions {
    std::string input;
    std::string output;
    bool overwrite = false;
};

int run_decode(const DecodeOptions& options) {
    const Existing existing = options.overwrite ? Existing::replace : Existing::keep;
    const std::vector<PlannedOutput> outputs = {{options.output, OutputKind::file, "OUT"}};
    // Both tests of the output come before the input is read, so a refused command writes nothing.
    // The second is made only when the first finds no problem.
    auto problem = output_problem(outputs, existing);
    // Applies with --overwrite too: replacing OUT must not cost the user the picture being
    // decoded.
    if (!problem) problem = output_overwrites_input(outputs, {{options.input}});
    if (problem) {
        std::cerr << "treize-tool: " << problem->message << '\n';
        return 1;
    }
    // The reader would call a folder "not a regular file", which does not
    // say what was given.
    if (std::error_code error; std::filesystem::is_directory(options.input, error)) {
        std::cerr << "treize-tool: " << shown_path(options.input) << ": is a folder, not a PCX picture\n";
        return 1;
    }
    const auto frame = std::make_unique<Frame>();
    frame->fill(0);
    Palette palette{};
    const PcxInfo info = inspect_pcx(options.input, *frame, palette);
    // The message is made from errno as inspect_pcx left it, so no call that could change errno
    // may come between.
    if (info.status == PcxStatus::cannot_open) {
        std::cerr << "treize-tool: " << describe_errno(options.input) << '\n';
        return 1;
    }
    if (info.status == PcxStatus::not_8_bit) {
        std::cerr << "treize-tool: " << shown_path(options.input) << ": not an 8-bit picture the demo can read ("
                  << refusal_reason(info) << ")\n";
        return 1;
    }
    // Warnings go to the error output and do not stop the decoding; the exit status stays 0 if the
    // PNG is written.
    for (const std::string& warning : pcx_warnings(info))
        std::cerr << "treize-tool: " << shown_path(options.input) << ": warning: " << warning << '\n';
    try {
        // The same `existing` that the test above used goes to the writer, so both follow one rule
        // about a file already there.
        write_indexed_png(options.output, *frame, palette, Durability::sync_each, single_picture_compression, existing);
    } catch (const OutputError& e) {
        std::cerr << "treize-tool: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

void add_decode_command(CLI::App& tool, int& status) {
    // The parser fills these options and the callback reads them after this function has returned,
    // so the callback holds a share of them.
    auto options = std::make_shared<DecodeOptions>();
    CLI::App* command =
        tool.add_subcommand("decode", "decode a PCX picture as the demo does, into an indexed PNG");
    command->add_option("IN", options->input, "the PCX picture")->required()->type_name("");
    command->add_option("OUT", options->output, "the PNG to write (its name ends in .png)")
        ->required()
        ->type_name("")
        ->check(png_file_name());
    command->add_flag("-y,--overwrite", options->overwrite, "replace OUT if it exists; without it, it is refused");
    command->callback([options, &status] { status = run_decode(*options); });
}

}  // namespace treize
