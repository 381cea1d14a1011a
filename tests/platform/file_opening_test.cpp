// Opening resource files that may be anything, and standard streams that may be closed.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "temp_directory.h"

namespace {

struct OpeningCase {
    const char *name;
    void (*make)(const char *path);
    int error; // 0 when a stream is expected
};

// Test names come from the name generator; this keeps the listing free of byte dumps.
void PrintTo(const OpeningCase &c, std::ostream *out) {
    *out << c.name;
}

class OpenRegularFileTest : public ::testing::TestWithParam<OpeningCase> {
protected:
    TempDirectory folder;
};

// A FIFO without a writer would block a plain open for ever; a thread keeps the test bounded.
TEST_P(OpenRegularFileTest, GivesAStreamForRegularFilesOnlyAndNeverBlocks) {
    const OpeningCase &c = GetParam();
    const char *path = "file";
    c.make(path);
    auto opening = std::async(std::launch::async, [&] {
        std::FILE *file = platform::openRegularFile(path);
        return std::make_pair(file, errno);
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        close(open(path, O_WRONLY)); // lets the blocked open go on
        FAIL() << "opening blocked";
    }
    const auto [file, error] = opening.get();
    if (c.error == 0) {
        ASSERT_NE(file, nullptr);
        char bytes[8] = {};
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 3u);
        EXPECT_STREQ(bytes, "abc");
        std::fclose(file);
    } else {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenRegularFileTest,
    ::testing::Values(
        OpeningCase{"regular", [](const char *path) { writeFile(path, "abc"); }, 0},
        OpeningCase{"symlinkToRegular",
                    [](const char *path) {
                        writeFile("target", "abc");
                        ASSERT_EQ(symlink("target", path), 0);
                    },
                    0},
        OpeningCase{"missing", [](const char *) {}, ENOENT},
        OpeningCase{"directory", [](const char *path) { makeDirectories(path); }, EISDIR},
        OpeningCase{"fifo", [](const char *path) { ASSERT_EQ(mkfifo(path, 0600), 0); }, ENODEV},
        OpeningCase{"characterDevice",
                    [](const char *path) { ASSERT_EQ(symlink("/dev/zero", path), 0); }, ENODEV}),
    [](const auto &info) { return std::string(info.param.name); });

// In a child, so that the test's own streams stay as they are. The exit status tells which
// descriptor was wrong: 10 + n when it is closed, 20 + n when it is not /dev/null.
int childStatusAfterClosing(const std::vector<int> &closed) {
    const pid_t child = fork();
    if (child == 0) {
        for (int descriptor : closed) {
            close(descriptor);
        }
        platform::keepStandardStreamsOpen();
        struct stat null {};
        stat("/dev/null", &null);
        for (int descriptor : closed) {
            struct stat status {};
            if (fstat(descriptor, &status) != 0) {
                _exit(10 + descriptor);
            }
            if (status.st_rdev != null.st_rdev) {
                _exit(20 + descriptor);
            }
        }
        // A new file takes a number above the standard ones.
        _exit(open("/dev/null", O_RDONLY) > STDERR_FILENO ? 0 : 30);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KeepStandardStreamsOpenTest, PutsDevNullOnEveryClosedStandardDescriptor) {
    for (const std::vector<int> &closed :
         {std::vector<int>{1}, std::vector<int>{0, 1, 2}, std::vector<int>{0, 2}}) {
        EXPECT_EQ(childStatusAfterClosing(closed), 0)
            << "closed " << ::testing::PrintToString(closed);
    }
}

} // namespace
