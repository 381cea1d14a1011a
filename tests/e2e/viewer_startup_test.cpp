// The real viewer from exec to Escape, as a user meets it.
#include <gtest/gtest.h>
#include <ostream>

#include "app/full_screen_question.h"
#include "viewer_session.h"
#include "x11_driver.h"

#include <X11/keysym.h>

namespace {

// At the start pose the lower middle of the picture is terrain.
const PixelRect lowerMiddle{300, 450, 500, 590};

double clearShare(const Picture &shot, const PixelRect &area) {
    return shot.fractionNear(skyClearPixel, area, sameMachineTolerance);
}

double undrawnShare(const Picture &shot) {
    return shot.fractionNear(undrawnPixel, lowerMiddle, sameMachineTolerance);
}

// A frame of the start pose shown in the 800 x 600 window: terrain in the lower middle.
bool terrainDrawn(const Picture &shot) {
    return shot.width == 800 && undrawnShare(shot) < 0.05 && clearShare(shot, lowerMiddle) < 0.05;
}

TEST(ViewerStartupTest, AnsweringNoOpensTheCentredWindowAndEscapeExitsCleanly) {
    ViewerSession session;
    ASSERT_EQ(session.startAndAnswerNo(), "");
    const WindowGeometry geometry = windowGeometry(session.x->display, session.window);
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.height, 600);
    EXPECT_EQ(geometry.x, (session.server.width - 800) / 2);
    EXPECT_EQ(geometry.y, (session.server.height - 600) / 2);

    const std::vector<std::string> &lines = session.viewer->lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "CamPos : -1.500000,190.000000,220.000000");
    EXPECT_EQ(session.viewer->nextLine(Seconds(5)), "CamRot : -45.000000,-1.500000,0.000000");

    EXPECT_EQ(session.quit(), 0);
}

TEST(ViewerStartupTest, DrawsTheTerrainUnderTheSky) {
    ViewerSession session;
    ASSERT_EQ(session.startAndAnswerNo(), "");
    // The sky cube covers every pixel the terrain leaves: little of the picture shows the clear
    // colour.
    const PixelRect whole{0, 0, 800, 600};
    const Picture shot = session.waitForPicture(
        [&](const Picture &next) { return terrainDrawn(next) && clearShare(next, whole) < 0.05; });
    ASSERT_EQ(shot.width, 800);
    // Outside the session's folder, which goes with the test.
    const std::string picture = ::testing::TempDir() + "startup.png";
    savePicture(shot, picture);
    EXPECT_LT(undrawnShare(shot), 0.05) << "no frame shown, see " << picture;
    EXPECT_LT(clearShare(shot, lowerMiddle), 0.05)
        << "no terrain in the lower middle, see " << picture;
    EXPECT_LT(clearShare(shot, whole), 0.05)
        << "the sky cube covers every pixel the terrain leaves, see " << picture;
    EXPECT_EQ(session.quit(), 0);
}

struct OldGlCase {
    const char *name;
    const char *environment;
};

// Test names come from the name generator; this keeps the listing free of byte dumps.
void PrintTo(const OldGlCase &c, std::ostream *out) {
    *out << c.name;
}

class ViewerOldGlTest : public ::testing::TestWithParam<OldGlCase> {};

// The GL entry points the viewer calls are null on such a GL: one line, status 1, no crash.
TEST_P(ViewerOldGlTest, SaysWhatIsMissingAndExitsWithStatusOne) {
    ViewerSession session;
    ASSERT_FALSE(session.server.display.empty());
    const std::string script = std::string("exec env ") + GetParam().environment + " \"$0\" 2>&1";
    ViewerProcess viewer("/bin/sh", session.folder.path, session.server.display,
                         {"-c", script, viewerExecutable()});
    EXPECT_EQ(viewer.waitForExit(Seconds(20)), 1);
    viewer.readPrinted();
    ASSERT_EQ(viewer.lines.size(), 1u);
    EXPECT_EQ(viewer.lines[0].rfind("Terrain needs OpenGL 3.3 with GLSL 3.30; ", 0), 0u)
        << viewer.lines[0];
}

INSTANTIATE_TEST_SUITE_P(Versions, ViewerOldGlTest,
                         ::testing::Values(OldGlCase{"Gl14", "MESA_GL_VERSION_OVERRIDE=1.4"},
                                           OldGlCase{"Gl32", "MESA_GL_VERSION_OVERRIDE=3.2"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ClosedStreamsCase {
    const char *name;
    const char *redirections; // applied by the shell before it runs the viewer
};

// Test names come from the name generator; this keeps the listing free of byte dumps.
void PrintTo(const ClosedStreamsCase &c, std::ostream *out) {
    *out << c.name;
}

class ViewerClosedStreamsTest : public ::testing::TestWithParam<ClosedStreamsCase> {};

// A closed stdout would go to the X connection, and the pose lines into the X protocol stream.
TEST_P(ViewerClosedStreamsTest, DrawsAndQuitsCleanly) {
    ViewerSession session;
    ASSERT_FALSE(session.server.display.empty());
    session.x = std::make_unique<X11Connection>(session.server.display);
    ASSERT_NE(session.x->display, nullptr);
    const std::string script = std::string("exec \"$0\" ") + GetParam().redirections;
    session.viewer =
        std::make_unique<ViewerProcess>("/bin/sh", session.folder.path, session.server.display,
                                        std::vector<std::string>{"-c", script, viewerExecutable()});
    const std::chrono::milliseconds windowTimeout{20000};
    session.dialog = waitForWindowByTitle(session.x->display, fullScreenCaption, windowTimeout);
    ASSERT_NE(session.dialog, None) << "the full-screen question did not appear";
    ASSERT_TRUE(waitForInputFocus(session.x->display, session.dialog, windowTimeout));
    pressKey(session.x->display, XK_n);
    session.window = waitForWindowByTitle(session.x->display, "Terrain", windowTimeout);
    ASSERT_NE(session.window, None);
    XSetInputFocus(session.x->display, session.window, RevertToParent, CurrentTime);
    EXPECT_TRUE(terrainDrawn(session.waitForPicture(terrainDrawn, Seconds(20))))
        << "no frame was drawn";
    EXPECT_EQ(session.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, ViewerClosedStreamsTest,
                         ::testing::Values(ClosedStreamsCase{"Stdout", ">&-"},
                                           ClosedStreamsCase{"All", "<&- >&- 2>&-"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
