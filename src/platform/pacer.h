// Pacing against a host clock: the window and the web page keep virtual time
// in step with wall time by the same rule.
#pragma once

#include <chrono>
#include <cstdint>

namespace treize {

// When each monitor sample is due on the host clock: the sample of virtual
// time t is due at mark + (t - t0) / speed. Absolute deadlines, so rounding
// never accumulates over a run.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit Pacer(double speed);
    // Makes virtual time `virtual_ns` due at `wall`.
    void start(std::int64_t virtual_ns, Clock::time_point wall);
    bool started() const { return started_; }
    Clock::time_point due(std::int64_t virtual_ns) const;

private:
    double speed_;
    bool started_ = false;
    std::int64_t virtual_mark_ = 0;
    Clock::time_point wall_mark_{};
};

}  // namespace treize
