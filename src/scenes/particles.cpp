#include "scenes/particles.h"

#include "machine/extended.h"
#include "machine/extended_exact.h"
#include "machine/extended_hardware.h"
#include "machine/services.h"

namespace treize {

FountainPoint roaming_origin = {0, 0};

namespace {

constexpr FountainPoint fixed_origin = {0, 100};

FountainPoint origin_of(Emitter emitter) {
    return emitter == Emitter::fixed ? fixed_origin : roaming_origin;
}

// The conversions and the two compound operations of a step in either
// arithmetic: the software one takes the machine's exact forms of them, the
// processor's its own registers.
template <class Number>
struct StepArithmetic;

template <>
struct StepArithmetic<Extended> {
    static Extended of(float value) { return to_extended(static_cast<double>(value)); }
    static constexpr Extended of(std::int32_t value) { return to_extended(value); }
    static Extended square_times(float value, std::int32_t whole, float factor) {
        return treize::square_times(value, whole, factor);
    }
    static Extended sum(float a, float b) { return sum_of(a, b); }
};

#if TREIZE_HARDWARE_EXTENDED
template <>
struct StepArithmetic<HardExtended> {
    static constexpr HardExtended of(float value) { return to_hard_extended(value); }
    static constexpr HardExtended of(std::int32_t value) { return to_hard_extended(value); }
    static HardExtended square_times(float value, std::int32_t whole, float factor) {
        return of(value) * of(value) * of(whole) * of(factor);
    }
    static HardExtended sum(float a, float b) { return of(a) + of(b); }
};
#endif

// The height is not integrated but computed afresh from the new x each step, in
// extended precision from the stored floats; only the stores round to floats.
// The field is open on the left and at the bottom: X = -159 and Y = 0 are outside.
template <class Number>
void update_in(ParticleSet& set, Emitter emitter) {
    using A = StepArithmetic<Number>;
    const Number zero = A::of(0);
    const Number field_left = A::of(-159);
    const Number field_right = A::of(159);
    const Number field_top = A::of(199);
    for (int i = 0; i < particles_per_set; ++i) {
        Particle& p = set[static_cast<std::size_t>(i)];
        const Number fall = A::square_times(p.cos_angle, 750, p.speed);
        if (fall == zero) {
            spawn_particle(set, i, emitter);
            continue;
        }
        const Number x = A::sum(p.x, p.cos_angle);
        const Number y = x * A::of(p.tan_angle) - x * x / fall;
        p.x = to_float(x);
        p.y = to_float(y);
        const Number field_x = x + A::of(p.origin_x);
        const Number field_y = y + A::of(p.origin_y);
        if (!(field_x > field_left && field_x <= field_right && field_y > zero && field_y <= field_top))
            spawn_particle(set, i, emitter);
    }
}

}  // namespace

void spawn_particle(ParticleSet& set, int index, Emitter emitter) {
    Particle& p = set[static_cast<std::size_t>(index)];
    p.x = 0.0F;
    p.y = 0.0F;
    p.colour = static_cast<std::uint8_t>((random() % 3 + 1) * 63);
    // The angle is formed and its cosine and tangent taken in extended precision,
    // and only then stored as floats: near 90 and 270 degrees the tiny cosine
    // differs from the double one, and the paths depend on it.
    const auto degrees = static_cast<std::int32_t>(random() % 360);
    p.cos_angle = float_cos_of_degrees(degrees);
    p.tan_angle = float_tan_of_degrees(degrees);
    p.speed = static_cast<float>((random() % 15 + 5) / 10);
    const FountainPoint origin = origin_of(emitter);
    p.origin_x = origin.x;
    p.origin_y = origin.y;
    p.kind = static_cast<std::int8_t>(random() % 3);
}

void init_particle_set(ParticleSet& set, Emitter emitter) {
    for (int i = 0; i < particles_per_set; ++i) spawn_particle(set, i, emitter);
}

void update_particle_set(ParticleSet& set, Emitter emitter, ParticleArithmetic arithmetic) {
#if TREIZE_HARDWARE_EXTENDED
    if (arithmetic == ParticleArithmetic::hardware) return update_in<HardExtended>(set, emitter);
#endif
    (void)arithmetic;
    update_in<Extended>(set, emitter);
}

void update_particle_set(ParticleSet& set, Emitter emitter) {
    update_particle_set(set, emitter, hardware_extended ? ParticleArithmetic::hardware : ParticleArithmetic::software);
}

}  // namespace treize
