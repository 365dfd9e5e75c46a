// What a back end may ask of the run it is part of, and read of it beyond
// what the events carry: a handle on one machine, handed to the back ends that
// need it when they are made, so that none of them reaches for the current
// machine.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/seek.h"

namespace treize {

class RunControl {
public:
    explicit RunControl(Machine& m) : m_(&m) {}

    // Sends the run to `target`, as request_seek does: false, and nothing
    // asked, when the pace cannot go there.
    bool seek(SeekTarget target) const { return request_seek(*m_, target); }
    bool can_seek(SeekTarget target) const { return treize::can_seek(m_->options.pace, target); }
    Pace pace() const { return m_->options.pace; }

    // The machine clock: the virtual time of the present or message in hand.
    std::int64_t now_ns() const { return m_->now_ns; }
    // The Frames presented so far in the scene in progress.
    std::int64_t presents() const { return m_->presents; }
    // A landing at `time_ns` as the run stands: the refresh the monitor
    // samples next and the scene in progress. For a back end that shows the
    // one behind it a part of the run as if a seek had landed where it begins.
    SeekLanding landing_at(std::int64_t time_ns) const {
        return {time_ns, m_->next_refresh, m_->scene, m_->scene_name};
    }

private:
    Machine* m_;
};

}  // namespace treize
