// terrain-view's cache of imported scenes, through the configured launcher in a prefix of its
// own: the build's importer behind a wrapper, and a stand-in viewer that only says where it
// started and which scene it found there. Every scene served is checked against a fresh import
// of the same files and options.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "elevation_raster.h"
#include "generator_run.h"
#include "shell_command.h"
#include "temp_directory.h"

namespace fs = std::filesystem;

namespace {

// What the stand-in viewer prints, and the fresh import is measured by: the heightmap and the
// terrain texture, the files the cache must get right.
constexpr const char *sceneHashCommand =
    "cat Resources/Textures/HeightMap.raw Resources/Textures/Terrain.png | b2sum";
constexpr const char *foreignUser = "65534"; // nobody

// Result of one run of the launcher, filled by launch(); status stays -1 only if it is never set
// from a command result.
struct Launch {
    int status = -1;
    std::string output;
    std::string viewerFolder; // empty: no viewer started
    std::string scene;
};

// Returns the rest of the line that begins with start, or an empty string when no line does; only
// a match right after a newline counts, so the text must start with a newline for its first line
// to be found, which is why launch() prepends one.
std::string lineAfter(const std::string &text, const std::string &start) {
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t begin = at + 1 + start.size();
    // When the line is the last one and has no newline, find returns npos and substr takes
    // everything to the end.
    return text.substr(begin, text.find('\n', begin) - begin);
}

// A smooth test surface whose heights stay between 100 and 300 (200 plus or minus 60 and 40); a
// different shift gives a different surface, which is how tests make two rasters that import to
// different scenes.
double hill(int column, int row, double shift) {
    return 200.0 + 60.0 * std::sin((column + shift) / 7.0) + 40.0 * std::cos(row / 5.0 + shift);
}

Raster hillRaster(double shift) {
    return projected(makeRaster(64, 64, [shift](int c, int r) { return hill(c, r, shift); }),
                     100.0);
}

void writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A VRT over `sources`, written by GDAL's own builder.
void buildVrt(const std::string &path, const std::vector<std::string> &sources) {
    // The pointers stay valid only while sources lives, which covers the whole GDALBuildVRT call.
    std::vector<const char *> names;
    for (const std::string &source : sources) {
        names.push_back(source.c_str());
    }
    GDALClose(
        GDALBuildVRT(path.c_str(), int(names.size()), nullptr, names.data(), nullptr, nullptr));
}

// The .hdr of an EHdr raster with its pixels twice as wide: another footprint on the ground.
void widenPixels(const std::string &header) {
    std::ifstream in(header);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 is a starts-with test: every XDIM line is replaced and every other
        // line is kept as it was.
        text += (line.rfind("XDIM", 0) == 0 ? "XDIM 200" : line) + "\n";
    }
    writeText(header, text);
}

class LauncherCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // The launcher and the scripts are started through a shell and inherit this environment,
        // so these settings reach every child run.
        unsetenv("LD_PRELOAD");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        GDALAllRegister();
        makeDirectories(prefix + "/bin");
        makeDirectories(prefix + "/share/terrain-viewer/Resources");
        fs::copy(sourceShaders, prefix + "/share/terrain-viewer/Resources/Shaders");
        fs::copy_file(CONFIGURED_LAUNCHER, launcher());
        // The importer, which changes a file once right before it imports, when asked to.
        writeText(prefix + "/bin/" IMPORTER_NAME,
                  "#!/bin/sh\n"
                  "case \" $* \" in *' --list-inputs '*) ;; *)\n"
                  "  [ -n \"${CHANGE_FROM:-}\" ] && [ -e \"$CHANGE_FROM\" ] && "
                  "mv \"$CHANGE_FROM\" \"$CHANGE_TO\" ;;\n"
                  "esac\n"
                  "exec " GENERATOR_EXECUTABLE " \"$@\"\n");
        writeText(prefix + "/bin/" VIEWER_NAME, std::string("#!/bin/sh\n"
                                                            "echo \"viewer in: $(pwd -P)\"\n"
                                                            "echo \"scene: $(") +
                                                    sceneHashCommand + ")\"\n");
        // 0755 on all three programs, so another user (the runs under setpriv) can still execute
        // them.
        for (const char *program : {"terrain-view", IMPORTER_NAME, VIEWER_NAME}) {
            fs::permissions(prefix + "/bin/" + program,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
        }
    }

    std::string launcher() const { return prefix + "/bin/terrain-view"; }
    std::string cacheRoot() const { return cacheHome + "/terrain-viewer"; }

    // The launcher from the test's folder; `environment` is put before it.
    Launch launch(const std::string &arguments, const std::string &environment = "") const {
        Launch run;
        const CommandResult result = runShellCommand(
            "cd " + shellQuoted(work.path) + " && env XDG_CACHE_HOME=" + shellQuoted(cacheHome) +
            " " + environment + " timeout 60 " + shellQuoted(launcher()) + " " + arguments);
        run.status = result.status;
        // The leading newline lets lineAfter() find the viewer's lines even when one of them is
        // the first line of the output.
        run.output = "\n" + result.output;
        run.viewerFolder = lineAfter(run.output, "viewer in: ");
        run.scene = lineAfter(run.output, "scene: ");
        return run;
    }

    // The scene the importer makes of these arguments in a folder of its own.
    std::string freshScene(const std::string &importerArguments) {
        const std::string folder = work.path + "/fresh";
        fs::remove_all(folder);
        const CommandResult import =
            runGenerator("--output " + folder + "/Resources/Textures " + importerArguments);
        EXPECT_EQ(import.status, 0) << import.output;
        // b2sum prints 128 hex digits, two spaces and "-" for standard input, which is 131
        // characters; the cut drops the trailing newline so the result equals a scene line of the
        // viewer's output.
        return runShellCommand("cd " + folder + " && " + sceneHashCommand).output.substr(0, 131);
    }

    // The names of all cache entries; an empty list when the cache root does not exist yet.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (fs::exists(cacheRoot())) {
            for (const auto &entry : fs::directory_iterator(cacheRoot())) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // The launcher's first import of these arguments, served as a fresh import would be.
    std::string importOnce(const std::string &arguments, const std::string &importerArguments) {
        const Launch first = launch(arguments);
        EXPECT_EQ(first.status, 0) << first.output;
        EXPECT_EQ(first.scene, freshScene(importerArguments)) << first.output;
        // rfind at position 0 tests that the folder begins with the cache root and a slash.
        EXPECT_EQ(first.viewerFolder.rfind(cacheRoot() + "/", 0), 0u) << first.output;
        return first.viewerFolder;
    }

    // work must stay declared before the strings below, because members are initialized in
    // declaration order and each of them reads work.path.
    TempDirectory work;
    const std::string prefix = work.path + "/prefix";
    const std::string cacheHome = work.path + "/cache";
    const std::string sourceShaders = std::string(VIEWER_SOURCE_DIR) + "/Resources/Shaders";
};

// Each case imports, changes something the scene depends on (a file the import reads but was
// not named, or an option whose value names a file), and runs again.
struct ChangeCase {
    // Given to SCOPED_TRACE so a failure names the case.
    const char *name;
    // Writes the input files into the test's folder before the first run.
    std::function<void(const std::string &folder)> write;
    // arguments go to the launcher; importerArguments are what a fresh import of the same input
    // gets.
    std::string arguments;
    std::string importerArguments;
    // Alters the input after the first run; the changed arguments are used for the second launch
    // and the second fresh import.
    std::function<void(const std::string &folder)> change;
    std::string changedArguments;
    std::string changedImporterArguments;
};

