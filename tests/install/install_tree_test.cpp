// The tree `cmake --install` makes, tested as a user meets it: installed into one prefix, then
// moved, and run from folders unrelated to both the source and the prefix. With
// VIEWER_INSTALLED_PREFIX set (e.g. /usr, once the .deb is installed), that tree is tested
// instead.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "app/full_screen_question.h"
#include "elevation_raster.h"
#include "shell_command.h"
#include "temp_directory.h"
#include "text_lines.h"
#include "viewer_process.h"
#include "x11_driver.h"

#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

// Bounded wait, in milliseconds, for the question box, its focus and the Terrain window; 20000 ms
// is 20 s.
constexpr std::chrono::milliseconds windowTimeout{20000};
constexpr Seconds poseTimeout{20.0};

// Every path below the folder with its size and modification time, to see that nothing wrote.
std::set<std::string> snapshot(const std::string &folder) {
    // Each entry is one string of path, size and modification time, and a std::set keeps them
    // sorted, so two snapshots compare equal exactly when the same paths exist with the same sizes
    // and times, in whatever order the iterator visited them.
    std::set<std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        // lstat describes a symbolic link itself rather than the file it points to.
        lstat(entry.path().c_str(), &status);
        entries.insert(entry.path().string() + " " + std::to_string(status.st_size) + " " +
                       std::to_string(status.st_mtim.tv_nsec + status.st_mtim.tv_sec));
    }
    return entries;
}

// The direct children of the viewer's folder under the cache home, one per imported scene; empty
// when that folder does not exist yet, which is what a run that imported nothing leaves.
std::vector<std::string> cacheEntries(const std::string &cacheHome) {
    std::vector<std::string> entries;
    const fs::path root = fs::path(cacheHome) / "terrain-viewer";
    if (fs::exists(root)) {
        for (const auto &entry : fs::directory_iterator(root)) {
            entries.push_back(entry.path().string());
        }
    }
    return entries;
}

// A small raw heightmap in the 16-bit little-endian layout the importer takes with --raw-size.
void writeRawHeights(const std::string &path, int size) {
    // Two bytes per sample, low byte first: row 1, column 2 gives 700 + 600 = 1300 = 0x514, pushed
    // as 0x14 then 0x05. For size 64 the largest height is 63 * 1000 = 63000, so the modulo never
    // wraps, and the file holds 64 * 64 * 2 = 8192 bytes.
    std::vector<unsigned char> bytes;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const int height = (row * 700 + column * 300) % 65536;
            bytes.push_back(static_cast<unsigned char>(height & 0xff));
            bytes.push_back(static_cast<unsigned char>(height >> 8));
        }
    }
    writeFile(path, bytes);
}

std::pair<int, int> pngSize(const std::string &path) {
    const std::string bytes = readFile(path);
    // A PNG's signature has "PNG" at offsets 1 to 3, and its IHDR width and height follow at
    // offsets 16 and 20; a shorter or non-PNG file gives {0, 0}, which matches no expected size.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    const auto bigEndian = [&](std::size_t at) {
        // Reads four bytes as a big-endian number: 00 00 01 00 gives 256.
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        }
        return value;
    };
    return {bigEndian(16), bigEndian(20)};
}

class InstallTreeTest : public testing::Test {
protected:
    // Runs once for the suite. It installs into "first prefix" and renames that to "moved prefix",
    // so the tree is tested after a move, and the spaces in both names exercise quoting. With
    // VIEWER_INSTALLED_PREFIX set, nothing is installed and the status is forced to 0 so that
    // SetUp lets the tests run.
    static void SetUpTestSuite() {
        // Sanitizer runs preload their runtime into children; the shell tools the launcher runs
        // are not built for it.
        unsetenv("LD_PRELOAD");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // mkdtemp fills in the Xs in place; root copies the result before the array goes out of
        // scope.
        char pattern[] = "/tmp/install_tree_XXXXXX";
        root = mkdtemp(pattern);
        if (const char *installedPrefix = std::getenv("VIEWER_INSTALLED_PREFIX")) {
            prefix = installedPrefix;
            installResult.status = 0;
            return;
        }
        const std::string installed = root + "/first prefix";
        prefix = root + "/moved prefix";
        installResult = runShellCommand("cmake --install " + shellQuoted(VIEWER_BUILD_DIR) +
                                        " --prefix " + shellQuoted(installed));
        // Only a finished install is moved; a failed one leaves its output for every test's SetUp
        // to report.
        if (installResult.status == 0) {
            fs::rename(installed, prefix);
        }
    }

