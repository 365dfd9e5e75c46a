// The outputs a run plans, checked before any work starts, so that a run that
// cannot write them all writes none: the plan (PlannedOutput) and what is wrong
// with it (OutputProblem).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/output_refusals.h"

namespace treize {

// One output a run is about to write: a file, a folder it builds whole (record's
// folder of frames), or a folder it adds files to (created with its parents).
struct PlannedOutput {
    std::string path;  // empty: not asked for
    OutputKind kind = OutputKind::file;
    std::string option;  // how the user named it, for the message: "--trace", "OUTPUT"
};

// What the run reads: no output may be one of these files.
struct PlannedInput {
    std::filesystem::path path;
};

struct OutputProblem {
    std::string message;  // one line, naming the path
    int status;           // 2: the command line itself is wrong; 1: the file system says no
};

// What is wrong with writing these outputs, found before any work starts: two
// of them naming one file (by path, or through a link), a folder where a file
// is wanted or the reverse, a missing parent folder, a symbolic link as a file
// output, a block device or anything else that is neither a file nor a
// character device nor a pipe. Without Existing::replace, also a file that
// exists, a folder of frames that is not empty and a folder that holds
// snapshots; with it, a folder of frames that holds anything but frames.
std::optional<OutputProblem> output_problem(const std::vector<PlannedOutput>& outputs,
                                            Existing existing = Existing::keep);

// An output that is one of the run's inputs (the same file, by device and
// inode), or named as one in another case in the same folder.
std::optional<OutputProblem> output_overwrites_input(const std::vector<PlannedOutput>& outputs,
                                                     const std::vector<PlannedInput>& inputs);

}  // namespace treize
