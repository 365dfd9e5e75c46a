// The fountain's particles: two emitters with a set of 500 particles each, the
// launch from an emitter and the motion along a parabola, one step per frame.
//
// Fountain coordinates: X to the right, Y upward; X = 0 is screen column 160
// and Y = 0 the bottom row. A particle lives while -159 < X <= 159 and
// 0 < Y <= 199 after its move.
#pragma once

#include <array>
#include <cstdint>

namespace treize {

struct Particle {
    float x;                 // distance travelled from the origin, positive to the right
    float y;                 // height above the origin, positive upward
    std::uint8_t colour;     // 63, 126 or 189: the bright end of a ramp
    std::int8_t kind;        // 1 is drawn as a cross, 0 and 2 as a dot
    std::int32_t origin_x;   // the emitter's origin when the particle was launched
    std::int32_t origin_y;
    float cos_angle;
    float tan_angle;
    float speed;             // 0.0 or 1.0
};

inline constexpr int particles_per_set = 500;
using ParticleSet = std::array<Particle, particles_per_set>;

enum class Emitter : std::uint8_t {
    fixed,    // launches from (0, 100), the middle of the screen
    roaming,  // launches from roaming_origin as it stands at the launch
};

struct FountainPoint {
    std::int32_t x;
    std::int32_t y;
};

// Where the roaming emitter launches from; the fountain moves it at every burst.
extern FountainPoint roaming_origin;

// Launches particles 0..499 in order (four draws of random() each).
void init_particle_set(ParticleSet& set, Emitter emitter);
// Launches particle `index` afresh: colour, angle, speed, then kind, one draw each.
void spawn_particle(ParticleSet& set, int index, Emitter emitter);
// The arithmetic a step runs on: the software x87 format, or the processor's
// own where it has it (hardware_extended in machine/extended_hardware.h),
// some six times faster and the same to the bit; elsewhere `hardware` is the
// software one.
enum class ParticleArithmetic : std::uint8_t { software, hardware };

// Moves every particle one step, in index order, relaunching at once each one
// that has no path or leaves the field; in the processor's arithmetic where
// it has it.
void update_particle_set(ParticleSet& set, Emitter emitter);
void update_particle_set(ParticleSet& set, Emitter emitter, ParticleArithmetic arithmetic);

}  // namespace treize
