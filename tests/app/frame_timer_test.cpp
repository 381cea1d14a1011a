/*
 * Tests FrameTimer. The parameterised cases check millisecondsBetween with fixed counter readings,
 * and the plain tests run start and stop against the real counter. millisecondsBetween computes
 * ticks times 1000 divided by frequency in single precision. Results are compared exactly, so each
 * expected value must be the exact float outcome.
 */
#include <gtest/gtest.h>
#include <string>

#include "app/frame_timer.h"

namespace {

// start and end are counter readings, frequency is ticks per second, and expectedMs is the exact
// float result.
struct ElapsedCase {
    const char *name;
    std::int64_t start;
    std::int64_t end;
    std::int64_t frequency;
    double expectedMs;
};

class FrameTimerElapsedTest : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(FrameTimerElapsedTest, ConvertsTicksToMillisecondsInSinglePrecision) {
    const ElapsedCase &c = GetParam();
    EXPECT_EQ(FrameTimer::millisecondsBetween(c.start, c.end, c.frequency), c.expectedMs);
}

// For example, oneTickAt400Hz gives (8 - 7) * 1000 / 400 = 2.5 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTimerElapsedTest,
    ::testing::Values(ElapsedCase{"oneTickAt400Hz", 7, 8, 400, 2.5},
                      ElapsedCase{"equalReadings", 123456789, 123456789, 1000000000, 0.0},
                      // 16777217 * 1000 has more than 24 significant bits: the product is
                      // rounded to 16777216000 before dividing.
                      ElapsedCase{"productRoundedTo24Bits", 0, 16777217, 1000, 16777216.0},
                      ElapsedCase{"oneSecondOfNanoseconds", 0, 1000000000, 1000000000, 1000.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameTimerTest, MeasuresWithTheMonotonicNanosecondCounter) {
    FrameTimer timer;
    timer.start();
    // A frequency of 1000000000 means the counter ticks in nanoseconds.
    EXPECT_EQ(timer.frequency, 1000000000);
    timer.stop();
    EXPECT_GE(timer.endCount, timer.startCount);
    EXPECT_GE(timer.elapsedMs, 0.0);
    // An empty start and stop pair must take well under a second.
    EXPECT_LT(timer.elapsedMs, 1000.0);
}

TEST(FrameTimerTest, StoppingTwiceMeasuresFromTheSameStart) {
    FrameTimer timer;
    timer.start();
    const std::int64_t started = timer.startCount;
    timer.stop();
    const std::int64_t firstEnd = timer.endCount;
    // A second stop reads the end again but keeps the start, so elapsed time keeps growing from
    // the first start.
    timer.stop();
    EXPECT_EQ(timer.startCount, started);
    EXPECT_GE(timer.endCount, firstEnd);
    EXPECT_EQ(timer.elapsedMs,
              FrameTimer::millisecondsBetween(started, timer.endCount, timer.frequency));
}

} // namespace
