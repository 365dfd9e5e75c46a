#include "scenes/particles.h"

#include "machine/extended.h"
#include "machine/services.h"

namespace treize {

FountainPoint roaming_origin = {0, 0};

namespace {

constexpr FountainPoint fixed_origin = {0, 100};

FountainPoint origin_of(Emitter emitter) {
    return emitter == Emitter::fixed ? fixed_origin : roaming_origin;
}

constexpr Extended zero = to_extended(0);
constexpr Extended fall_scale = to_extended(750);
constexpr Extended field_left = to_extended(-159);
constexpr Extended field_right = to_extended(159);
constexpr Extended field_top = to_extended(199);

// The field is open on the left and at the bottom: X = -159 and Y = 0 are outside.
bool is_in_field(Extended x, Extended y) {
    return x > field_left && x <= field_right && y > zero && y <= field_top;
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
    const Extended angle = degrees_to_radians(random() % 360);
    p.cos_angle = to_float(cos(angle));
    p.tan_angle = to_float(tan(angle));
    p.speed = static_cast<float>((random() % 15 + 5) / 10);
    const FountainPoint origin = origin_of(emitter);
    p.origin_x = origin.x;
    p.origin_y = origin.y;
    p.kind = static_cast<std::int8_t>(random() % 3);
}

void init_particle_set(ParticleSet& set, Emitter emitter) {
    for (int i = 0; i < particles_per_set; ++i) spawn_particle(set, i, emitter);
}

// The height is not integrated but computed afresh from the new x each step, in
// extended precision from the stored floats; only the stores round to floats.
void update_particle_set(ParticleSet& set, Emitter emitter) {
    for (int i = 0; i < particles_per_set; ++i) {
        Particle& p = set[static_cast<std::size_t>(i)];
        const Extended cos_angle = to_extended(p.cos_angle);
        const Extended fall = cos_angle * cos_angle * fall_scale * to_extended(p.speed);
        if (fall == zero) {
            spawn_particle(set, i, emitter);
            continue;
        }
        const Extended x = to_extended(p.x) + cos_angle;
        const Extended y = x * to_extended(p.tan_angle) - x * x / fall;
        p.x = to_float(x);
        p.y = to_float(y);
        if (!is_in_field(x + to_extended(p.origin_x), y + to_extended(p.origin_y)))
            spawn_particle(set, i, emitter);
    }
}

}  // namespace treize
