// How a run's time of day is named wherever the run is shown or kept (the
// window's title, F12's names and their PNG chunks, a recording's summary,
// shot and scenes): by the option that makes the run again, --seed or --clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace treize {

struct RunClock {
    // "seed": the time of day reads `value` all run; "clock": it reads `value`
    // when the run starts and goes on with the run.
    std::string_view name;
    std::int64_t value = 0;
};

// The clock of a run made with `options`: its seed, else its clock's start;
// nothing when neither was fixed before the run.
std::optional<RunClock> run_clock(const MachineOptions& options);

// "seed 7", "clock 1767329000": as messages and titles say it.
std::string clock_words(const RunClock& clock);
// "seed7", "clock1767329000": as a file name holds it.
std::string clock_name_part(const RunClock& clock);
// "--seed 7", "--clock 1767329000": the option that makes the run again.
std::string clock_option(const RunClock& clock);

}  // namespace treize
