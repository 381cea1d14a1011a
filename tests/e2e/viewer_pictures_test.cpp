// The viewer's picture at fixed poses against reference images committed beside this file,
// within referenceTolerance and referenceDifferingBound. VIEWER_UPDATE_REFERENCES=1 rewrites them.
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

#include "source_tree.h"
#include "viewer_session.h"
#include "x11_driver.h"

#include <X11/keysym.h>

namespace {

std::string referencePath(const std::string &name) {
    return sourceDirectory() + "/tests/e2e/reference/" + name + ".png";
}

void expectMatchesReference(ViewerSession &session, const std::string &name) {
    const Picture reference = loadPicture(referencePath(name));
    if (std::getenv("VIEWER_UPDATE_REFERENCES") != nullptr) {
        // Two frames in a row must agree before a picture can serve as a reference.
        savePicture(session.waitForSteadyPicture(), referencePath(name));
        GTEST_SKIP() << "rewrote " << referencePath(name);
    }
    ASSERT_EQ(reference.width, 800) << "no reference image " << referencePath(name);
    const Picture shot = session.waitForPicture([&](const Picture &next) {
        return fractionDiffering(reference, next, referenceTolerance) <= referenceDifferingBound;
    });
    const double differing = fractionDiffering(reference, shot, referenceTolerance);
    if (differing > referenceDifferingBound) {
        savePicture(shot, ::testing::TempDir() + name + "-actual.png");
    }
    EXPECT_LE(differing, referenceDifferingBound)
        << name << ": the picture left in " << ::testing::TempDir() << name << "-actual.png";
}

class ViewerPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.startAndAnswerNo(), ""); }
    void TearDown() override { EXPECT_EQ(session.quit(), 0); }

    // One pointer event at an offset from the centre turns the camera by an exact amount.
    void lookBy(int dx, int dy) {
        const glm::vec3 before = session.awaitPose().rotation;
        movePointer(session.x->display, session.window, 400 + dx, 300 + dy);
        ASSERT_TRUE(session.waitForPose([&](const Pose &p) { return p.rotation != before; }));
    }

    // Flies exactly this many steps forward: held w to come near, then single taps, each of
    // which moves one step however the ticks fall.
    void flyForwardSteps(int steps) {
        const glm::vec3 start = session.awaitPose().position;
        const auto stepsTaken = [&](const Pose &pose) {
            return int(std::lround(glm::length(pose.position - start) * 3.0f));
        };
        setKey(session.x->display, XK_w, true);
        const auto near = session.waitForPose(
            [&](const Pose &pose) { return stepsTaken(pose) >= steps - 30; }, Seconds(120));
        setKey(session.x->display, XK_w, false);
        ASSERT_TRUE(near) << "the flight never came near";
        for (int taps = 0; taps < 100; ++taps) {
            const Pose settled = session.awaitPose();
            if (settled.position != session.awaitPose().position) {
                continue;
            }
            const int missing = steps - stepsTaken(settled);
            if (missing == 0) {
                return;
            }
            pressKey(session.x->display, missing > 0 ? XK_w : XK_s);
            ASSERT_TRUE(session.waitForPose(
                [&](const Pose &p) { return p.position != settled.position; }, Seconds(10)))
                << "a tap did not move the camera";
        }
        FAIL() << "the flight never stopped at " << steps << " steps";
    }

    ViewerSession session;
};

TEST_F(ViewerPicturesTest, StartPose) {
    expectMatchesReference(session, "start_pose");
}

TEST_F(ViewerPicturesTest, AfterLookingRightAndUp) {
    lookBy(80, 0);
    lookBy(0, -60);
    const Pose pose = session.awaitPose();
    ASSERT_FLOAT_EQ(pose.rotation.y, -21.5f);
    ASSERT_FLOAT_EQ(pose.rotation.x, -30.0f);
    expectMatchesReference(session, "looked_right_and_up");
}

// Over the terrain's edge, looking across it between -z and +x: cells further along x are drawn
// later, so only the depth test keeps far slopes from painting over nearer ridges.
TEST_F(ViewerPicturesTest, AfterFlyingAndTurningRight) {
    flyForwardSteps(300);
    lookBy(174, 0);
    lookBy(0, -100);
    const Pose pose = session.awaitPose();
    ASSERT_FLOAT_EQ(pose.rotation.y, -45.0f);
    ASSERT_FLOAT_EQ(pose.rotation.x, -20.0f);
    ASSERT_NEAR(pose.position.y, 190.0f - 100.0f * std::sqrt(0.5f), 0.01f);
    expectMatchesReference(session, "flown_and_turned_right");
}

TEST_F(ViewerPicturesTest, WireframeAtTheStartPose) {
    pressKey(session.x->display, XK_t);
    session.awaitPose();
    expectMatchesReference(session, "wireframe_start_pose");
}

} // namespace
