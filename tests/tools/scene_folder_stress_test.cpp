// Writing the scene's folder under kills and races: whatever happens to a run, the folder holds
// one whole scene, the old one or the new one; runs into one folder take turns; no temporary
// stays behind for good. Each test starts the importer dozens of times.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "generator_run.h"
#include "temp_directory.h"

namespace fs = std::filesystem;

namespace {

using Scene = std::map<std::string, std::string>; // file name to bytes

Scene readScene(const std::string &folder) {
    Scene scene;
    for (const auto &entry : fs::directory_iterator(folder)) {
        scene[entry.path().filename().string()] = readFile(entry.path().string());
    }
    return scene;
}

// The scene a seed makes, written into a folder of that name.
Scene sceneOfSeed(int seed) {
    const std::string folder = "seed" + std::to_string(seed);
    const CommandResult run =
        runGenerator("--seed " + std::to_string(seed) + " --output " + folder);
    EXPECT_EQ(run.status, 0) << run.output;
    return readScene(folder);
}

pid_t startSeedRun(int seed, const std::string &folder) {
    const pid_t pid = startGenerator({"--seed", std::to_string(seed), "--output", folder});
    EXPECT_NE(pid, -1) << "cannot start " << GENERATOR_EXECUTABLE;
    return pid;
}

int exitStatusOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SceneFolderTest : public ::testing::Test {
protected:
    TempDirectory folder;
};

TEST_F(SceneFolderTest, HoldsTheOldOrTheNewSceneWhereverARunIsKilled) {
    const Scene oldScene = sceneOfSeed(1);
    const Scene newScene = sceneOfSeed(2);
    ASSERT_NE(oldScene, newScene);
    fs::copy("seed1", "live");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(exitStatusOf(startSeedRun(2, "timed")), 0);
    const auto runTime = std::chrono::steady_clock::now() - start;
    // Kills spread over the run, most of them near its end, where the files are written.
    for (const double share : {0.2, 0.5, 0.8, 0.9, 0.95, 0.98, 1.0, 1.02, 1.05}) {
        const pid_t pid = startSeedRun(2, "live");
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::microseconds>(runTime * share));
        kill(pid, SIGKILL);
        exitStatusOf(pid);
        const Scene live = readScene("live");
        EXPECT_TRUE(live == oldScene || live == newScene)
            << "a mixed scene after a kill at " << share << " of a run";
        if (live == newScene) {
            fs::remove_all("live");
            fs::copy("seed1", "live");
        }
    }
    ASSERT_EQ(exitStatusOf(startSeedRun(2, "live")), 0);
    EXPECT_EQ(readScene("live"), newScene);
    EXPECT_EQ(entryNames("."), (std::vector<std::string>{"live", "seed1", "seed2", "timed"}))
        << "a killed run's temporaries outlived the next run";
}

TEST_F(SceneFolderTest, TwoRunsIntoOneFolderDoNotInterleave) {
    const Scene first = sceneOfSeed(1);
    const Scene second = sceneOfSeed(2);
    for (int round = 0; round < 2; ++round) {
        const pid_t a = startSeedRun(1, "shared");
        const pid_t b = startSeedRun(2, "shared");
        EXPECT_EQ(exitStatusOf(a), 0);
        EXPECT_EQ(exitStatusOf(b), 0);
        const Scene shared = readScene("shared");
        EXPECT_TRUE(shared == first || shared == second) << "round " << round;
    }
}

} // namespace