TEST_F(LauncherCacheTest, ServesWhatAFreshImportWouldAfterAnyChange) {
    // Used by the case whose change is only in its arguments.
    const auto nothing = [](const std::string &) {};
    const ChangeCase cases[] = {
        {"source of a VRT's source",
         [](const std::string &folder) {
             writeRaster(folder + "/tile.tif", "GTiff", hillRaster(0.0));
             buildVrt(folder + "/inner.vrt", {folder + "/tile.tif"});
             buildVrt(folder + "/model.vrt", {folder + "/inner.vrt"});
         },
         "model.vrt", "--import model.vrt",
         [](const std::string &folder) {
             writeRaster(folder + "/tile.tif", "GTiff", hillRaster(9.0));
         },
         "model.vrt", "--import model.vrt"},
        {".hdr of a .bil",
         [](const std::string &folder) {
             writeRaster(folder + "/model.bil", "EHdr", hillRaster(0.0));
         },
         "model.bil", "--import model.bil",
         [](const std::string &folder) { widenPixels(folder + "/model.hdr"); }, "model.bil",
         "--import model.bil"},
        {"world file added",
         [](const std::string &folder) {
             Raster image = hillRaster(0.0);
             image.georeferenced = false;
             image.epsg = 0;
             writeRaster(folder + "/model.tif", "GTiff", image);
         },
         "model.tif", "--import model.tif",
         [](const std::string &folder) { writeText(folder + "/model.tfw", "2\n0\n0\n-1\n0\n0\n"); },
         "model.tif", "--import model.tif"},
        {"option value that names a file",
         [](const std::string &folder) {
             writeRaster(folder + "/model.tif", "GTiff", hillRaster(0.0));
             // The two files named by the option values have the same content, so only the option
             // value itself tells the two runs apart.
             writeText(folder + "/0.3", "same\n");
             writeText(folder + "/0.6", "same\n");
         },
         "model.tif --vertical-exaggeration 0.3", "--import model.tif --vertical-exaggeration 0.3",
         nothing, "model.tif --vertical-exaggeration 0.6",
         "--import model.tif --vertical-exaggeration 0.6"},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty cache so the count of two entries below covers only this
        // case's runs.
        fs::remove_all(cacheHome);
        c.write(work.path);
        // Taken before the launcher runs, so the comparison below is against the scene as it was
        // before the change.
        const std::string firstScene = freshScene(c.importerArguments);
        importOnce(c.arguments, c.importerArguments);
        c.change(work.path);
        const std::string changedScene = freshScene(c.changedImporterArguments);
        // Without a real difference in the fresh scenes, serving the old entry would pass
        // unnoticed.
        ASSERT_NE(changedScene, firstScene) << "the change does not change the scene";
        const Launch changed = launch(c.changedArguments);
        EXPECT_EQ(changed.status, 0) << changed.output;
        EXPECT_EQ(changed.scene, changedScene) << changed.output;
        // Two entries: the first run's is kept and the changed input gets a new one instead of the
        // old being reused.
        EXPECT_EQ(entries().size(), 2u);
    }
}

TEST_F(LauncherCacheTest, SameFilesAndOptionsStartFromTheCacheFromAnyFolder) {
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    const std::string folder = importOnce("model.tif", "--import model.tif");
    makeDirectories(work.path + "/elsewhere");
    // Same content under another path, run from the same folder.
    fs::copy_file(work.path + "/model.tif", work.path + "/elsewhere/model.tif");
    const Launch again = launch("elsewhere/model.tif");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.viewerFolder, folder) << again.output;
    // The message is taken as the sign of a new import, so its absence with the same viewer folder
    // shows that the entry was reused.
    EXPECT_EQ(again.output.find("scene kept in"), std::string::npos) << "imported again";
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(LauncherCacheTest, FileChangedDuringTheImportLeavesNoEntry) {
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    // other.tif and pending.tif share a surface that differs from model.tif.
    writeRaster(work.path + "/other.tif", "GTiff", hillRaster(9.0));
    const std::string original = freshScene("--import model.tif");
    writeRaster(work.path + "/pending.tif", "GTiff", hillRaster(9.0));

    // Hashed as the original, imported as the other.
    const Launch during =
        launch("model.tif",
               "CHANGE_FROM=" + work.path + "/pending.tif CHANGE_TO=" + work.path + "/model.tif");
    // The wrapper skips --list-inputs runs and moves pending.tif over model.tif once, just before
    // the real import; after that the source is gone, so later runs in this test are not changed.
    EXPECT_EQ(during.status, 0) << during.output;
    EXPECT_EQ(during.scene, freshScene("--import other.tif")) << during.output;
    EXPECT_NE(during.output.find("changed during the import"), std::string::npos) << during.output;
    // A scene whose input changed between hashing and import must not be stored under the hash of
    // the original.
    EXPECT_TRUE(entries().empty()) << during.output;

    // The original again is imported again, not served the other's scene.
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    // No CHANGE_FROM here, so this run imports model.tif as it is now, and the test passes only if
    // the launcher imports it again rather than serving the other's scene.
    const Launch back = launch("model.tif");
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(back.scene, original) << back.output;
}

