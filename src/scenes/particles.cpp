#include "scenes/particles.h"

#include <bit>
#include <cfloat>

#include "machine/extended.h"
#include "machine/extended_hardware.h"
#include "machine/services.h"

namespace treize {

FountainPoint roaming_origin = {0, 0};

namespace {

constexpr FountainPoint fixed_origin = {0, 100};

FountainPoint origin_of(Emitter emitter) {
    return emitter == Emitter::fixed ? fixed_origin : roaming_origin;
}

// The constants and conversions of a step in either arithmetic.
template <class Number>
struct StepArithmetic;

template <>
struct StepArithmetic<Extended> {
    static Extended of(float value) { return to_extended(static_cast<double>(value)); }
    static constexpr Extended of(std::int32_t value) { return to_extended(value); }

    // cos * cos * 750 * speed, charged as its three multiplications. For a
    // normal cosine and a speed of 0 or 1 (every launch makes one) the
    // product is exact in 64 bits: the cosine's 24-bit significand squared
    // times 750 is a whole number below 2^58, so no multiplication rounds,
    // and it is formed as that number.
    static Extended fall(float cos_angle, float speed, Extended scale) {
        const auto bits = extended_parts::bits_as<std::uint32_t>(cos_angle);
        const int biased = static_cast<int>((bits >> 23) & 0xff);
        if (biased == 0 || biased == 0xff || !(speed == 0.0F || speed == 1.0F))
            return of(cos_angle) * of(cos_angle) * scale * of(speed);
        charge(Cost::extended_op);
        charge(Cost::extended_op);
        charge(Cost::extended_op);
        if (speed == 0.0F) return extended_parts::make_zero((extended_parts::bits_as<std::uint32_t>(speed) >> 31) != 0);
        const std::uint64_t significand = (bits & 0x7fffff) | 0x800000;
        const std::uint64_t product = significand * significand * 750;
        const int shift = std::countl_zero(product);
        return Extended{Extended::Kind::finite, false, 2 * (biased - 127) - 46 + 63 - shift, product << shift};
    }

    // a + b, charged as the one addition: where the double sum is exact (its
    // two-sum error is 0) it is the extended sum too.
    static Extended sum(float a, float b) {
#if FLT_EVAL_METHOD == 0
        const double x = a, y = b;
        const double rounded = x + y;
        const double y_part = rounded - x;
        if ((x - (rounded - y_part)) + (y - y_part) == 0) {
            charge(Cost::extended_op);
            return to_extended(rounded);
        }
#endif
        return of(a) + of(b);
    }
};

#if TREIZE_HARDWARE_EXTENDED
template <>
struct StepArithmetic<HardExtended> {
    static constexpr HardExtended of(float value) { return to_hard_extended(value); }
    static constexpr HardExtended of(std::int32_t value) { return to_hard_extended(value); }
    static HardExtended fall(float cos_angle, float speed, HardExtended scale) {
        return of(cos_angle) * of(cos_angle) * scale * of(speed);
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
    const Number fall_scale = A::of(750);
    const Number field_left = A::of(-159);
    const Number field_right = A::of(159);
    const Number field_top = A::of(199);
    for (int i = 0; i < particles_per_set; ++i) {
        Particle& p = set[static_cast<std::size_t>(i)];
        const Number fall = A::fall(p.cos_angle, p.speed, fall_scale);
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