    // Removes the moved prefix and the cache home with the root; an installed prefix given by the
    // environment lies outside root and is left alone.
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override {
        ASSERT_EQ(installResult.status, 0) << installResult.output;
        // Every test starts from an empty cache home, so cacheEntries counts only the imports of
        // that test.
        fs::remove_all(cacheHome);
        makeDirectories(cacheHome);
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    }

    std::string launcher() const { return prefix + "/bin/terrain-view"; }
    std::string dataFolder() const { return prefix + "/share/terrain-viewer"; }
    // The launcher from the test's folder, without a display: a viewer it starts by mistake
    // fails at once with freeglut's error line instead of waiting for an answer.
    std::string launch(const std::string &arguments) const {
        // The arguments are appended unquoted, so callers quote them themselves, as the single
        // quotes in the refusal cases do; timeout ends a launcher that hangs after 60 s.
        return "cd " + shellQuoted(work.path) + " && DISPLAY= timeout 60 " +
               shellQuoted(launcher()) + " " + arguments;
    }

    // Shared by every test of the suite and set once in SetUpTestSuite.
    static std::string root;
    static std::string prefix;
    static CommandResult installResult;
    TempDirectory work;
    const std::string cacheHome = root + "/cache home";
};

std::string InstallTreeTest::root;
std::string InstallTreeTest::prefix;
CommandResult InstallTreeTest::installResult;

// Answers the full-screen question with No and waits for the viewer's window and first pose.
std::string answerNoAndWaitForPose(X11Connection &x, ViewerProcess &viewer) {
    // The box must exist and hold the input focus before n is pressed, or the key would go
    // elsewhere; the Terrain window is then focused and XSync sends that request before the first
    // pose is awaited. Returns an empty text on success, otherwise what failed.
    const Window dialog = waitForWindowByTitle(x.display, fullScreenCaption, windowTimeout);
    if (dialog == None || !waitForInputFocus(x.display, dialog, windowTimeout)) {
        return "the full-screen question did not appear or take the focus";
    }
    pressKey(x.display, XK_n);
    const Window window = waitForWindowByTitle(x.display, "Terrain", windowTimeout);
    if (window == None) {
        return "no window titled Terrain";
    }
    XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
    XSync(x.display, False);
    return viewer.waitForLineStartingWith("CamPos : ", poseTimeout) ? "" : "no pose printed";
}

// Starts the launcher on its own X server, flies to the first pose and quits with Escape.
// Gives the lines printed and the exit status.
std::pair<std::vector<std::string>, int> flyOnce(const std::string &launcher,
                                                 const std::string &folder,
                                                 const std::vector<std::string> &arguments) {
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions need a function returning
    // void; without a connection it gives no lines and status -1.
    XvfbServer server;
    EXPECT_FALSE(server.display.empty()) << "Xvfb did not start";
    X11Connection x(server.display);
    EXPECT_NE(x.display, nullptr) << server.state();
    if (x.display == nullptr) {
        return {{}, -1};
    }
    ViewerProcess viewer(launcher, folder, server.display, arguments);
    const std::string failure = answerNoAndWaitForPose(x, viewer);
    EXPECT_EQ(failure, "");
    // Escape is pressed and released; a viewer that has not exited within 10 s gives -1.
    setKey(x.display, XK_Escape, true);
    setKey(x.display, XK_Escape, false);
    const int status = viewer.waitForExit(Seconds(10)).value_or(-1);
    return {viewer.lines, status};
}

// No printed line may show an error; "Imported" would mean the importer wrote into the viewer's
// stdout.
void expectSceneFound(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        EXPECT_EQ(line.find("Unable"), std::string::npos) << line;
        EXPECT_EQ(line.find("Imported"), std::string::npos) << "importer output on stdout";
    }
}

