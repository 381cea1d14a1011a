/*
 * Checks that platform::askYesNo gives Answer::failed rather than an answer when the question box
 * cannot reach an X display: once with DISPLAY removed and once with DISPLAY naming a display
 * where the case expects no server. DisplayVariable changes the variable for one test and puts the
 * earlier value back, so later tests see the environment as it was.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

#include "app/full_screen_question.h"
#include "platform/platform.h"

namespace {

// Sets DISPLAY (or removes it, for nullopt) for one test and puts the old value back.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::optional<std::string> &value) {
        // The old value is copied into a string at once, because a later setenv may overwrite the
        // storage that getenv's pointer refers to.
        if (const char *old = std::getenv("DISPLAY")) {
            previous = old;
        }
        if (value) {
            // The 1 overwrites any value that is already set.
            setenv("DISPLAY", value->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    ~DisplayVariable() {
        // previous is empty when DISPLAY was unset before the test, so unsetting restores that
        // state too.
        if (previous) {
            setenv("DISPLAY", previous->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    // Copying is deleted so that only one destructor restores the variable.
    DisplayVariable(const DisplayVariable &) = delete;
    DisplayVariable &operator=(const DisplayVariable &) = delete;

private:
    std::optional<std::string> previous;
};

struct NoDisplayCase {
    const char *name;
    std::optional<std::string> display;
};

class QuestionBoxWithoutDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(QuestionBoxWithoutDisplayTest, Fails) {
    // The object lives until the end of the body, so askYesNo sees the changed DISPLAY.
    DisplayVariable display(GetParam().display);
    EXPECT_EQ(platform::askYesNo(fullScreenQuestion, fullScreenCaption, platform::noWindow),
              platform::Answer::failed);
}

INSTANTIATE_TEST_SUITE_P(Displays, QuestionBoxWithoutDisplayTest,
                         ::testing::Values(NoDisplayCase{"Unset", std::nullopt},
                                           NoDisplayCase{"NoServerThere", std::string(":4711")}),
                         [](const ::testing::TestParamInfo<NoDisplayCase> &info) {
                             // The name becomes the test's suffix, as in
                             // Displays/QuestionBoxWithoutDisplayTest.Fails/Unset.
                             return info.param.name;
                         });

} // namespace