TEST_F(LauncherCacheTest, DamagedEntryIsImportedAgain) {
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    const std::string scene = freshScene("--import model.tif");
    struct Damage {
        const char *name;
        std::function<void(const std::string &entry)> apply;
    };
    const Damage damages[] = {
        {"empty shader",
         [](const std::string &entry) { writeText(entry + "/Resources/Shaders/Basic.fs", ""); }},
        {"missing texture",
         [](const std::string &entry) { fs::remove(entry + "/Resources/Textures/Terrain.png"); }},
        {"changed heightmap",
         [](const std::string &entry) {
             std::fstream file(entry + "/Resources/Textures/HeightMap.raw",
                               std::ios::in | std::ios::out | std::ios::binary);
             // Overwrites one byte inside the stored heightmap without changing the file's size.
             file.seekp(128 * 256 + 128);
             file.put('\xff');
         }},
        {"extra shader",
         [](const std::string &entry) { writeText(entry + "/Resources/Shaders/Extra.fs", "x"); }},
        {"incomplete", [](const std::string &entry) { fs::remove(entry + "/complete"); }},
        {"plain file in its place",
         [](const std::string &entry) {
             fs::remove_all(entry);
             writeText(entry, "not a scene\n");
         }},
        {"foreign owner",
         [](const std::string &entry) {
             // The ASSERT leaves only this lambda on failure; the loop below goes on to check the
             // run.
             ASSERT_EQ(chown(entry.c_str(), 65534, 65534), 0) << "needs root";
         }},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        // Only this damage is skipped without root; all the others run for every user.
        if (std::string(damage.name) == "foreign owner" && geteuid() != 0) {
            continue; // only root can give a folder away
        }
        // Each damage starts from an empty cache and a new first import, so the damages never add
        // up.
        fs::remove_all(cacheHome);
        const std::string entry = importOnce("model.tif", "--import model.tif");
        damage.apply(entry);
        const Launch again = launch("model.tif");
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(again.scene, scene) << again.output;
        // The damaged entry is rebuilt in place: the same folder, the source's shader and no extra
        // files.
        EXPECT_EQ(again.viewerFolder, entry) << again.output;
        EXPECT_NE(again.output.find("importing again"), std::string::npos) << again.output;
        EXPECT_EQ(readFile(entry + "/Resources/Shaders/Basic.fs"),
                  readFile(sourceShaders + "/Basic.fs"));
        EXPECT_FALSE(fs::exists(entry + "/Resources/Shaders/Extra.fs"));
    }
}

TEST_F(LauncherCacheTest, PlantedLinkIsNeverFollowed) {
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    const std::string entry = importOnce("model.tif", "--import model.tif");
    // Someone else's folder: a complete scene, down to its mark, but not the cache's.
    const std::string planted = work.path + "/planted";
    // The real entry is moved away and a directory symlink to it takes its path, so the planted
    // folder holds a complete scene with its mark.
    fs::rename(entry, planted);
    fs::create_directory_symlink(planted, entry);

    const Launch again = launch("model.tif");
    EXPECT_EQ(again.status, 0) << again.output;
    // Since the viewer prints pwd -P, a folder equal to the entry's path means it ran in a real
    // directory there, not through the link.
    EXPECT_EQ(again.viewerFolder, entry) << again.output;
    EXPECT_FALSE(fs::is_symlink(entry));
    // The planted folder is left as it was: the launcher replaced the link instead of writing
    // through it.
    EXPECT_TRUE(fs::exists(planted + "/complete"));
}

