#include "machine/seek.h"

namespace treize {

void Seek::ask(SeekTarget target) {
    step_ = SeekStep::asked;
    target_ = target;
}

std::optional<int> Seek::act(std::span<const CheckpointTime> kept, int scene, std::int64_t now_ns, bool ended) {
    if (step_ != SeekStep::asked) return std::nullopt;
    const SeekTarget target = target_;
    const CheckpointTime* known = nullptr;
    for (const CheckpointTime& c : kept)
        if (c.scene == target.scene) known = &c;
    if (!known) {
        // A scene whose start no run has passed yet: from the latest checkpoint
        // when it lies ahead, otherwise on from here up to that start. A program
        // that keeps no checkpoints of its scenes goes back to its start for a
        // scene it has passed.
        step_ = SeekStep::to_scene_start;
        const int latest = kept.back().scene;
        if (latest > scene || ended) return latest;
        if (target.scene <= scene) return 0;
        return std::nullopt;
    }
    const std::int64_t time_ns = known->time_ns + target.offset_ns;
    step_ = SeekStep::to_time;
    until_ns_ = time_ns;
    // A checkpoint at the very time sought comes after what the run does at
    // that time before the scene starts (the previous scene's end): only a
    // seek to that scene's start may land on it.
    int nearest = 0;
    for (const CheckpointTime& c : kept)
        if (c.time_ns < time_ns || (c.scene == target.scene && target.offset_ns == 0)) nearest = c.scene;
    if (!ended && nearest <= scene && time_ns > now_ns) return std::nullopt;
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
