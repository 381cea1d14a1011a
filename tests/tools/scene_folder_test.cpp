// Writing the scene's folder: whatever happens to a run, the folder holds one whole scene, the
// old one or the new one; nothing is written through a link someone planted; other files in the
// folder stay; runs into one folder take turns; no temporary stays behind for good.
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

#include "generator_options.h"
#include "generator_run.h"
#include "temp_directory.h"
#include "text_lines.h"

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

std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{"live", "seed1", "seed2", "timed"}))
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

TEST_F(SceneFolderTest, WritesNoFileThroughAPlantedLinkAndKeepsOtherFiles) {
    writeFile("victim", std::string("precious"));
    makeDirectories("out/notes");
    writeFile("out/notes/keep.txt", std::string("kept"));
    writeFile("out/README.txt", std::string("mine"));
    fs::create_symlink("../victim", "out/HeightMap.raw");
    fs::create_symlink("../victim", "out/.HeightMap.raw.partial-1");
    // A run killed just after its swap left the old folder behind, with a subfolder of the
    // user's not yet moved back.
    writeFile(".out.scene-abc123/HeightMap.raw", std::string("stale"));
    writeFile(".out.scene-abc123/sketches/hill.txt", std::string("sketch"));
    const CommandResult run = runGenerator("--seed 3 --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile("victim"), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("out/HeightMap.raw")));
    EXPECT_EQ(fs::file_size("out/HeightMap.raw"), 256u * 256u);
    EXPECT_EQ(readFile("out/README.txt"), "mine");
    EXPECT_EQ(readFile("out/notes/keep.txt"), "kept");
    EXPECT_EQ(readFile("out/sketches/hill.txt"), "sketch");
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{"out", "victim"}));
}

TEST_F(SceneFolderTest, NamesItsFoldersByAbsolutePath) {
    const CommandResult run = runGenerator("--seed 3 --output ./a/../out/");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Wrote 8 files to " + folder.path + "/out in "), std::string::npos)
        << run.output;
    writeFile("file", std::string("x"));
    const CommandResult refused = runGenerator("--seed 3 --output file");
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.output,
              std::string(importerName) + ": '" + folder.path + "/file' is not a folder\n");
}

TEST(GeneratorOptionsTest, AnswerVersionAndSayTheDefaultFolder) {
    TempDirectory folder;
    const CommandResult version = runGenerator("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind(std::string(importerName) + " ", 0), 0u) << version.output;
    EXPECT_NE(version.output.find("GDAL "), std::string::npos) << version.output;
    EXPECT_EQ(lineCount(version.output), 1) << version.output;
    const CommandResult help = runGenerator("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find(folder.path + "/Resources/Textures"), std::string::npos)
        << help.output;
    EXPECT_FALSE(fs::exists("Resources"));
}

// The usage line names the command as the user called it: the build's executable, or a link
// to it under another name.
TEST(GeneratorOptionsTest, HelpNamesTheCommandAsInvoked) {
    TempDirectory folder;
    const CommandResult help = runGenerator("--help");
    EXPECT_EQ(help.output.rfind("Usage: " + std::string(importerName) + " [options]\n", 0), 0u)
        << help.output;
    fs::create_symlink(GENERATOR_EXECUTABLE, "my-import");
    const CommandResult linked = runShellCommand("./my-import --help");
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(linked.output.rfind("Usage: my-import [options]\n", 0), 0u) << linked.output;
}

} // namespace
