// The README's run command on a machine with no usable display: one line that says what the
// viewer needs, a failing status, and nothing built.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shell_command.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace {

// A local display number nobody serves.
std::string deadDisplay() {
    int number = 900;
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) {
        ++number;
    }
    return ":" + std::to_string(number);
}

TEST(RunCommandTest, WithoutADisplaySaysSoInOneLineAndBuildsNothing) {
    TempDirectory folder;
    const std::string build = folder.path + "/build";
    const std::string environments[] = {"env -u DISPLAY", "DISPLAY=", "DISPLAY=" + deadDisplay()};
    for (const std::string &environment : environments) {
        SCOPED_TRACE(environment);
        const CommandResult result = runShellCommand(
            environment + " VIEWER_BUILD_DIR=" + shellQuoted(build) + " timeout 120 bash " +
            shellQuoted(VIEWER_SOURCE_DIR) + "/tools/viewer.sh run");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lineCount(result.output), 1) << result.output;
        EXPECT_NE(result.output.find("needs a desktop session"), std::string::npos)
            << result.output;
        EXPECT_FALSE(std::filesystem::exists(build));
    }
}

} // namespace
