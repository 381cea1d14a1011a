// Drives the real question box on the X display with XTest, as a user would. Each box runs in
// a child process so that one which never answers is killed instead of hanging the test.
// clang-format off
// GoogleTest before Xlib, whose macro None breaks GoogleTest's templates.
#include <gtest/gtest.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/full_screen_question.h"
#include "platform/platform.h"
#include "platform/question_box_layout.h"
#include "x11_driver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

// Used for every wait on the display and the child; the failure messages say 10 s to match.
constexpr std::chrono::milliseconds boundedWait = 10s;

// Exit codes of the child that shows the box; apart from 1, which sanitizers use.
int exitCodeOf(platform::Answer answer) {
    // Answers map to 10 and up, so a sanitizer's exit status 1 is never taken for an answer.
    return 10 + static_cast<int>(answer);
}

// Turns the child's exit status back into the answer's name; any status not made by exitCodeOf()
// is reported as it is.
std::string nameOfExitCode(int code) {
    switch (code - 10) {
    case static_cast<int>(platform::Answer::yes):
        return "yes";
    case static_cast<int>(platform::Answer::no):
        return "no";
    case static_cast<int>(platform::Answer::failed):
        return "failed";
    default:
        return "exit code " + std::to_string(code);
    }
}

class QuestionBoxTest : public ::testing::Test {
protected:
    // Each test gets its own connection; without XTest the faked keys and clicks could not be
    // sent.
    void SetUp() override {
        display = openDisplay("", boundedWait);
        ASSERT_NE(display, nullptr) << "no X display within 10 s: run the tests under xvfb-run";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor))
            << "the X display has no XTest extension";
    }

    // child is still positive only when waitForOutcome() never reaped it, so only a box that is
    // still running is killed; waitpid then collects it.
    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    // Shows the box in a child process and waits until it appears and holds the keyboard
    // focus. The caption is unique, so boxes of other tests on the same display are not found.
    void showBox(platform::NativeWindow owner = platform::noWindow) {
        // The test's name and the process id make the caption unique on a shared display.
        caption = std::string(fullScreenCaption) + " " +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + " " +
                  std::to_string(getpid());
        // Flushed before fork, so buffered output is not written a second time when the child's
        // std::exit flushes its copy.
        std::fflush(stdout);
        std::fflush(stderr);
        child = fork();
        // A fatal failure here leaves only showBox(), which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_GE(child, 0) << "fork failed";
        if (child == 0) {
            // exit, not _exit: the leak check of a sanitized build runs on the way out.
            std::exit(exitCodeOf(platform::askYesNo(fullScreenQuestion, caption, owner)));
        }
        window = waitForWindowByTitle(display, caption, boundedWait);
        ASSERT_NE(window, None) << "no window titled \"" << caption << "\" within 10 s";
        ASSERT_TRUE(waitForInputFocus(display, window, boundedWait))
            << "the box did not take the keyboard focus within 10 s";
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        // The button rectangles come from this size, so they only hold after showBox() has run.
        width = attributes.width;
        height = attributes.height;
    }

    // "yes", "no" or "failed" as the box answered, or what else became of the child.
    std::string waitForOutcome() {
        int status = 0;
        // waitpid with WNOHANG polls without blocking, so waitUntil can stop after the bounded
        // wait.
        const bool ended =
            waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, boundedWait);
        if (!ended) {
            return "still open after 10 s";
        }
        // Once reaped, the pid is cleared so TearDown never signals a process that is no longer
        // this child.
        child = -1;
        if (WIFSIGNALED(status)) {
            return "killed by signal " + std::to_string(WTERMSIG(status));
        }
        return nameOfExitCode(WEXITSTATUS(status));
    }

    platform::BoxRectangle yesButton() const { return platform::yesButtonRectangle(width, height); }
    platform::BoxRectangle noButton() const { return platform::noButtonRectangle(width, height); }

    // XTestFakeMotionEvent takes root coordinates, so the centre of r is translated from the box's
    // window first.
    void moveTo(const platform::BoxRectangle &r) {
        int x = 0, y = 0;
        Window unused = None;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), r.x + r.width / 2,
                              r.y + r.height / 2, &x, &y, &unused);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    }

    // The left button goes down on one button and comes up on the other.
    void dragBetween(const platform::BoxRectangle &from, const platform::BoxRectangle &to) {
        moveTo(from);
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        moveTo(to);
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XFlush(display);
    }

    void clickCentreOf(const platform::BoxRectangle &r) {
        clickAt(display, window, r.x + r.width / 2, r.y + r.height / 2);
    }

    // The pixels of r in row order, compared as a whole to tell drawn states apart; an empty
    // vector when the image cannot be read.
    std::vector<unsigned long> pixelsOf(const platform::BoxRectangle &r) {
        XImage *image = XGetImage(display, window, r.x, r.y, static_cast<unsigned>(r.width),
                                  static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (image == nullptr) {
            return pixels;
        }
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                pixels.push_back(XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    Display *display = nullptr;
    pid_t child = -1;
    std::string caption;
    Window window = None;
    // Set by showBox() from the box's window attributes.
    int width = 0; // pixels
    int height = 0;
};

TEST_F(QuestionBoxTest, AppearsCentredAsAFocusedDialogTitledByTheCaption) {
    ASSERT_NO_FATAL_FAILURE(showBox());
    EXPECT_EQ(wmName(display, window), caption);
    EXPECT_EQ(netWmName(display, window), caption);

    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window unused = None;
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &unused);
    const int screen = DefaultScreen(display);
    // Centred means the window's origin lies halfway into the space left on each axis, with
    // integer division.
    EXPECT_EQ(x, (DisplayWidth(display, screen) - width) / 2);
    EXPECT_EQ(y, (DisplayHeight(display, screen) - height) / 2);

    Window transientFor = None;
    EXPECT_NE(XGetTransientForHint(display, window, &transientFor), 0);
    // With no owner the box is transient for the root window.
    EXPECT_EQ(transientFor, root) << "without an owner the box is for the whole application";
    EXPECT_EQ(atomsOf(display, window, "_NET_WM_WINDOW_TYPE"),
              std::vector<Atom>{XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False)});
    // No modal state without an owner window.
    EXPECT_TRUE(atomsOf(display, window, "_NET_WM_STATE").empty());

    pressKey(display, XK_n);
    // The key press ends the box, so the child exits rather than being killed.
    EXPECT_EQ(waitForOutcome(), "no");
}

