// Writing the scene's folder: nothing is written through a link someone planted, other files in
// the folder stay, and folders are named by their absolute path. Runs killed midway and runs
// racing each other are in scene_folder_stress_test.cpp.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "generator_options.h"
#include "generator_run.h"
#include "temp_directory.h"

namespace fs = std::filesystem;

namespace {

class SceneFolderTest : public ::testing::Test {
protected:
    TempDirectory folder;
};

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
    EXPECT_EQ(entryNames("."), (std::vector<std::string>{"out", "victim"}));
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

} // namespace
