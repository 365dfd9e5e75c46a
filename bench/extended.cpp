// The software extended arithmetic against the x87 fast path, and the cost of
// the trigonometry that the drifting diamond and the fountain launch call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "machine/extended.h"
#include "support/extended_native.h"

namespace {

using treize::Extended;

// Times software and native versions of the same arithmetic on the same operands, then the
// trigonometry over whole degrees and one step of the fountain's motion. Operands and angles are
// converted before the loops, so conversion costs stay out of the figures. The fixed seed gives
// both halves of a software and native pair an identical sequence of values.
std::vector<Extended> operands() {
    std::mt19937_64 g(3);
    std::uniform_real_distribution<double> spread(-300.0, 300.0);
    std::vector<Extended> values;
    for (int i = 0; i < 1024; ++i) values.push_back(treize::to_extended(spread(g)));
    return values;
}

// The operation is a template argument, so each instantiation calls a function known at compile
// time rather than one read from a variable.
template <Extended (*operation)(Extended, Extended)>
void run_operation(benchmark::State& state) {
    const std::vector<Extended> values = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index and works only because operands() returns 1024 values, a power
        // of two. At i = 1023 the last value is paired with the first.
        const Extended result = operation(values[i & 1023], values[(i + 1) & 1023]);
        benchmark::DoNotOptimize(result);
        ++i;
    }
}

BENCHMARK(run_operation<treize::extended_software::add>)->Name("software_add");
BENCHMARK(run_operation<treize::extended_native::add>)->Name("native_add");
BENCHMARK(run_operation<treize::extended_software::multiply>)->Name("software_multiply");
BENCHMARK(run_operation<treize::extended_native::multiply>)->Name("native_multiply");
BENCHMARK(run_operation<treize::extended_software::divide>)->Name("software_divide");
BENCHMARK(run_operation<treize::extended_native::divide>)->Name("native_divide");

template <float (*conversion)(Extended)>
void run_to_float(benchmark::State& state) {
    const std::vector<Extended> values = operands();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(conversion(values[i++ & 1023]));
}

BENCHMARK(run_to_float<treize::to_float>)->Name("software_to_float");
BENCHMARK(run_to_float<treize::extended_native::to_float>)->Name("native_to_float");

template <Extended (*function)(Extended)>
void run_function(benchmark::State& state) {
    std::vector<Extended> angles;
    for (std::int32_t a = 0; a < 360; ++a) angles.push_back(treize::degrees_to_radians(a));
    std::size_t i = 0;
    for (auto _ : state) {
        // 360 is not a power of two, so the wrap needs a remainder, whose small cost is in all
        // three timings.
        benchmark::DoNotOptimize(function(angles[i % 360]));
        ++i;
    }
}

BENCHMARK(run_function<treize::sin>)->Name("sin_whole_degrees");
BENCHMARK(run_function<treize::cos>)->Name("cos_whole_degrees");
BENCHMARK(run_function<treize::tan>)->Name("tan_whole_degrees");

// The fountain's per-particle motion: x' = x + c, y' = x' t - x'^2 / (c^2 750 s).
void fountain_motion_step(benchmark::State& state) {
    const Extended c = treize::to_extended(0.7071067690849304);
    const Extended t = treize::to_extended(1.0000000000000002);
    const Extended k = treize::to_extended(750.0);
    const Extended s = treize::to_extended(1.0);
    Extended x = treize::to_extended(0.0);
    for (auto _ : state) {
        // x carries over from one iteration to the next, so each step waits for the previous sum.
        x = x + c;
        // c * c is about 0.5, so the divisor is about 375: for x near 75, y is about 75 - 15 = 60.
        const Extended y = x * t - (x * x) / (((c * c) * k) * s);
        benchmark::DoNotOptimize(y);
        // Keeps x bounded however many iterations run: steps of about 0.7071 pass 750 at the
        // 1061st, and x starts again from 0.
        if (x > k) x = treize::to_extended(0.0);
    }
}

BENCHMARK(fountain_motion_step);

}  // namespace

BENCHMARK_MAIN();