TEST_F(InstallTreeTest, HoldsEveryFileWhereTheDesktopLooks) {
    struct Expected {
        const char *path;
        bool executable;
    };
    const Expected files[] = {
        {"bin/terrain", true},
        {"bin/terrain-import", true},
        {"bin/terrain-view", true},
        {"share/terrain-viewer/Resources/Shaders/Basic.vs", false},
        {"share/terrain-viewer/Resources/Shaders/Basic.fs", false},
        {"share/terrain-viewer/Resources/Textures/HeightMap.raw", false},
        {"share/terrain-viewer/Resources/Textures/Terrain.png", false},
        {"share/terrain-viewer/Resources/Textures/Front.png", false},
        {"share/terrain-viewer/Resources/Textures/Back.png", false},
        {"share/terrain-viewer/Resources/Textures/Left.png", false},
        {"share/terrain-viewer/Resources/Textures/Right.png", false},
        {"share/terrain-viewer/Resources/Textures/Top.png", false},
        {"share/terrain-viewer/Resources/Textures/Bottom.png", false},
        {"share/applications/terrain-viewer.desktop", false},
        {"share/man/man1/terrain.1.gz", false},
        {"share/man/man1/terrain-view.1.gz", false},
        {"share/man/man1/terrain-import.1.gz", false},
    };
    // Each path must be a non-empty regular file whose executable bit matches the table;
    // SCOPED_TRACE names the file at the first failure, which ends the test.
    for (const Expected &file : files) {
        const fs::path path = fs::path(prefix) / file.path;
        SCOPED_TRACE(file.path);
        ASSERT_TRUE(fs::is_regular_file(path));
        EXPECT_GT(fs::file_size(path), 0u);
        EXPECT_EQ(access(path.c_str(), X_OK) == 0, file.executable);
    }
    // The shipped heightmap is 256 * 256 = 65536 bytes.
    EXPECT_EQ(fs::file_size(prefix + "/share/terrain-viewer/Resources/Textures/HeightMap.raw"),
              256u * 256u);
}

TEST_F(InstallTreeTest, IconsHaveTheSizesOfTheirThemeFolders) {
    for (const int size : {48, 128, 256}) {
        const std::string side = std::to_string(size);
        const std::string path =
            prefix + "/share/icons/hicolor/" + side + "x" + side + "/apps/terrain-viewer.png";
        EXPECT_EQ(pngSize(path), std::make_pair(size, size)) << path;
    }
}

TEST_F(InstallTreeTest, DesktopEntryIsValidAndStartsTheLauncher) {
    const std::string entry = prefix + "/share/applications/terrain-viewer.desktop";
    const CommandResult validation = runShellCommand("desktop-file-validate " + shellQuoted(entry));
    // Status 0 and no output at all means the entry passes validation without even a warning.
    EXPECT_EQ(validation.status, 0);
    EXPECT_EQ(validation.output, "");
    const std::string text = readFile(entry);
    // %f is the desktop entry field code for a single file, so opening a map from the desktop
    // passes it to the launcher.
    EXPECT_NE(text.find("\nExec=terrain-view %f\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=terrain-viewer\n"), std::string::npos);
}

