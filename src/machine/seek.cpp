#include "machine/seek.h"

namespace treize {

void Seek::ask(SeekTarget target) {
    step_ = SeekStep::asked;
    target_ = target;
}

std::optional<std::size_t> Seek::act(std::span<const CheckpointTime> kept, int scene, std::int64_t now_ns, bool ended) {
    if (step_ != SeekStep::asked) return std::nullopt;
    const SeekTarget target = target_;
    const CheckpointTime* known = nullptr;
    for (const CheckpointTime& c : kept)
        if (c.scene == target.scene && !c.within) known = &c;
    if (!known) {
        // A scene whose start no run has passed yet: from the latest checkpoint
        // when it lies ahead, otherwise on from here up to that start. A program
        // that keeps no checkpoints of its scenes goes back to its start for a
        // scene it has passed.
        step_ = SeekStep::to_scene_start;
        const std::size_t latest = kept.size() - 1;
        if (kept[latest].scene > scene || ended) return latest;
        if (target.scene <= scene) return 0;
        return std::nullopt;
    }
    const std::int64_t time_ns = known->time_ns + target.offset_ns;
    step_ = SeekStep::to_time;
    until_ns_ = time_ns;
    // A checkpoint at the very time sought comes after what the run does at
    // that time before it was kept (the previous scene's end, the scene's own
    // drawing up to a re-entry point): only a seek to a scene's start may land
    // on that start's checkpoint.
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const CheckpointTime& c = kept[i];
        if (c.time_ns < time_ns || (&c == known && target.offset_ns == 0)) nearest = i;
    }
    // Going on from here is cheaper unless that checkpoint lies ahead of the run.
    const CheckpointTime& chosen = kept[nearest];
    const bool ahead = chosen.scene > scene || (chosen.scene == scene && chosen.within && chosen.time_ns > now_ns);
    if (!ended && !ahead && time_ns > now_ns) return std::nullopt;
    return nearest;
}

void Seek::pass_scene_start(int scene, std::int64_t now_ns) {
    if (step_ != SeekStep::to_scene_start || scene != target_.scene) return;
    step_ = SeekStep::to_time;
    until_ns_ = now_ns + target_.offset_ns;
}

std::int64_t Seek::land() {
    step_ = SeekStep::idle;
    return until_ns_;
}

}  // namespace treize
