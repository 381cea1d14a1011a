// The importer's command line as a user meets it: --version, --help and the name it goes by.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "generator_options.h"
#include "generator_run.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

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
