#include "scenes/particles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "machine/extended.h"
#include "machine/extended_hardware.h"
#include "machine/services.h"
#include "scenes/fountain.h"
#include "support/test_machine.h"

namespace treize {
namespace {

using testing::TestMachine;

// The next n values of random() after seeding with `seed`, leaving the
// generator seeded again so that the code under test draws the same values.
std::vector<std::int32_t> draws_after_seed(std::uint32_t seed, int n) {
    srandom(seed);
    std::vector<std::int32_t> values;
    for (int i = 0; i < n; ++i) values.push_back(random());
    srandom(seed);
    return values;
}

float launch_cos(std::int32_t degrees) { return to_float(cos(degrees_to_radians(degrees))); }
float launch_tan(std::int32_t degrees) { return to_float(tan(degrees_to_radians(degrees))); }

Particle launched_at(std::int32_t degrees, float speed, std::int32_t origin_x, std::int32_t origin_y) {
    Particle p{};
    p.colour = 63;
    p.origin_x = origin_x;
    p.origin_y = origin_y;
    p.cos_angle = launch_cos(degrees);
    p.tan_angle = launch_tan(degrees);
    p.speed = speed;
    return p;
}

// A moved particle never sits exactly at its origin (its cosine is never 0),
// so x = y = 0 after a move means it was launched again.
bool was_relaunched(const Particle& p) { return p.x == 0.0F && p.y == 0.0F; }

// Moves particle 0 of a fresh fixed set until it is launched again; returns
// the number of the move that relaunched it, or 0 if it lasted `moves`.
int relaunching_move(const Particle& subject, int moves, Emitter emitter = Emitter::fixed) {
    ParticleSet set{};
    init_particle_set(set, emitter);
    set[0] = subject;
    for (int move = 1; move <= moves; ++move) {
        update_particle_set(set, emitter);
        if (was_relaunched(set[0])) return move;
    }
    return 0;
}

TEST(Particles, SpawnTakesColourAngleSpeedKindFromFourDrawsInOrder) {
    TestMachine tm;
    for (std::uint32_t seed : {1U, 77U, 123456U}) {
        const std::vector<std::int32_t> r = draws_after_seed(seed, 4);
        roaming_origin = {-37, 150};
        ParticleSet set{};
        set[7].x = 5.0F;
        set[7].y = 6.0F;
        const std::int64_t before = tm.machine.random_draws;
        spawn_particle(set, 7, Emitter::roaming);
        EXPECT_EQ(tm.machine.random_draws - before, 4);

        const Particle& p = set[7];
        EXPECT_EQ(p.x, 0.0F);
        EXPECT_EQ(p.y, 0.0F);
        EXPECT_EQ(p.colour, (r[0] % 3 + 1) * 63);
        EXPECT_EQ(p.cos_angle, launch_cos(r[1] % 360));
        EXPECT_EQ(p.tan_angle, launch_tan(r[1] % 360));
        EXPECT_EQ(p.speed, r[2] % 15 < 5 ? 0.0F : 1.0F);
        EXPECT_EQ(p.origin_x, -37);
        EXPECT_EQ(p.origin_y, 150);
        EXPECT_EQ(p.kind, r[3] % 3);
    }
    roaming_origin = {0, 0};
}

// The launch values where extended precision shows: the double angle would
// give 6.12e-17 for the cosine of 90 degrees.
TEST(Particles, LaunchPairsComeFromTheExtendedAngle) {
    TestMachine tm;
    struct Case {
        std::int32_t degrees;
        float cos_angle;
        float tan_angle;
    };
    const Case cases[] = {
        {0, 1.0F, 0.0F},
        {90, 0x1.e9898cp-56F, 0x1.0bbf28p+55F},
        {180, -1.0F, -0x1.e9898cp-55F},
        {270, -0x1.6f272ap-54F, 0x1.64fee0p+53F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(launch_cos(c.degrees), c.cos_angle) << c.degrees;
        EXPECT_EQ(launch_tan(c.degrees), c.tan_angle) << c.degrees;
    }
}

TEST(Particles, InitLaunchesEveryParticleFromItsEmitter) {
    TestMachine tm;
    srandom(2024);
    ParticleSet fixed{};
    ParticleSet roaming{};
    roaming_origin = {12, 34};
    init_particle_set(fixed, Emitter::fixed);
    init_particle_set(roaming, Emitter::roaming);
    EXPECT_EQ(tm.machine.random_draws, 4000);

    int slow = 0;
    int crosses = 0;
    for (const ParticleSet* set : {&fixed, &roaming}) {
        for (const Particle& p : *set) {
            EXPECT_EQ(p.x, 0.0F);
            EXPECT_EQ(p.y, 0.0F);
            EXPECT_TRUE(p.colour == 63 || p.colour == 126 || p.colour == 189);
            EXPECT_TRUE(p.kind >= 0 && p.kind <= 2);
            EXPECT_TRUE(p.speed == 0.0F || p.speed == 1.0F);
            slow += p.speed == 0.0F;
            crosses += p.kind == 1;
        }
    }
    for (const Particle& p : fixed) EXPECT_TRUE(p.origin_x == 0 && p.origin_y == 100);
    for (const Particle& p : roaming) EXPECT_TRUE(p.origin_x == 12 && p.origin_y == 34);
    // about one in three of 1000
    EXPECT_GT(slow, 270);
    EXPECT_LT(slow, 400);
    EXPECT_GT(crosses, 270);
    EXPECT_LT(crosses, 400);
    roaming_origin = {0, 0};
}

// Speed 0 leaves no path: every particle is launched again, unmoved, and the
// relaunches draw in index order, four draws each.
TEST(Particles, SpeedZeroParticlesRelaunchInIndexOrderWithoutMoving) {
    TestMachine tm;
    ParticleSet set{};
    for (Particle& p : set) p = launched_at(45, 0.0F, 0, 100);
    const std::vector<std::int32_t> r = draws_after_seed(5, 4 * particles_per_set);
    update_particle_set(set, Emitter::fixed);
    EXPECT_EQ(tm.machine.random_draws - 4 * particles_per_set, 4 * particles_per_set);
    for (std::size_t i = 0; i < set.size(); ++i) {
        ASSERT_TRUE(was_relaunched(set[i])) << i;
        ASSERT_EQ(set[i].colour, (r[4 * i] % 3 + 1) * 63) << i;
        ASSERT_EQ(set[i].kind, r[4 * i + 3] % 3) << i;
    }
}

// The field is -159 < X <= 159, 0 < Y <= 199. An infinite speed makes the fall
// term vanish exactly, so the move lands precisely on the position wanted.
TEST(Particles, FieldLimits) {
    TestMachine tm;
    constexpr float straight = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        float cos_angle;
        float tan_angle;
        bool stays;
        const char* what;
    };
    const Case cases[] = {
        {158.0F, 1.0F, 0.0F, true, "X = 159"},
        {159.0F, 1.0F, 0.0F, false, "X = 160"},
        {-158.0F, -1.0F, 0.0F, false, "X = -159"},
        {-157.0F, -1.0F, 0.0F, true, "X = -158"},
        {0.0F, 1.0F, 99.0F, true, "Y = 199"},
        {0.0F, 1.0F, 100.0F, false, "Y = 200"},
        {0.0F, 1.0F, -100.0F, false, "Y = 0"},
        {0.0F, 1.0F, -99.0F, true, "Y = 1"},
    };
    for (const Case& c : cases) {
        Particle p = launched_at(0, straight, 0, 100);
        p.x = c.x;
        p.cos_angle = c.cos_angle;
        p.tan_angle = c.tan_angle;
        EXPECT_EQ(relaunching_move(p, 1) == 0, c.stays) << c.what;
    }
}

TEST(Particles, HorizontalLaunchesLeaveAtTheSides) {
    TestMachine tm;
    // 0 degrees: X = 159 after move 159 is inside, X = 160 is out.
    EXPECT_EQ(relaunching_move(launched_at(0, 1.0F, 0, 100), 400), 160);
    // 180 degrees: X = -159 at move 159 is already out.
    EXPECT_EQ(relaunching_move(launched_at(180, 1.0F, 0, 100), 400), 159);
}

// Launched straight up from the bottom row, the particle comes back to Y = 0
// at move 750. In extended precision it is still just above (y = 750 * (cos *
// tan) - 750, with cos * tan a hair above 1) and flies one move more; the same
// formula in doubles, from a double angle, lands at or below 0 and relaunches.
TEST(Particles, VerticalLaunchSurvivesItsSevenHundredFiftiethMove) {
    TestMachine tm;
    EXPECT_EQ(relaunching_move(launched_at(90, 1.0F, 0, 0), 800, Emitter::roaming), 751);

    const double angle = 90 * 0.017453292519943295;
    const float c = static_cast<float>(std::cos(angle));
    const float t = static_cast<float>(std::tan(angle));
    float x = 0.0F;
    int double_relaunch = 0;
    for (int move = 1; move <= 800 && double_relaunch == 0; ++move) {
        const double next_x = static_cast<double>(x) + c;
        const double next_y = next_x * t - next_x * next_x / (static_cast<double>(c) * c * 750 * 1.0F);
        x = static_cast<float>(next_x);
        if (next_y <= 0.0) double_relaunch = move;
    }
    EXPECT_EQ(double_relaunch, 750);

    // Where long double is not the x87 format the operators run the software
    // arithmetic; it takes the same path.
    namespace software = extended_software;
    const Extended c_ext = to_extended(launch_cos(90));
    const Extended t_ext = to_extended(launch_tan(90));
    const Extended fall = software::multiply(software::multiply(c_ext, c_ext), to_extended(750));
    float software_x = 0.0F;
    int software_relaunch = 0;
    for (int move = 1; move <= 800 && software_relaunch == 0; ++move) {
        const Extended next_x = software::add(to_extended(software_x), c_ext);
        const Extended next_y = software::subtract(software::multiply(next_x, t_ext),
                                                   software::divide(software::multiply(next_x, next_x), fall));
        software_x = to_float(next_x);
        if (next_y <= to_extended(0)) software_relaunch = move;
    }
    EXPECT_EQ(software_relaunch, 751);
}

// Particles in flight keep the origin they were launched from; only launches
// after the move take the new roaming origin. From (0, 0) the particles at 0
// degrees, at 180..359 and those of speed 0 fall out at once (Y <= 0).
TEST(Particles, MovingTheRoamingOriginMovesOnlyLaterLaunches) {
    TestMachine tm;
    srandom(99);
    roaming_origin = {0, 0};
    ParticleSet set{};
    init_particle_set(set, Emitter::roaming);
    // cos * tan is the sine: below sin 1 degree means 0 or 180..359 degrees.
    std::vector<bool> falls_out;
    for (const Particle& p : set)
        falls_out.push_back(p.speed == 0.0F || p.tan_angle * p.cos_angle < 0.017F);

    roaming_origin = {-120, 170};
    update_particle_set(set, Emitter::roaming);
    for (std::size_t i = 0; i < set.size(); ++i) {
        const Particle& p = set[i];
        EXPECT_EQ(was_relaunched(p), falls_out[i]) << i;
        if (falls_out[i])
            EXPECT_TRUE(p.origin_x == -120 && p.origin_y == 170) << i;
        else
            EXPECT_TRUE(p.origin_x == 0 && p.origin_y == 0) << i;
    }
    roaming_origin = {0, 0};
}

// Every field of a particle as bits, floats included (-0 apart from 0).
std::array<std::uint64_t, 9> bits_of(const Particle& p) {
    const auto float_bits = [](float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return std::uint64_t{b};
    };
    return {float_bits(p.x),
            float_bits(p.y),
            p.colour,
            static_cast<std::uint64_t>(p.kind),
            static_cast<std::uint32_t>(p.origin_x),
            static_cast<std::uint32_t>(p.origin_y),
            float_bits(p.cos_angle),
            float_bits(p.tan_angle),
            float_bits(p.speed)};
}

// The processor's arithmetic against the software one over whole fountains:
// from the same particles and generator, each step of each set leaves the
// same bits in every particle, draws the same relaunches and charges the
// clock the same, and drawing the sets plots the same pixels, for 40 seeds
// of 1,015 frames of both sets.
// Ten seeds a case, so that the four run side by side.
class ProcessorArithmetic : public ::testing::TestWithParam<std::uint32_t> {};

#if TREIZE_HARDWARE_EXTENDED
// A particle placed by the x87's own sums, as the drawing's place is meant.
void draw_on_the_processor(const Particle& p, Frame& canvas) {
    const std::int32_t x = trunc_to_int(to_hard_extended(p.x) + to_hard_extended(p.origin_x));
    const std::int32_t y = trunc_to_int(to_hard_extended(p.y) + to_hard_extended(p.origin_y));
    if (p.kind == 1)
        plot_cross(x, y, p.colour, canvas);
    else
        plot_dot(x, y, p.colour, canvas);
}
#else
// Without an x87 the test that calls it skips.
void draw_on_the_processor(const Particle&, Frame&) {}
#endif

TEST_P(ProcessorArithmetic, MovesAndPlacesParticlesToTheSameBits) {
    if (!hardware_extended)
        GTEST_SKIP() << "long double is not the x87 format here: the software arithmetic is the only one";
    for (std::uint32_t seed = GetParam(); seed < GetParam() + 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestMachine tm;
        srandom(seed);
        roaming_origin = {0, 0};
        ParticleSet fixed{};
        ParticleSet roaming{};
        init_particle_set(fixed, Emitter::fixed);
        init_particle_set(roaming, Emitter::roaming);
        Frame software_canvas{};
        Frame hardware_canvas{};
        for (int frame = 0; frame < 1015; ++frame) {
            if (frame % 35 == 0) roaming_origin = {random() % 300 - 150, random() % 180};
            for (const Emitter emitter : {Emitter::fixed, Emitter::roaming}) {
                ParticleSet& set = emitter == Emitter::fixed ? fixed : roaming;
                const std::int64_t before_drawing = tm.machine.now_ns;
                for (const Particle& p : set) draw_particle(p, software_canvas);
                const std::int64_t software_drawn = tm.machine.now_ns;
                tm.machine.now_ns = before_drawing;
                for (const Particle& p : set) draw_on_the_processor(p, hardware_canvas);
                ASSERT_EQ(tm.machine.now_ns, software_drawn);
                ASSERT_EQ(hardware_canvas, software_canvas) << "frame " << frame;
                const RandomState generator = tm.machine.random_state;
                const std::int64_t clock = tm.machine.now_ns;
                ParticleSet software = set;
                update_particle_set(software, emitter, ParticleArithmetic::software);
                const RandomState software_generator = tm.machine.random_state;
                const std::int64_t software_clock = tm.machine.now_ns;
                tm.machine.random_state = generator;
                tm.machine.now_ns = clock;
                update_particle_set(set, emitter, ParticleArithmetic::hardware);
                for (int i = 0; i < particles_per_set; ++i)
                    if (bits_of(set[static_cast<std::size_t>(i)]) != bits_of(software[static_cast<std::size_t>(i)]))
                        FAIL() << "frame " << frame << ", particle " << i;
                ASSERT_EQ(std::memcmp(&tm.machine.random_state, &software_generator, sizeof generator), 0);
                ASSERT_EQ(tm.machine.now_ns, software_clock);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FortySeeds, ProcessorArithmetic, ::testing::Values(1u, 11u, 21u, 31u));

// Particles no launch makes take the step's general arithmetic, where the
// shortcuts for a normal cosine, a speed of 0 or 1 and an exact double sum
// do not hold: it moves them as the processor does, clock and all.
TEST(ProcessorArithmetic, MovesParticlesNoLaunchMakesToTheSameBits) {
    if (!hardware_extended)
        GTEST_SKIP() << "long double is not the x87 format here: the software arithmetic is the only one";
    struct Case {
        float x, cos_angle, tan_angle, speed;
    };
    // clang-format off
    const Case cases[] = {
        {0.0F, 0.5F, 1.0F, 0.5F}, {3.0F, -0.25F, -2.0F, 2.0F}, {1.0F, 0.5F, 1.0F, -0.0F},
        {2.0F, 1e-40F, 1.0F, 1.0F}, {2.0F, 0.0F, 1.0F, 1.0F}, {2.0F, -0.0F, 1.0F, 1.0F},
        {100.0F, 3e-8F, 5.0F, 1.0F}, {150.0F, -1e-20F, 1e7F, 1.0F}, {1e30F, 0.75F, 1.0F, 1.0F},
        {1.0F, INFINITY, 1.0F, 1.0F}, {1.0F, NAN, 1.0F, 1.0F}, {1.0F, 0.5F, 1.0F, NAN},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.cos_angle) + " " + std::to_string(c.speed));
        TestMachine tm;
        const auto made = [&] {
            srandom(5);
            ParticleSet set{};
            init_particle_set(set, Emitter::fixed);
            for (Particle& p : set) {
                p.x = c.x;
                p.cos_angle = c.cos_angle;
                p.tan_angle = c.tan_angle;
                p.speed = c.speed;
            }
            return set;
        };
        const auto cost_of = [&](ParticleSet& set, ParticleArithmetic arithmetic) {
            const std::int64_t before = tm.machine.now_ns;
            update_particle_set(set, Emitter::fixed, arithmetic);
            return tm.machine.now_ns - before;
        };
        ParticleSet software = made();
        const std::int64_t software_cost = cost_of(software, ParticleArithmetic::software);
        ParticleSet hardware = made();
        EXPECT_EQ(cost_of(hardware, ParticleArithmetic::hardware), software_cost);
        for (std::size_t i = 0; i < hardware.size(); ++i) ASSERT_EQ(bits_of(hardware[i]), bits_of(software[i])) << i;
    }
}

}  // namespace
}  // namespace treize