// A window manager keeps a modal dialog above the window it is transient for.
TEST_F(QuestionBoxTest, IsAModalDialogOfItsOwner) {
    // A small plain window to act as the owner; XSync makes sure the server has created it before
    // the child's box refers to it.
    const Window owner =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 80, 60, 0, 0, 0);
    XSync(display, False);
    ASSERT_NO_FATAL_FAILURE(showBox(owner));

    Window transientFor = None;
    EXPECT_NE(XGetTransientForHint(display, window, &transientFor), 0);
    EXPECT_EQ(transientFor, owner);
    EXPECT_EQ(atomsOf(display, window, "_NET_WM_WINDOW_TYPE"),
              std::vector<Atom>{XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False)});
    EXPECT_EQ(atomsOf(display, window, "_NET_WM_STATE"),
              std::vector<Atom>{XInternAtom(display, "_NET_WM_STATE_MODAL", False)});

    pressKey(display, XK_y);
    EXPECT_EQ(waitForOutcome(), "yes");
    XDestroyWindow(display, owner);
}

struct GoneCase {
    const char *name;
    void (*remove)(Display *display, Window box);
};

class QuestionBoxGoneTest : public QuestionBoxTest,
                            public ::testing::WithParamInterface<GoneCase> {};

// As xdotool or xkill would do it from another client: the box ends without an answer, never
// hanging and never taking the process with it.
TEST_P(QuestionBoxGoneTest, CountsAsClosedWithoutAnAnswer) {
    ASSERT_NO_FATAL_FAILURE(showBox());
    // Removed from this test's own connection, as another client would, then XSync pushes the
    // request to the server before the wait.
    GetParam().remove(display, window);
    XSync(display, False);
    // The child must exit with the failed answer, not be killed by the loss of its window or
    // connection.
    EXPECT_EQ(waitForOutcome(), "failed");
}

INSTANTIATE_TEST_SUITE_P(
    ByAnotherClient, QuestionBoxGoneTest,
    ::testing::Values(GoneCase{"WindowDestroyed",
                               [](Display *display, Window box) { XDestroyWindow(display, box); }},
                      GoneCase{"ConnectionKilled",
                               [](Display *display, Window box) { XKillClient(display, box); }}),
    [](const ::testing::TestParamInfo<GoneCase> &info) { return info.param.name; });

