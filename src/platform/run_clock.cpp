// How a run's time of day is named: by its seed or by its clock's start.
#include "platform/run_clock.h"

namespace treize {

std::optional<RunClock> run_clock(const MachineOptions& options) {
    if (options.seed) return RunClock{"seed", *options.seed};
    if (options.clock_start) return RunClock{"clock", *options.clock_start};
    return std::nullopt;
}

std::string clock_words(const RunClock& clock) { return std::string(clock.name) + " " + std::to_string(clock.value); }

std::string clock_name_part(const RunClock& clock) { return std::string(clock.name) + std::to_string(clock.value); }

std::string clock_option(const RunClock& clock) { return "--" + clock_words(clock); }

}  // namespace treize
