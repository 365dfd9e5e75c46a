// The machine a tool run builds from its run options.
#include "apps/machine_options.h"

#include <ctime>
#include <iostream>

#include "apps/picture_folders.h"
#include "machine/clock.h"
#include "platform/printable.h"

namespace treize {

MachineOptions machine_options(const RunOptions& options) {
    MachineOptions m;
    // An unseeded run takes its seed from the time of day here, once, so that
    // every part of it (its timing run, its clock, what it says and writes) has
    // the same one, and any frame of it can be made again with --seed.
    m.seed = options.seed ? *options.seed : static_cast<std::int64_t>(std::time(nullptr));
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

}  // namespace treize