TEST_F(LauncherCacheTest, ForeignCacheRootIsNotUsed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "runs the launcher as another user, which only root can";
    }
    // The victim must reach the launcher, the importer and the model.
    fs::permissions(work.path, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    // The owner of a shared cache plants the scene of other options under the key of these.
    const std::string asked = "model.tif --vertical-exaggeration 0.3";
    // Two entries, one for each exaggeration value; the first one's content is then swapped for
    // the second's.
    const std::string entry = importOnce(asked, "--import " + asked);
    const std::string other = importOnce("model.tif --vertical-exaggeration 0.6",
                                         "--import model.tif --vertical-exaggeration 0.6");
    // Replaces the 0.3 entry's resources with the 0.6 ones and writes a new mark: its old first
    // line kept, then the hashes of the new files in sorted order, so the mark fits the swapped
    // content.
    const CommandResult plant = runShellCommand(
        "cd " + shellQuoted(entry) + " && rm -r Resources && cp -R " + shellQuoted(other) +
        "/Resources . && { head -n 1 complete && find Resources -type f | sort | xargs b2sum; } " +
        "> mark && mv mark complete");
    ASSERT_EQ(plant.status, 0) << plant.output;
    const std::string planted = launch(asked).scene;
    // Confirms that the launcher accepts the planted entry for the cache's owner, so the check
    // below tests ownership and not the mark.
    ASSERT_EQ(planted, launch("model.tif --vertical-exaggeration 0.6").scene)
        << "the owner of the cache is served the planted scene";

    // The same cache home, run as the nobody user with no supplementary groups; setpriv wraps
    // timeout and the launcher.
    const Launch victim = launch(asked, std::string("setpriv --reuid=") + foreignUser +
                                            " --regid=" + foreignUser + " --clear-groups");
    EXPECT_EQ(victim.status, 0) << victim.output;
    EXPECT_EQ(victim.scene, freshScene("--import " + asked)) << victim.output;
    // npos here means the folder does not start with the cache home, so the victim's scene lives
    // outside the shared cache.
    EXPECT_EQ(victim.viewerFolder.rfind(cacheHome, 0), std::string::npos) << victim.output;
    EXPECT_NE(victim.output.find("belongs to another user"), std::string::npos) << victim.output;
    EXPECT_FALSE(fs::exists(victim.viewerFolder)) << "the one-run scene is left behind";
}

TEST_F(LauncherCacheTest, OnlyTheMostRecentlyUsedEntriesAreKept) {
    constexpr int kept = 20;
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    const std::string used = importOnce("model.tif", "--import model.tif");
    // Older entries, the oldest first; the real one is used again after being made the oldest.
    std::vector<std::string> old;
    // Twenty fake entries named by the age as 32 hex digits (age 20 gives 0x14, zero-padded),
    // touched 20 down to 1 days ago, so old[0] is the oldest.
    for (int age = kept; age >= 1; --age) {
        char name[33];
        std::snprintf(name, sizeof name, "%032x", age);
        old.push_back(cacheRoot() + "/" + name);
        makeDirectories(old.back());
        runShellCommand("touch -d '" + std::to_string(age) + " days ago' " + old.back());
    }
    // The real entry is made older than every fake one, so the launch below must refresh its time
    // of use or it would be the first to go.
    runShellCommand("touch -d '30 days ago' " + used);
    EXPECT_EQ(launch("model.tif").viewerFolder, used);

    writeRaster(work.path + "/other.tif", "GTiff", hillRaster(9.0));
    // One more entry makes 22 (the real one, 20 fake ones and this one); keeping 20 removes the
    // two least recently used, old[0] at 20 days and old[1] at 19 days.
    importOnce("other.tif", "--import other.tif");
    EXPECT_EQ(entries().size(), std::size_t(kept));
    EXPECT_TRUE(fs::exists(used));
    EXPECT_FALSE(fs::exists(old[0])) << "the least recently used";
    EXPECT_FALSE(fs::exists(old[1]));
    EXPECT_TRUE(fs::exists(old[2]));
}

