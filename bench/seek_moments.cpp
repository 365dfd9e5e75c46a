#include "seek_moments.h"

#include <chrono>
#include <limits>

#include "demo/demo.h"
#include "machine/run_control.h"

namespace treize {

namespace {

using Clock = std::chrono::steady_clock;

MachineOptions bench_options(const std::filesystem::path& pictures) {
    MachineOptions options;
    options.seed = 1;
    options.picture_folder = pictures;
    return options;
}

// Asks for the seek (at once, or at the end of a first pass through the whole
// run) and stops the run where it lands.
class SeekStopwatch : public Backend {
public:
    SeekStopwatch(RunControl run, std::int64_t time_ns, bool from_checkpoints)
        : run_(run), time_ns_(time_ns), warming_(from_checkpoints) {
        // The first pass runs unseen to the end: a target past it.
        if (warming_)
            run_.seek({0, std::numeric_limits<std::int64_t>::max() / 2});
        else
            ask();
    }
    void on_run_end(std::int64_t, int) override {
        if (!warming_) return;
        warming_ = false;
        ask();
    }
    void on_seek(const SeekLanding&) override {
        if (warming_) return;
        seconds = std::chrono::duration<double>(Clock::now() - asked_).count();
        throw RunStop{0};
    }

    double seconds = -1;

private:
    void ask() {
        asked_ = Clock::now();
        run_.seek({0, time_ns_});
    }

    RunControl run_;
    std::int64_t time_ns_;
    bool warming_;
    Clock::time_point asked_;
};

// Goes through the run to its end unseen, then to each moment in turn.
class SeekSweeper : public Backend {
public:
    SeekSweeper(RunControl run, std::vector<std::int64_t> moments) : run_(run), moments_(std::move(moments)) {
        run_.seek({0, std::numeric_limits<std::int64_t>::max() / 2});
    }
    void on_run_end(std::int64_t, int) override {
        if (warming_) {
            warming_ = false;
            ask();
        }
    }
    void on_seek(const SeekLanding&) override {
        if (warming_) return;
        seconds.push_back(std::chrono::duration<double>(Clock::now() - asked_).count());
        if (seconds.size() == moments_.size()) throw RunStop{0};
        ask();
    }

    std::vector<double> seconds;

private:
    void ask() {
        asked_ = Clock::now();
        run_.seek({0, moments_[seconds.size()]});
    }

    RunControl run_;
    std::vector<std::int64_t> moments_;
    bool warming_ = true;
    Clock::time_point asked_;
};

}  // namespace

std::int64_t run_length_ns(const std::filesystem::path& pictures) {
    Machine m(bench_options(pictures));
    struct End : Backend {
        std::int64_t ns = 0;
        void on_run_end(std::int64_t time_ns, int) override { ns = time_ns; }
    } end;
    m.backends = {&end};
    run_on_machine(m, demo_program);
    return end.ns;
}

std::vector<std::int64_t> seek_moments(std::int64_t length_ns) {
    std::vector<std::int64_t> moments;
    for (int i = 0; i < 12; ++i) moments.push_back(length_ns * (2 * i + 1) / 24);
    return moments;
}

double seek_seconds(const std::filesystem::path& pictures, std::int64_t time_ns, bool from_checkpoints) {
    Machine m(bench_options(pictures));
    SeekStopwatch stopwatch(RunControl(m), time_ns, from_checkpoints);
    m.backends = {&stopwatch};
    // The cold seek's clock runs from here: the run's own start is part of it.
    run_on_machine(m, demo_program);
    return stopwatch.seconds;
}

}  // namespace treize

namespace treize {

SeekSweep sweep_seeks(const std::filesystem::path& pictures, std::int64_t step_ns) {
    SeekSweep sweep;
    for (std::int64_t t = run_length_ns(pictures) - step_ns; t >= 0; t -= step_ns) sweep.moments.push_back(t);
    Machine m(bench_options(pictures));
    SeekSweeper sweeper(RunControl(m), sweep.moments);
    m.backends = {&sweeper};
    run_on_machine(m, demo_program);
    sweep.seconds = sweeper.seconds;
    sweep.checkpoints = m.checkpoints.size();
    sweep.checkpoint_bytes = m.checkpoint_bytes;
    return sweep;
}

}  // namespace treize
