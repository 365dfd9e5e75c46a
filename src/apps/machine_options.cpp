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
    // An unseeded run's clock reads the time of day, going on with the run, as
    // the demo's does: its start is read here, once, so that every part of the
    // run (its timing run, its clock, what it says and writes) has the same
    // one, and any frame of it can be made again with --clock.
    m.seed = options.seed;
    if (!options.seed) m.clock_start = options.clock ? *options.clock : static_cast<std::int64_t>(std::time(nullptr));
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
