#include <gtest/gtest.h>

#include <vector>

#include "display/display.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "support/test_machine.h"

namespace treize {
namespace {

struct SampleLog : Backend {
    std::vector<MonitorSample> samples;
    std::vector<std::uint8_t> first_pixel;
    void on_refresh(const MonitorSample& s) override {
        samples.push_back(s);
        first_pixel.push_back(s.vga.screen[0]);
    }
};

TEST(Monitor, RefreshesAtTheDotClockRate) {
    // 25175 refreshes of 359200 dots take exactly 359.2 s of a 25.175 MHz clock.
    EXPECT_EQ(refresh_time_ns(25175), 359'200'000'000);
    EXPECT_EQ(refresh_time_ns(1), 14'268'123);
    EXPECT_EQ(refresh_time_ns(0), 0);
}

TEST(Monitor, SamplesEveryRefreshThatTimePasses) {
    testing::TestMachine tm;
    SampleLog log;
    tm.machine.backends.push_back(&log);
    wait_ms(1000);
    // Refreshes 0..70 fall within the first second (refresh 71 is at 1013.04 ms).
    ASSERT_EQ(log.samples.size(), 71U);
    for (std::size_t k = 0; k < log.samples.size(); ++k) {
        EXPECT_EQ(log.samples[k].refresh, static_cast<std::int64_t>(k));
        EXPECT_EQ(log.samples[k].time_ns, refresh_time_ns(static_cast<std::int64_t>(k)));
    }
}

TEST(Monitor, FlagsOnlySamplesWhoseStateChanged) {
    testing::TestMachine tm;
    SampleLog log;
    tm.machine.backends.push_back(&log);
    set_graphics_mode();  // 10 ms: refresh 0 sees the state before the mode set takes effect
    wait_ms(40);          // refreshes 1..3
    put_pixel(0, 0, 7);
    wait_ms(20);  // refreshes 4..
    ASSERT_GE(log.samples.size(), 5U);
    EXPECT_TRUE(log.samples[0].changed);   // the first sample is always news
    EXPECT_TRUE(log.samples[1].changed);   // the mode set
    EXPECT_FALSE(log.samples[2].changed);
    EXPECT_FALSE(log.samples[3].changed);
    EXPECT_TRUE(log.samples[4].changed);  // the pixel
    EXPECT_EQ(log.first_pixel[4], 7);
}

TEST(Monitor, NativePaceCountsWaitsInFull) {
    MachineOptions options = testing::TestMachine::default_options();
    options.pace = Pace::native;
    testing::TestMachine tm(options);
    wait_ms(250);
    for (int i = 0; i < 1000; ++i) put_pixel(i, 0, 1);
    EXPECT_GE(tm.machine.now_ns, 250'000'000);
}

TEST(Monitor, PeriodPaceChargesTheCostTable) {
    testing::TestMachine tm;
    put_pixel(0, 0, 1);
    fill_screen(0);
    EXPECT_EQ(tm.machine.now_ns, period_cost_ns(Cost::put_pixel) + period_cost_ns(Cost::fill_screen));
}

}  // namespace
}  // namespace treize
