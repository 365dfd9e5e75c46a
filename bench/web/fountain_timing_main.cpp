// The fountain's particle step in the software arithmetic, timed in the
// WebAssembly build under Node, and each kind of operation it runs timed alone
// on the operands a step gives it: the figures to set beside bench_fountain's
// update_both_sets/software natively. Medians of many rounds, in microseconds
// (the step: both sets, one frame) or nanoseconds (an operation).
//
//   node --no-experimental-fetch bench-fountain.js [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/extended.h"
#include "machine/extended_exact.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "scenes/particles.h"

namespace treize {
namespace {

using Clock = std::chrono::steady_clock;

// A fountain well under way, as bench_fountain sets it up.
struct Sets {
    ParticleSet fixed{};
    ParticleSet roaming{};
};

Sets launched_sets() {
    Sets sets;
    srandom(1);
    roaming_origin = {0, 0};
    init_particle_set(sets.fixed, Emitter::fixed);
    init_particle_set(sets.roaming, Emitter::roaming);
    roaming_origin = {-40, 60};
    for (int i = 0; i < 35; ++i) {
        update_particle_set(sets.fixed, Emitter::fixed, ParticleArithmetic::software);
        update_particle_set(sets.roaming, Emitter::roaming, ParticleArithmetic::software);
    }
    return sets;
}

template <class Work>
double median_seconds(int rounds, Work work) {
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

struct Operands {
    Extended a;
    Extended b;
};

// Each operation of a step with the operands the step gives it, particle by
// particle, as the step forms them.
struct StepOperands {
    std::vector<Operands> products;     // x * tan, x * x
    std::vector<Operands> quotients;    // x * x / fall
    std::vector<Operands> sums;         // x * tan - quotient, x + origin x, y + origin y
    std::vector<Operands> comparisons;  // the field's four tests
};

StepOperands operands_of(const Sets& sets) {
    StepOperands o;
    for (const ParticleSet* set : {&sets.fixed, &sets.roaming}) {
        for (const Particle& p : *set) {
            const Extended fall = square_times(p.cos_angle, 750, p.speed);
            if (fall == to_extended(0)) continue;
            const Extended x = sum_of(p.x, p.cos_angle);
            const Extended tan = to_extended(static_cast<double>(p.tan_angle));
            o.products.push_back({x, tan});
            o.products.push_back({x, x});
            o.quotients.push_back({x * x, fall});
            const Extended quotient = x * x / fall;
            const Extended y = x * tan - quotient;
            o.sums.push_back({x * tan, Extended{quotient.kind, !quotient.negative, quotient.exponent,
                                                quotient.significand}});
            o.sums.push_back({x, to_extended(p.origin_x)});
            o.sums.push_back({y, to_extended(p.origin_y)});
            const Extended field_x = x + to_extended(p.origin_x), field_y = y + to_extended(p.origin_y);
            o.comparisons.push_back({field_x, to_extended(-159)});
            o.comparisons.push_back({field_x, to_extended(159)});
            o.comparisons.push_back({field_y, to_extended(0)});
            o.comparisons.push_back({field_y, to_extended(199)});
        }
    }
    return o;
}

// One pass of an operation over the operands, the results folded into a sum
// that is printed, so that none is left out. Out of line and called afresh
// each round: V8 optimises a WebAssembly function only for its later calls,
// and a loop that never returns would be timed in its baseline code.
template <class Operation>
[[gnu::noinline]] std::uint64_t one_pass(const std::vector<Operands>& operands, Operation operation) {
    std::uint64_t fold = 0;
    for (const Operands& o : operands) fold += operation(o.a, o.b);
    return fold;
}

// The median time of one operation over the operands, in nanoseconds.
template <class Operation>
double operation_ns(int rounds, const std::vector<Operands>& operands, Operation operation, std::uint64_t& fold) {
    constexpr int repeats = 20;
    const double seconds = median_seconds(rounds, [&] {
        for (int r = 0; r < repeats; ++r) fold += one_pass(operands, operation);
    });
    return seconds * 1e9 / (repeats * static_cast<double>(operands.size()));
}

std::uint64_t bits_of(Extended x) { return x.significand ^ static_cast<std::uint64_t>(x.exponent); }

int run(int rounds) {
    Machine machine;
    MachineSession session{machine};
    const Sets start = launched_sets();
    const RandomState generator = machine.random_state;
    Sets sets = start;
    const double step_s = median_seconds(rounds, [&] {
        sets = start;
        machine.random_state = generator;
        update_particle_set(sets.fixed, Emitter::fixed, ParticleArithmetic::software);
        update_particle_set(sets.roaming, Emitter::roaming, ParticleArithmetic::software);
    });
    std::printf("software step of both sets: %.2f us a frame\n", step_s * 1e6);

    const StepOperands o = operands_of(start);
    std::uint64_t fold = 0;
    const auto multiply = [](Extended a, Extended b) { return bits_of(a * b); };
    const auto divide = [](Extended a, Extended b) { return bits_of(a / b); };
    const auto add = [](Extended a, Extended b) { return bits_of(a + b); };
    const auto compare = [](Extended a, Extended b) {
        return std::uint64_t{a > b} + std::uint64_t{a <= b} * 2;
    };
    std::printf("multiplication %.2f ns, division %.2f ns, addition %.2f ns, comparison %.2f ns (%llu)\n",
                operation_ns(rounds, o.products, multiply, fold), operation_ns(rounds, o.quotients, divide, fold),
                operation_ns(rounds, o.sums, add, fold), operation_ns(rounds, o.comparisons, compare, fold),
                static_cast<unsigned long long>(fold % 1000));
    return 0;
}

}  // namespace
}  // namespace treize

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 201;
    return treize::run(rounds);
}