TEST_F(QuestionBoxTest, TabMovesTheDrawnFocusToTheOtherButtonAndBack) {
    ASSERT_NO_FATAL_FAILURE(showBox());
    // Taken before any key, as the first focus draws it.
    const std::vector<unsigned long> yesFocused = pixelsOf(yesButton());
    const std::vector<unsigned long> noUnfocused = pixelsOf(noButton());
    // An empty capture would make the comparisons below meaningless.
    ASSERT_FALSE(yesFocused.empty());

    pressKey(display, XK_Tab);
    // Polled until the redraw arrives: both buttons must change, not just one.
    EXPECT_TRUE(waitUntil(
        [&] { return pixelsOf(yesButton()) != yesFocused && pixelsOf(noButton()) != noUnfocused; },
        boundedWait))
        << "both buttons should be drawn anew when the focus moves";

    pressKey(display, XK_Tab);
    // The second Tab must bring back exactly the first pixels.
    EXPECT_TRUE(waitUntil(
        [&] { return pixelsOf(yesButton()) == yesFocused && pixelsOf(noButton()) == noUnfocused; },
        boundedWait))
        << "a second Tab should bring back the first picture";

    pressKey(display, XK_n);
    EXPECT_EQ(waitForOutcome(), "no");
}

enum class Step {
    keyY,
    keyN,
    keyReturn,
    keySpace,
    keyTab,
    clickYes,
    clickNo,
    clickGap,
    dragNoToYes,
    close
};

struct AnswerCase {
    const char *name;
    std::vector<Step> steps;
    const char *expected;
};

class QuestionBoxAnswerTest : public QuestionBoxTest,
                              public ::testing::WithParamInterface<AnswerCase> {
protected:
    void perform(Step step) {
        // The Yes rectangle is taken once here and used by the click, gap and drag steps.
        const platform::BoxRectangle yes = yesButton();
        switch (step) {
        case Step::keyY:
            return pressKey(display, XK_y);
        case Step::keyN:
            return pressKey(display, XK_n);
        case Step::keyReturn:
            return pressKey(display, XK_Return);
        case Step::keySpace:
            return pressKey(display, XK_space);
        case Step::keyTab:
            return pressKey(display, XK_Tab);
        case Step::clickYes:
            return clickCentreOf(yes);
        case Step::clickNo:
            return clickCentreOf(noButton());
        case Step::clickGap:
            // A point half of platform::buttonGap past the right edge of Yes, at its vertical
            // centre.
            return clickAt(display, window, yes.x + yes.width + platform::buttonGap / 2,
                           yes.y + yes.height / 2);
        case Step::dragNoToYes:
            // The press lands on No and the release on Yes.
            return dragBetween(noButton(), yes);
        case Step::close:
            return requestClose(display, window);
        }
    }
};

TEST_P(QuestionBoxAnswerTest, Answers) {
    ASSERT_NO_FATAL_FAILURE(showBox());
    for (Step step : GetParam().steps) {
        perform(step);
    }
    EXPECT_EQ(waitForOutcome(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Input, QuestionBoxAnswerTest,
    ::testing::Values(
        AnswerCase{"KeyY", {Step::keyY}, "yes"}, AnswerCase{"KeyN", {Step::keyN}, "no"},
        AnswerCase{"ReturnOnTheFirstFocus", {Step::keyReturn}, "yes"},
        AnswerCase{"SpaceOnTheFirstFocus", {Step::keySpace}, "yes"},
        AnswerCase{"TabThenReturn", {Step::keyTab, Step::keyReturn}, "no"},
        AnswerCase{"TabTwiceThenReturn", {Step::keyTab, Step::keyTab, Step::keyReturn}, "yes"},
        AnswerCase{"ClickOnYes", {Step::clickYes}, "yes"},
        AnswerCase{"ClickOnNo", {Step::clickNo}, "no"},
        AnswerCase{"ClickBetweenButtonsAnswersNothing", {Step::clickGap, Step::keyN}, "no"},
        AnswerCase{"PressOnNoReleaseOnYesAnswersNothing", {Step::dragNoToYes, Step::keyN}, "no"},
        // Only an explicit No is a No.
        AnswerCase{"ClosedWithoutChoosing", {Step::close}, "failed"}),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return info.param.name; });

} // namespace
