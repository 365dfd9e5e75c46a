#include "platform/pacer.h"

#include <cmath>

namespace treize {

Pacer::Pacer(double speed) : speed_(speed) {}

void Pacer::start(std::int64_t virtual_ns, Clock::time_point wall) {
    started_ = true;
    virtual_mark_ = virtual_ns;
    wall_mark_ = wall;
}

Pacer::Clock::time_point Pacer::due(std::int64_t virtual_ns) const {
    // A century on: as good as never, and far from the clock's limits whatever
    // the speed (a tiny one would overflow the nanoseconds).
    constexpr double never_ns = 100 * 365.25 * 86400 * 1e9;
    double wall_ns = static_cast<double>(virtual_ns - virtual_mark_) / speed_;
    if (!(wall_ns < never_ns)) wall_ns = never_ns;  // also a speed of 0 or NaN
    if (wall_ns < -never_ns) wall_ns = -never_ns;
    return wall_mark_ + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::nanoseconds(std::llround(wall_ns)));
}

}  // namespace treize