TEST_F(LauncherCacheTest, RefusalsAreOneLineInTheLaunchersWords) {
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    writeRaster(work.path + "/-leading.tif", "GTiff", hillRaster(9.0));
    writeRaster(work.path + "/secret.tif", "GTiff", hillRaster(9.0));
    // Mode 0600 keeps secret.tif from others; the work folder's 0705 lets others reach the files.
    chmod((work.path + "/secret.tif").c_str(), 0600);
    fs::permissions(work.path,
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Root reads every file: the unreadable one is tried as another user.
    const std::string asOther = geteuid() == 0 ? std::string("setpriv --reuid=") + foreignUser +
                                                     " --regid=" + foreignUser + " --clear-groups "
                                               : "";
    // Without root the file is made unreadable for its owner as well, so the launcher run by this
    // user meets the same refusal.
    if (geteuid() != 0) {
        chmod((work.path + "/secret.tif").c_str(), 0);
    }
    struct Case {
        const char *name;
        // Each command runs after cd into the test's folder and under timeout 60, with status and
        // output checked the same way.
        std::string command; // after `cd` into the test's folder
        // expected must appear in the output and unexpected must not.
        const char *expected;
        const char *unexpected;
    };
    const std::string view = " " + shellQuoted(launcher()) + " ";
    const std::string cache = "XDG_CACHE_HOME=" + shellQuoted(cacheHome);
    const Case cases[] = {
        {"file named like an option", "env " + cache + view + "-leading.tif",
         "terrain-view -- -leading.tif", "unknown option"},
        {"unknown short option", "env " + cache + view + "-x.tif", "goes after --", "see --help"},
        {"option without its value at the end", "env " + cache + view + "model.tif --seed",
         "--seed needs a value", "--output"},
        {"no HOME", "env -u HOME -u XDG_CACHE_HOME" + view + "model.tif",
         "terrain-view: ", "HOME is not set"},
        {"unreadable file", "env " + cache + " " + asOther + view + "secret.tif", "secret.tif",
         "line "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result =
            runShellCommand("cd " + shellQuoted(work.path) + " && timeout 60 " + c.command);
        EXPECT_NE(result.status, 0);
        // Exactly one newline: the refusal is a single line, with nothing from the importer or the
        // viewer around it.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find(c.unexpected), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("viewer in"), std::string::npos) << result.output;
    }
    // No refused run may leave anything in the cache.
    EXPECT_TRUE(entries().empty());
}

TEST_F(LauncherCacheTest, NameStartingWithADashIsAFileAfterTheDoubleDash) {
    writeRaster(work.path + "/-leading.tif", "GTiff", hillRaster(0.0));
    // Everything after -- is a file name, even when it begins with a dash.
    const Launch run = launch("-- -leading.tif");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.scene, freshScene("--import -leading.tif")) << run.output;
}

TEST_F(LauncherCacheTest, PlainFileAsTheCacheRootShowsTheSceneOnce) {
    writeRaster(work.path + "/model.tif", "GTiff", hillRaster(0.0));
    makeDirectories(cacheHome);
    // The cache root's path is taken by a plain file.
    writeText(cacheRoot(), "not a folder\n");
    const Launch run = launch("model.tif");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.scene, freshScene("--import model.tif")) << run.output;
    EXPECT_NE(run.output.find("for this run only"), std::string::npos) << run.output;
    EXPECT_FALSE(run.viewerFolder.empty());
    // The run-only folder is removed after the viewer ends, and the plain file is left as it was.
    EXPECT_FALSE(fs::exists(run.viewerFolder)) << "the one-run scene is left behind";
    EXPECT_EQ(readFile(cacheRoot()), "not a folder\n");
}

} // namespace
