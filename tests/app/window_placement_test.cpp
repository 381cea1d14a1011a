/*
 * Tests centredOrigin, which computes (screen - window) / 2 with integer division truncating
 * toward zero. 1920 and 800 give 560. 700 and 800 give -50, so a window larger than the screen
 * gets a negative origin. 799 and 801 give -1/2 and 1/2, and both truncate to 0.
 */
#include <gtest/gtest.h>
#include <string>

#include "app/window_placement.h"

namespace {

struct CentringCase {
    int screen;
    int window;
    int origin;
};

class WindowPlacementTest : public ::testing::TestWithParam<CentringCase> {};

TEST_P(WindowPlacementTest, CentresWithDivisionTruncatingTowardZero) {
    const CentringCase &c = GetParam();
    EXPECT_EQ(centredOrigin(c.screen, c.window), c.origin);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacementTest,
                         ::testing::Values(CentringCase{1920, 800, 560},
                                           CentringCase{1080, 600, 240},
                                           CentringCase{700, 800, -50}, CentringCase{799, 800, 0},
                                           CentringCase{801, 800, 0}),
                         [](const auto &info) {
                             // Names read like window800OnScreen1920; no screen and window pair
                             // repeats, so the names stay unique.
                             return "window" + std::to_string(info.param.window) + "OnScreen" +
                                    std::to_string(info.param.screen);
                         });

} // namespace