TEST_F(InstallTreeTest, CommandsAnswerHelpAndVersion) {
    struct Case {
        const char *command;
        const char *expected;
    };
    // VIEWER_VERSION joins the literals around it; terrain-import --help appears twice to check
    // two separate parts of the same text.
    const Case cases[] = {
        {"terrain-view --help", "Usage: terrain-view"},
        {"terrain-view --version", "terrain-view (TerrainViewer) " VIEWER_VERSION "\n"},
        {"terrain-import --help", "Usage: terrain-import [options]\n"},
        {"terrain-import --help", "--import FILE"},
        {"terrain-import --version", "terrain-import " VIEWER_VERSION " (GDAL "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const CommandResult result = runShellCommand("cd " + shellQuoted(work.path) + " && " +
                                                     shellQuoted(prefix) + "/bin/" + c.command);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    }
}

TEST_F(InstallTreeTest, LauncherRefusalsStartNoViewerAndLeaveNoScene) {
    writeFile(work.path + "/not a map.tif", std::string("no raster here\n"));
    struct Case {
        const char *arguments;
        int expectedStatus; // 0: any non-zero status
    };
    // The first two and --seed may fail with any non-zero status; only --output must give exactly
    // 2.
    const Case cases[] = {
        {"'not a map.tif'", 0},
        {"'missing file.tif'", 0},
        {"'not a map.tif' --output elsewhere", 2},
        {"--seed", 0},
    };
    // Taken before any refusal, so a file that any case writes into the work folder makes the
    // comparison differ; each refusal must also print one line, start no viewer (no freeglut line)
    // and create no cache entry.
    const auto before = snapshot(work.path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandResult result = runShellCommand(launch(c.arguments));
        if (c.expectedStatus == 0) {
            EXPECT_NE(result.status, 0);
        } else {
            EXPECT_EQ(result.status, c.expectedStatus);
        }
        EXPECT_EQ(lineCount(result.output), 1) << result.output;
        EXPECT_EQ(result.output.find("freeglut"), std::string::npos) << result.output;
        EXPECT_TRUE(cacheEntries(cacheHome).empty());
        EXPECT_EQ(snapshot(work.path), before);
    }
}

TEST_F(InstallTreeTest, DefaultSceneFliesFromAnyFolder) {
    // Run with no arguments from an unrelated folder: the default scene is read in place, nothing
    // is cached and the installed data is not written.
    const auto installedBefore = snapshot(dataFolder());
    const auto [lines, status] = flyOnce(launcher(), work.path, {});
    EXPECT_EQ(status, 0);
    expectSceneFound(lines);
    EXPECT_TRUE(cacheEntries(cacheHome).empty());
    EXPECT_EQ(snapshot(dataFolder()), installedBefore);
}

TEST_F(InstallTreeTest, FileIsImportedOnceThenFlownFromTheCache) {
    const std::string mapFolder = work.path + "/my maps";
    writeRawHeights(mapFolder + "/valley one.r16", 64);
    const auto mapsBefore = snapshot(mapFolder);
    const auto installedBefore = snapshot(dataFolder());
    const std::vector<std::string> options{"--raw-size", "64x64"};

    // A relative name containing a space, resolved in mapFolder, which flyOnce uses as the working
    // folder.
    std::vector<std::string> arguments{"valley one.r16"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const auto [lines, status] = flyOnce(launcher(), mapFolder, arguments);
    EXPECT_EQ(status, 0);
    expectSceneFound(lines);
    const auto entries = cacheEntries(cacheHome);
    // One import makes one cache entry; its heightmap has the 65536-byte size of the shipped one
    // although the input is 64 x 64, and its shader is a byte-for-byte copy of the installed one.
    ASSERT_EQ(entries.size(), 1u);
    const std::string scene = entries[0] + "/Resources";
    EXPECT_EQ(fs::file_size(scene + "/Textures/HeightMap.raw"), 256u * 256u);
    EXPECT_EQ(readFile(scene + "/Shaders/Basic.vs"),
              readFile(prefix + "/share/terrain-viewer/Resources/Shaders/Basic.vs"));
    EXPECT_EQ(snapshot(mapFolder), mapsBefore);
    EXPECT_EQ(snapshot(dataFolder()), installedBefore);

    // The same file from another folder, by absolute path: no new import. (A name counts: an
    // SRTM tile's name says where it lies.) Its use is the only change to the cache.
    const auto cachedBefore = snapshot(entries[0]);
    const std::string copy = work.path + "/valley one.r16";
    fs::copy_file(mapFolder + "/valley one.r16", copy);
    arguments[0] = copy;
    const auto [secondLines, secondStatus] = flyOnce(launcher(), prefix, arguments);
    EXPECT_EQ(secondStatus, 0);
    expectSceneFound(secondLines);
    EXPECT_EQ(snapshot(entries[0]), cachedBefore);
    EXPECT_EQ(cacheEntries(cacheHome), entries);

    // Other options make another scene; without a display the viewer's own failure status
    // (freeglut's 1) comes through.
    EXPECT_EQ(runShellCommand(launch(shellQuoted(copy) + " --raw-size 64x64 --seed 3")).status, 1);
    EXPECT_EQ(cacheEntries(cacheHome).size(), 2u);
}

// Two SRTM tiles side by side and a square of ground around a point of their seam: one map
// across both, imported once and flown.
TEST_F(InstallTreeTest, TwoTilesAroundTheirSeamAreImportedAndFlownAsOneMap) {
    const std::string tiles = work.path + "/tiles";
    // Elevations vary between 500 and 1300 m, since the product of sine and cosine stays within -1
    // and 1.
    const auto hills = [](double longitude, double latitude) {
        return 900.0 + 400.0 * std::sin(longitude * 40.0) * std::cos(latitude * 30.0);
    };
    makeDirectories(tiles);
    for (const int longitude : {7, 8}) {
        writeRaster(tiles + "/" + srtmTileName(46, longitude), "SRTMHGT",
                    degreeGrid(longitude, 47.0, 1.0, 1200, hills));
    }
    // 46.5,8.0 lies on the boundary between the two tiles, so the requested square takes ground
    // from both.
    const auto [lines, status] = flyOnce(
        launcher(), tiles, {"N46E007.hgt", "N46E008.hgt", "--around", "46.5,8.0", "--size", "30"});
    EXPECT_EQ(status, 0);
    expectSceneFound(lines);
    const auto entries = cacheEntries(cacheHome);
    ASSERT_EQ(entries.size(), 1u);
    // The seam runs down the square's middle; with one tile missing, half would be plinth.
    const Box box = mapBox(readImportedScene(entries[0] + "/Resources/Textures"));
    EXPECT_LE(box.left, 3);
    EXPECT_GE(box.right, heightmapSize - 4);
    EXPECT_NEAR(double(box.width()) / box.height(), 1.0, 0.03);
}

} // namespace
