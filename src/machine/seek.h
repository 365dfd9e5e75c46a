// A seek through a run, as a state with named steps: asked for, acted on
// (back to a checkpoint, or on from where the run stands), running unseen to
// a scene's start or to a time, and landed. Whether what happens now is seen
// is a question with no side effect; the landing, which the machine tells the
// back ends, is a step of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace treize {

// Where a seek goes: `offset_ns` of virtual time after the start of scene
// `scene` (as the program marks it with mark_scene_start), or after the run
// began when `scene` is 0.
struct SeekTarget {
    int scene = 0;
    std::int64_t offset_ns = 0;
};

// Where a seek landed. Everything the back ends get from here on is what a
// straight run gives from `time_ns` on: the first sample to come is `refresh`.
struct SeekLanding {
    std::int64_t time_ns;
    std::int64_t refresh;
    int scene;  // the scene in progress (from its start as marked), 0 before the first
    std::string_view scene_name;
};

// A checkpoint as a seek chooses among them: kept when the run passed the
// start of `scene` (0: the run's start), or a re-entry point inside it
// (`within`), at `time_ns`.
struct CheckpointTime {
    int scene;
    std::int64_t time_ns;
    bool within = false;
};

enum class SeekStep {
    idle,            // no seek: everything that happens is seen
    asked,           // a target waits to be acted on once the event in hand is handed on
    to_scene_start,  // unseen up to the start of a scene that no run has passed yet, then as to_time
    to_time,         // unseen up to a time; the first thing at or after it lands the seek
};

class Seek {
public:
    SeekStep step() const { return step_; }
    // asked: the target; to_scene_start: the scene awaited and the offset from its start.
    SeekTarget target() const { return target_; }
    // to_time: everything before this time stays unseen.
    std::int64_t until_ns() const { return until_ns_; }

    // What happens now goes to the back ends.
    bool seen() const { return step_ == SeekStep::idle; }
    // Running unseen to a time, and `time_ns` is at or past it: the thing
    // that happens there lands the seek first.
    bool reached(std::int64_t time_ns) const { return step_ == SeekStep::to_time && time_ns >= until_ns_; }

    // Any step -> asked: a new target replaces the one asked or running.
    void ask(SeekTarget target);
    // asked -> to_scene_start or to_time; any other step stays as it is.
    // `kept` are the run's checkpoints in time order, the run's start first;
    // `scene` is the scene in progress at `now_ns`, and `ended` says the
    // program has returned. Returns the place in `kept` of the checkpoint the
    // run goes back to, or nothing when it goes on unseen from where it stands.
    std::optional<std::size_t> act(std::span<const CheckpointTime> kept, int scene, std::int64_t now_ns, bool ended);
    // to_scene_start -> to_time when `scene` is the one awaited: the program
    // passes its start at `now_ns`.
    void pass_scene_start(int scene, std::int64_t now_ns);
    // to_time, reached -> idle. Returns the time it landed at: the target's.
    std::int64_t land();

private:
    SeekStep step_ = SeekStep::idle;
    SeekTarget target_;
    std::int64_t until_ns_ = 0;
};

}  // namespace treize
