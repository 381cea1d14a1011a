// Writing the scene's folder: nothing is written through a link someone planted, other files in
// the folder stay, and folders are named by their absolute path. Runs killed midway and runs
// racing each other are in scene_folder_stress_test.cpp.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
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
    fs::create_symlink("../victim", "out/.HeightMap.raw.partial-1");
    // A run killed just after its swap left the old folder behind, with a subfolder of the
    // user's not yet moved back.
    writeFile(".out.scene-abc123/HeightMap.raw", std::string("stale"));
    writeFile(".out.scene-abc123/sketches/hill.txt", std::string("sketch"));
    const CommandResult run = runGenerator("--seed 3 --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile("victim"), "precious");
    EXPECT_EQ(fs::file_size("out/HeightMap.raw"), 256u * 256u);
    EXPECT_EQ(readFile("out/README.txt"), "mine");
    EXPECT_EQ(readFile("out/notes/keep.txt"), "kept");
    EXPECT_EQ(readFile("out/sketches/hill.txt"), "sketch");
    EXPECT_EQ(entryNames("."), (std::vector<std::string>{"out", "victim"}));
}

// Everything under a folder: each entry's kind, and a file's bytes or a link's target.
std::map<std::string, std::string> contentsOf(const std::string &folder) {
    std::map<std::string, std::string> contents;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        contents[entry.path().string()] =
            fs::is_symlink(status)        ? "link to " + fs::read_symlink(entry.path()).string()
            : fs::is_directory(status)    ? std::string("folder")
            : fs::is_regular_file(status) ? "file " + readFile(entry.path().string())
                                          : std::string("other");
    }
    return contents;
}

struct Squatter {
    const char *name;
    const char *path; // under the output folder
    std::function<void(const std::string &)> make;
    const char *kind; // as the refusal says it
};

void PrintTo(const Squatter &squatter, std::ostream *out) {
    *out << squatter.name;
}

class SceneNameSquatterTest : public ::testing::TestWithParam<Squatter> {};

// Only files are the scene's to replace: a folder, a FIFO or a link under a scene file's name is
// the user's, and the run is refused before it changes anything.
TEST_P(SceneNameSquatterTest, IsRefusedAndLeftAsItWas) {
    TempDirectory folder;
    const Squatter &squatter = GetParam();
    ASSERT_EQ(runGenerator("--seed 3 --output out").status, 0);
    writeFile("victim", std::string("precious"));
    writeFile("out/notes.txt", std::string("mine"));
    const std::string path = std::string("out/") + squatter.path;
    fs::remove(path);
    squatter.make(path);
    const auto before = contentsOf(".");
    const CommandResult run = runGenerator("--seed 4 --output out");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.output, std::string(importerName) + ": '" + folder.path + "/" + path + "' is " +
                              squatter.kind +
                              ", not a scene file: move it away to write the scene there\n");
    EXPECT_EQ(contentsOf("."), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SceneNameSquatterTest,
    ::testing::Values(
        Squatter{"folderWithAFile", "Terrain.png",
                 [](const std::string &path) { writeFile(path + "/sketch.txt", std::string("x")); },
                 "a folder"},
        Squatter{"fifo", "Front.png", [](const std::string &path) { mkfifo(path.c_str(), 0600); },
                 "a FIFO"},
        Squatter{"linkToAFileElsewhere", "HeightMap.raw",
                 [](const std::string &path) { fs::create_symlink("../victim", path); },
                 "a symbolic link"},
        Squatter{"linkToAFolder", "Bottom.png",
                 [](const std::string &path) { fs::create_directory_symlink("/tmp", path); },
                 "a symbolic link"}),
    [](const auto &info) { return std::string(info.param.name); });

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
