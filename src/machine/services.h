// The run-time services that scenes lean on: waits, the time of day, the two
// generators, trigonometry and the real-to-integer rule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace treize {

// The scene in progress could be taken on from here by its re-entry routine,
// its module-level state being all it needs: the machine may keep a
// checkpoint for seeking here. Costs no machine time.
void reentry_point();

// Blocks for ms milliseconds of machine time (0 returns at once).
void wait_ms(std::uint32_t ms);

// The calendar time in whole seconds (or the fixed seed of a reproducible run):
// the host's at the run's start, advancing with the machine clock.
std::int64_t time(std::nullptr_t);

// The scene generator: a 64-bit LCG returning bits 21..51 of its new state.
void srand(std::uint32_t seed);
std::int32_t rand();

// The fountain's generator: additive feedback over 31 words, lag 3.
void srandom(std::uint32_t seed);
std::int32_t random();

double sin(double x);
double cos(double x);
double tan(double x);

// Real to integer, toward zero (2.7 -> 2, -2.7 -> -2).
std::int32_t trunc_to_int(double x);

}  // namespace treize
