// --list-inputs: every file an import reads, which a cache's key must cover, and never a file
// that would block, a device, or anything off the machine.
#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "elevation_raster.h"
#include "generator_run.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace {

Raster tile() {
    return projected(makeRaster(40, 40, [](int c, int r) { return 100.0 + c * 3 + r; }), 30.0);
}

void buildVrt(const std::string &path, const std::string &source) {
    const char *names[] = {source.c_str()};
    GDALClose(GDALBuildVRT(path.c_str(), 1, nullptr, names, nullptr, nullptr));
}

std::string readText(const std::string &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A VRT over the tile whose source's name is then replaced by `source`.
void vrtOver(const std::string &path, const std::string &source) {
    writeRaster("tile.tif", "GTiff", tile());
    buildVrt(path, "tile.tif");
    std::string text = readText(path);
    const std::string from = "relativeToVRT=\"1\">tile.tif<";
    text.replace(text.find(from), from.size(), "relativeToVRT=\"0\">" + source + "<");
    std::ofstream(path) << text;
}

// The base names printed, in order; the names are ended by NUL bytes.
std::vector<std::string> listedNames(const std::string &output) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\0', start)) != std::string::npos; start = end + 1) {
        const std::string path = output.substr(start, end - start);
        EXPECT_EQ(path.front(), '/') << path;
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    EXPECT_EQ(start, output.size()) << "after the last name: " << output.substr(start);
    return names;
}

class InputFilesTest : public testing::Test {
protected:
    void SetUp() override { GDALAllRegister(); }
    TempDirectory folder;
};

TEST_F(InputFilesTest, ListsSidecarsAndSourcesOfSources) {
    struct Case {
        const char *name;
        std::function<void()> write;
        std::string arguments;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"VRT over a VRT over a .bil",
         [] {
             writeRaster("tile.bil", "EHdr", tile());
             buildVrt("inner.vrt", "tile.bil");
             buildVrt("model.vrt", "inner.vrt");
         },
         "--import model.vrt",
         {"model.vrt", "inner.vrt", "tile.bil", "tile.hdr", "tile.prj"}},
        {"world file",
         [] {
             Raster image = tile();
             image.georeferenced = false;
             image.epsg = 0;
             writeRaster("image.tif", "GTiff", image);
             std::ofstream("image.tfw") << "2\n0\n0\n-1\n0\n0\n";
         },
         "--import image.tif",
         {"image.tif", "image.tfw"}},
        {"raw samples",
         [] { writeFile("heights.r16", std::string(64 * 64 * 2, '\1')); },
         "--import heights.r16 --raw-size 64x64",
         {"heights.r16"}},
        // A tile added to the folder changes the map, so the folder's every raster is listed.
        {"tiles: a folder and a file",
         [] {
             makeDirectories("tiles");
             writeRaster("tiles/west.bil", "EHdr", tile());
             writeRaster("tiles/east.tif", "GTiff", tile());
             writeFile("tiles/notes.txt", std::string("surveyed in 2024\n"));
             writeRaster("north.tif", "GTiff", tile());
         },
         "--import tiles --import north.tif",
         {"east.tif", "west.bil", "west.hdr", "west.prj", "north.tif"}},
        // Files opened through the table or by hand, not as models, are listed too.
        {"drape image and colour table",
         [] {
             writeRaster("hills.tif", "GTiff", tile());
             Raster photo = tile();
             photo.georeferenced = false;
             photo.epsg = 0;
             writeRaster("photo.tif", "GTiff", photo);
             std::ofstream("photo.tfw") << "30\n0\n0\n-30\n0\n0\n";
             std::ofstream("colours.txt") << "0 0 0 255\n100 255 255 255\n";
         },
         "--import hills.tif --drape photo.tif --colours colours.txt",
         {"hills.tif", "photo.tif", "photo.tfw", "colours.txt"}},
        {"generated landscape", [] {}, "--seed 3", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        const CommandResult run = runGenerator("--list-inputs " + c.arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(listedNames(run.output), c.expected) << run.output;
    }
}

TEST_F(InputFilesTest, RefusesSourcesThatAreNoRegularLocalFile) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // A loopback server that counts the connections made to it.
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(listen(server, 8), 0);
    getsockname(server, reinterpret_cast<sockaddr *>(&address), &length);
    const std::string url =
        "/vsicurl/http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tile.tif";
    struct Case {
        const char *name;
        std::string source;
    };
    const Case cases[] = {
        {"FIFO", folder.path + "/pipe"},
        {"device", "/dev/urandom"},
        {"kernel's file", "/proc/self/environ"},
        {"network", url},
        {"folder", folder.path},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vrtOver("model.vrt", c.source);
        const CommandResult run =
            runShellCommand("timeout 20 " GENERATOR_EXECUTABLE " --list-inputs --import model.vrt");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 124) << "still waiting after 20 s";
        EXPECT_EQ(lineCount(run.output), 1) << run.output;
        EXPECT_NE(run.output.find(c.source), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\0'), std::string::npos) << "a file listed: " << run.output;
    }
    EXPECT_EQ(accept(server, nullptr, nullptr), -1) << "a connection was made";
    close(server);
}

// The drape image is opened by GDAL as a model is, and the table read by hand: neither may
// block on a FIFO, whether listed for the cache or imported.
TEST_F(InputFilesTest, RefusesDrapeAndTableThatWouldBlock) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const std::string pipe = folder.path + "/pipe";
    vrtOver("drape.vrt", pipe);
    writeRaster("model.tif", "GTiff", tile());
    struct Case {
        const char *name;
        std::string arguments;
    };
    const Case cases[] = {
        {"drape image that is a VRT over a FIFO", "--import model.tif --drape drape.vrt"},
        {"colour table that is a FIFO", "--import model.tif --colours " + pipe},
    };
    for (const Case &c : cases) {
        for (const char *mode : {"--list-inputs", "--output out"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            const CommandResult run = runShellCommand("timeout 20 " GENERATOR_EXECUTABLE " " +
                                                      std::string(mode) + " " + c.arguments);
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.status, 124) << "still waiting after 20 s";
            EXPECT_EQ(lineCount(run.output), 1) << run.output;
            EXPECT_NE(run.output.find(pipe), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("is not a regular file"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find('\0'), std::string::npos) << "a file listed: " << run.output;
            EXPECT_FALSE(std::filesystem::exists("out"));
        }
    }
}

} // namespace
