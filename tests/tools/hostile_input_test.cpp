// Inputs made to do harm or to lie: files that name the network, FIFOs, devices or /proc through
// a VRT or a sidecar, signed bytes that GDAL reads as unsigned, files cut while they are read, a
// layout that cannot be read in bounded memory, and a file of several rasters. Each is refused in
// one line, without waiting and without a connection, or read as what it holds.
#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <cpl_http.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ogr_spatialref.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "elevation_raster.h"
#include "generator_run.h"
#include "heightmap_import.h"
#include "input_checks.h"
#include "map_grid.h"
#include "raster_source.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

// Passed to coreutils timeout; when the limit passes, timeout exits with 124, which expectRefusal
// treats as a hang rather than a refusal.
constexpr int runLimitSeconds = 30; // far beyond the import of any of these small files

// Counts the connections made to a port of 127.0.0.1 that the system chooses, closing each.
class LoopbackServer {
public:
    LoopbackServer() {
        // The address is zeroed, so sin_port is 0 and bind lets the system choose a free port,
        // which getsockname reads back.
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const auto *generic = reinterpret_cast<sockaddr *>(&address);
        EXPECT_EQ(bind(listener, generic, length), 0);
        // Up to 16 connections can wait in the backlog before serve accepts them.
        EXPECT_EQ(listen(listener, 16), 0);
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        // Started last, once listener and port are set; the thread holds this, so the server can
        // be neither copied nor assigned.
        server = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // Stops and joins the thread before closing the socket it polls.
        connectionsMade();
        close(listener);
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    std::string url(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    }

    // Every connection made so far, those still waiting to be taken included; the server stops.
    int connectionsMade() {
        // serve sees this only after a poll finds nothing pending, so connections already queued
        // are accepted and counted before join returns.
        stopping = true;
        if (server.joinable()) {
            server.join();
        }
        // Atomic, as the serving thread increments it.
        return connections;
    }

    int port = 0;

private:
    // Stops only once a wait finds no connection pending after it was asked to.
    void serve() {
        for (;;) {
            pollfd waiting{listener, POLLIN, 0};
            // Waits 50 ms at a time; a poll error is handled like a wait that found nothing.
            if (poll(&waiting, 1, 50) <= 0) {
                if (stopping) {
                    return;
                }
            } else if (const int client = accept(listener, nullptr, nullptr); client >= 0) {
                // The client gets no reply: its connection is counted and closed at once.
                ++connections;
                close(client);
            }
        }
    }

    int listener = -1;
    std::atomic<int> connections{0};
    std::atomic<bool> stopping{false};
    std::thread server;
};

// A 64x64 VRT whose one band is read from `source`.
std::string vrtOver(const std::string &source, bool relative = false) {
    // relativeToVRT set to 1 makes GDAL resolve the source against the VRT's folder, so
    // sub/relative.vrt naming pipe means sub/pipe.
    return "<VRTDataset rasterXSize=\"64\" rasterYSize=\"64\"><VRTRasterBand dataType=\"Float32\" "
           "band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"" +
           std::string(relative ? "1" : "0") + "\">" + source +
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>"
           "</VRTDataset>";
}

std::string wmsOf(const std::string &serverUrl) {
    // A GDAL_WMS description covering the whole world in 1024 x 512 pixels; opening it would fetch
    // tiles from ServerUrl.
    return "<GDAL_WMS><Service name=\"WMS\"><ServerUrl>" + serverUrl +
           "</ServerUrl><Layers>dem</Layers></Service><DataWindow><UpperLeftX>-180</UpperLeftX>"
           "<UpperLeftY>90</UpperLeftY><LowerRightX>180</LowerRightX><LowerRightY>-90"
           "</LowerRightY><SizeX>1024</SizeX><SizeY>512</SizeY></DataWindow></GDAL_WMS>";
}

std::string xmlEscaped(std::string text) {
    // Escapes only < and >, enough to place a whole WMS description inside SourceFilename as text,
    // which the wmsWrittenInPlace case relies on.
    for (std::size_t at = 0; (at = text.find_first_of("<>", at)) != std::string::npos;) {
        text.replace(at, 1, text[at] == '<' ? "&lt;" : "&gt;");
    }
    return text;
}

void writeHill(const std::string &path) {
    writeRaster(path, "GTiff",
                projected(makeRaster(64, 64,
                                     [](int column, int row) {
                                         // A hill peaking at 100 at (32, 32); ten samples away
                                         // from its centre the height is 100 × exp(-0.5) ≈ 60.7.
                                         return 100.0 * std::exp(-(std::pow(column - 32, 2) +
                                                                   std::pow(row - 32, 2)) /
                                                                 200.0);
                                     }),
                          30.0));
}

// A refusal: one line naming the input and its fault, a failing status that is not the time
// limit's, and no output folder.
void expectRefusal(const CommandResult &run, const std::string &input, const std::string &reason) {
    EXPECT_NE(run.status, 0) << run.output;
    // 124 is timeout's status when the limit ran out.
    EXPECT_NE(run.status, 124) << "still running after " << runLimitSeconds << " s";
    EXPECT_EQ(lineCount(run.output), 1) << run.output;
    // The reason follows the quoted input name and one space.
    EXPECT_NE(run.output.find("'" + input + "' " + reason), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists("out"));
}

struct NetworkInput {
    const char *name;
    // Writes the files for a server at that address and gives the name to import.
    std::function<std::string(const LoopbackServer &)> write;
};

void PrintTo(const NetworkInput &input, std::ostream *out) {
    *out << input.name;
}

class NetworkInputTest : public ::testing::TestWithParam<NetworkInput> {};

TEST_P(NetworkInputTest, OpensNoConnectionAndSaysTheFileRefersToTheNetwork) {
    TempDirectory folder;
    LoopbackServer server;
    const std::string input = GetParam().write(server);
    const CommandResult run =
        runGeneratorWithin(runLimitSeconds, "--import " + shellQuoted(input) + " --output out");
    expectRefusal(run, input, "refers to the network");
    // Counted after the run ends, so any connection the import made is included.
    EXPECT_EQ(server.connectionsMade(), 0);
}

// Behind the checks of names, GDAL itself reaches no server, and tells what it was asked for.
TEST(NetworkBackstopTest, GdalConnectsNowhereWhateverItIsAsked) {
    GDALAllRegister();
    // After keepGdalLocal, each takeNetworkAttempt below is expected to give the address GDAL was
    // just asked for; the first call's result is discarded, so only requests made here are
    // compared.
    keepGdalLocal();
    LoopbackServer server;
    takeNetworkAttempt();
    for (const char *fileSystem : {"/vsicurl/", "/vsicurl_streaming/"}) {
        const std::string address = server.url(std::string(fileSystem + 4) + "x.tif");
        VSIStatBufL status;
        // A nonzero result means the stat failed.
        EXPECT_NE(VSIStatL((fileSystem + address).c_str(), &status), 0) << fileSystem;
        EXPECT_EQ(takeNetworkAttempt(), address);
    }
    CPLHTTPResult *fetched = CPLHTTPFetch(server.url("c").c_str(), nullptr);
    // CPLHTTPFetch still returns a result to destroy; its nonzero nStatus marks the failure.
    EXPECT_NE(fetched->nStatus, 0);
    CPLHTTPDestroyResult(fetched);
    EXPECT_EQ(takeNetworkAttempt(), server.url("c"));
    const std::string wms = wmsOf(server.url("wms?"));
    EXPECT_EQ(GDALDataset::Open(wms.c_str(), GDAL_OF_RASTER), nullptr);
    // No connection reached the server despite every request above.
    EXPECT_EQ(server.connectionsMade(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NetworkInputTest,
    ::testing::Values(
        NetworkInput{"vrtOverCurl",
                     [](const LoopbackServer &server) {
                         // Named like an SRTM tile and ending in .tif, but holding a VRT: the
                         // refusal must follow the content, not the name.
                         writeFile("N46E007.tif", vrtOver("/vsicurl/" + server.url("x.tif")));
                         return std::string("N46E007.tif");
                     }},
        NetworkInput{"gdalWmsNamedTif",
                     [](const LoopbackServer &server) {
                         // A WMS description saved under a .tif name.
                         writeFile("wms.tif", wmsOf(server.url("wms?")));
                         return std::string("wms.tif");
                     }},
        NetworkInput{"wmtsNamedTif",
                     [](const LoopbackServer &server) {
                         writeFile("wmts.tif",
                                   "<GDAL_WMTS><GetCapabilitiesUrl>" + server.url("wmts?") +
                                       "</GetCapabilitiesUrl><Layer>dem</Layer></GDAL_WMTS>");
                         return std::string("wmts.tif");
                     }},
        // A WMS description two VRTs away, as a file and written in place.
        NetworkInput{"nestedVrtOverWmsFile",
                     [](const LoopbackServer &server) {
                         // The network is reached only through service.xml, two VRTs down.
                         writeFile("service.xml", wmsOf(server.url("wms?")));
                         writeFile("inner.vrt", vrtOver("service.xml"));
                         writeFile("outer.vrt", vrtOver("inner.vrt"));
                         return std::string("outer.vrt");
                     }},
        NetworkInput{"wmsWrittenInPlace",
                     [](const LoopbackServer &server) {
                         // The WMS description is written escaped inside the VRT's SourceFilename,
                         // with no file of its own.
                         writeFile("inline.vrt", vrtOver(xmlEscaped(wmsOf(server.url("wms?")))));
                         return std::string("inline.vrt");
                     }},
        NetworkInput{"curlInsideZip",
                     [](const LoopbackServer &server) {
                         // A zip archive read over HTTP, nested inside /vsizip/.
                         writeFile("zip.vrt",
                                   vrtOver("/vsizip//vsicurl/" + server.url("a.zip") + "/x.tif"));
                         return std::string("zip.vrt");
                     }},
        NetworkInput{"addressOnTheCommandLine",
                     [](const LoopbackServer &server) { return server.url("x.tif"); }},
        NetworkInput{"netCdfOverHttp",
                     [](const LoopbackServer &server) {
                         // GDAL's subdataset syntax, NETCDF:"file":variable, with a URL as the
                         // file.
                         return "NETCDF:\"" + server.url("x.nc") + "\":z";
                     }}),
    [](const auto &info) { return std::string(info.param.name); });

struct IrregularInput {
    const char *name;
    std::function<void()> write; // makes the files
    std::string input;           // the name imported
    std::string reason;          // what the one line says after the input's name
    std::string arguments = "";  // more of them
};

void PrintTo(const IrregularInput &input, std::ostream *out) {
    *out << input.name;
}

class IrregularSourceTest : public ::testing::TestWithParam<IrregularInput> {};

TEST_P(IrregularSourceTest, IsRefusedBeforeAnythingBlocksOrIsRead) {
    TempDirectory folder;
    // Makes the files in the temporary folder before the run.
    GetParam().write();
    const CommandResult run =
        runGeneratorWithin(runLimitSeconds, "--import " + shellQuoted(GetParam().input) + " " +
                                                GetParam().arguments + " --output out");
    expectRefusal(run, GetParam().input, GetParam().reason);
}

void makeFifo(const std::string &path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

const char *const notRegular = "is not a regular file";

INSTANTIATE_TEST_SUITE_P(
    Sources, IrregularSourceTest,
    ::testing::Values(
        IrregularInput{"vrtOverFifo",
                       [] {
                           makeFifo("pipe");
                           // The VRT names the FIFO; opening it through GDAL would wait for a
                           // writer that never comes.
                           writeFile("pipe.vrt", vrtOver("pipe"));
                       },
                       "pipe.vrt", "names 'pipe', which " + std::string(notRegular)},
        IrregularInput{"vrtOverUrandom", [] { writeFile("random.vrt", vrtOver("/dev/urandom")); },
                       "random.vrt", "names '/dev/urandom', which " + std::string(notRegular)},
        IrregularInput{"vrtOverProcEnviron",
                       [] { writeFile("environ.vrt", vrtOver("/proc/self/environ")); },
                       "environ.vrt", "names '/proc/self/environ', which is a system file"},
        IrregularInput{"vrtOverLinkToProc",
                       [] {
                           // The link's own name gives no hint: the refusal names data.tif but
                           // judges it by what it points to.
                           fs::create_symlink("/proc/self/environ", "data.tif");
                           writeFile("link.vrt", vrtOver("data.tif"));
                       },
                       "link.vrt", "names 'data.tif', which is a system file"},
        IrregularInput{"vrtOverFolder",
                       [] {
                           makeDirectories("tiles");
                           writeFile("folder.vrt", vrtOver("tiles"));
                       },
                       "folder.vrt", "names 'tiles', which is a folder"},
        IrregularInput{"vrtOverRelativeFifo",
                       [] {
                           makeDirectories("sub");
                           makeFifo("sub/pipe");
                           // The refusal quotes pipe as the VRT names it, though the FIFO lies in
                           // sub.
                           writeFile("sub/relative.vrt", vrtOver("pipe", true));
                       },
                       "sub/relative.vrt", "names 'pipe', which " + std::string(notRegular)},
        IrregularInput{"vrtOverVrtOverFifo",
                       [] {
                           makeFifo("pipe");
                           writeFile("inner.vrt", vrtOver("pipe"));
                           // Each link of the chain is named in the line, the outer file first.
                           writeFile("outer.vrt", vrtOver("inner.vrt"));
                       },
                       "outer.vrt",
                       "names 'inner.vrt', which names 'pipe', which " + std::string(notRegular)},
        IrregularInput{"vrtOverStandardInput",
                       [] { writeFile("stdin.vrt", vrtOver("/vsistdin/")); }, "stdin.vrt",
                       "names '/vsistdin/', which is a GDAL virtual file"},
        IrregularInput{"overviewSidecarFifo",
                       [] {
                           writeHill("hill.tif");
                           // GDAL looks beside a GeoTIFF for an .ovr file of overviews; here that
                           // name is a FIFO.
                           makeFifo("hill.tif.ovr");
                       },
                       "hill.tif",
                       "has beside it 'hill.tif.ovr', which " + std::string(notRegular)},
        IrregularInput{"auxSidecarFolder",
                       [] {
                           writeHill("hill.tif");
                           // GDAL reads a .aux.xml file beside a dataset for extra metadata; here
                           // that name is a folder.
                           makeDirectories("hill.tif.aux.xml");
                       },
                       "hill.tif", "has beside it 'hill.tif.aux.xml', which is a folder"},
        IrregularInput{"worldFileLinkToProc",
                       [] {
                           writeHill("hill.tif");
                           // hill.tfw is the world-file name for hill.tif, here a link into /proc.
                           fs::create_symlink("/proc/self/environ", "hill.tfw");
                       },
                       "hill.tif", "has beside it 'hill.tfw', which is a system file"},
        IrregularInput{"rawProcFile", [] {}, "/proc/self/environ", "is a system file",
                       "--raw-size 64x64"},
        IrregularInput{"subdatasetOfFifo", [] { makeFifo("pipe.nc"); }, "NETCDF:\"pipe.nc\":z",
                       notRegular}),
    [](const auto &info) { return std::string(info.param.name); });

// The first summary line that starts with start, or an empty string when none does.
std::string summaryLine(const ImportedHeights &imported, const std::string &start) {
    for (const std::string &line : imported.summary) {
        if (line.rfind(start, 0) == 0) {
            return line;
        }
    }
    return "";
}

// GDAL 3.6 reports a band of signed bytes as Byte, with PIXELTYPE=SIGNEDBYTE beside it.
void writeSignedBytes(const std::string &path, Raster raster) {
    for (double &value : raster.values) {
        // Two's complement as an unsigned byte: -1 is stored as 255 and -100 as 156.
        value = value < 0.0 ? value + 256.0 : value; // the bytes as stored
    }
    raster.type = GDT_Byte;
    // The PIXELTYPE=SIGNEDBYTE creation option marks the band as signed, the way the comment above
    // says GDAL reports it.
    writeRaster(path, "GTiff", projected(raster, 30.0), {"PIXELTYPE=SIGNEDBYTE"});
}

TEST(SignedBytesTest, AHillFromMinusToPlusAHundredKeepsItsSign) {
    TempDirectory folder;
    writeSignedBytes("hill.tif", makeRaster(64, 64, [](int column, int row) {
                         // 100 at the centre, falling linearly to 0 at distance 16 and to -100
                         // from distance 32 outward, the corners included.
                         const double distance = std::hypot(column - 32, row - 32);
                         return std::round(100.0 - 200.0 * std::min(1.0, distance / 32.0));
                     }));
    std::ostringstream progress;
    const ImportedHeights imported = importHeightmap({"hill.tif"}, ImportSettings{}, progress);
    ASSERT_EQ(imported.error, "");
    // The summary must show the negative half; read as unsigned, -100 would come back as 156.
    EXPECT_EQ(summaryLine(imported, "Heights:"),
              "Heights: -100.0 to 100.0 m, coloured by elevation");
    EXPECT_EQ(summaryLine(imported, "Format:"), "Format: GeoTIFF");
}

// Read at a lower resolution, each sample is the mean of several: -1 and 0 side by side must
// not average to 127.
TEST(SignedBytesTest, ARampAcrossZeroReadDecimatedStaysARamp) {
    TempDirectory folder;
    const int width = 2048;
    writeSignedBytes("ramp.tif", makeRaster(width, 64, [&](int column, int) {
                         // From -100 at column 0 to 100 at column 2047; column 1024 gives
                         // round(0.05) = 0, so -1 and 0 meet near the middle.
                         return std::round(-100.0 + 200.0 * column / (width - 1));
                     }));
    std::ostringstream progress;
    const ImportedHeights imported = importHeightmap({"ramp.tif"}, ImportSettings{}, progress);
    ASSERT_EQ(imported.error, "");
    const HeightField &field = imported.field;
    const int row = field.height / 2;
    // Across the middle three quarters of the row, no sample may fall below its western neighbour
    // by more than 0.001.
    for (int x = field.width / 8; x < field.width * 7 / 8; ++x) {
        ASSERT_LE(field.at(x, row), field.at(x + 1, row) + 1e-3f) << "at column " << x;
    }
    // One eighth of the way along, the ramp is at -100 + 200 / 8 = -75; seven eighths along, it is
    // at 75.
    EXPECT_NEAR(field.at(field.width / 8, row), -75.0f, 3.0f);
    EXPECT_NEAR(field.at(field.width * 7 / 8, row), 75.0f, 3.0f);
}

struct CutFile {
    const char *name;
    std::function<std::string()> write; // gives the file's name
    RawLayout raw;
};

void PrintTo(const CutFile &file, std::ostream *out) {
    *out << file.name;
}

class CutWhileReadTest : public ::testing::TestWithParam<CutFile> {};

// The file is cut between opening and reading: what GDAL then gives (zeros, or whatever lay in
// its buffers) must not pass as heights.
TEST_P(CutWhileReadTest, IsRefusedNotReadAsZeros) {
    TempDirectory folder;
    GDALAllRegister();
    const std::string path = GetParam().write();
    // The file opens whole, so any later failure comes from the cut.
    RasterSource source = openRaster(path, GetParam().raw);
    ASSERT_EQ(source.error, "");
    // Half the bytes are gone while GDAL holds the file open.
    fs::resize_file(path, fs::file_size(path) / 2);
    std::ostringstream progress;
    // Reads at a quarter of the resolution: 300 x 300 for the tile, 64 x 64 for the raw file.
    const MapGrid grid = readMapGrid(*source.band, source.band->GetXSize() / 4,
                                     source.band->GetYSize() / 4, progress);
    // The source, not the grid, must report the change; grid.error is printed only to help when it
    // does not.
    EXPECT_EQ(readingProblem(source), "changed while it was read") << grid.error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutWhileReadTest,
    ::testing::Values(CutFile{"srtmTile",
                              [] {
                                  Raster tile = makeRaster(
                                      1201, 1201, [](int column, int row) { return column - row; });
                                  tile.type = GDT_Int16;
                                  tile.georeferenced = true;
                                  tile.epsg = 4326;
                                  const double pixel = 1.0 / 1200.0;
                                  // Pixels of 1/1200 degree with the origin half a pixel outside
                                  // 7° E, 47° N, so the outermost sample centres lie on the degree
                                  // lines, as the tile's name N46E007 places them.
                                  tile.geoTransform = {7.0 - pixel / 2,  pixel, 0.0,
                                                       47.0 + pixel / 2, 0.0,   -pixel};
                                  writeRaster("N46E007.hgt", "SRTMHGT", tile);
                                  return std::string("N46E007.hgt");
                              },
                              RawLayout{}},
                      CutFile{"rawSamples",
                              [] {
                                  // 256 x 256 uint16 samples take 131072 bytes, all one repeated
                                  // byte.
                                  writeFile("heights.raw", std::string(256 * 256 * 2, '\x10'));
                                  return std::string("heights.raw");
                              },
                              RawLayout{256, 256, false, RawSampleType::uint16}}),
    [](const auto &info) { return std::string(info.param.name); });

// 20000 x 20000 floats in one DEFLATE strip: GDAL takes 1.6 GB to read any of it. The strip is
// left unwritten (GDAL reads it as zeros at the same cost), which spares the test compressing
// 1.6 GB.
TEST(BoundedMemoryTest, OneHugeCompressedStripIsRefusedWithoutReadingIt) {
    TempDirectory folder;
    GDALAllRegister();
    // A block 20000 rows tall makes the whole image one strip; SPARSE_OK lets GDAL leave it
    // unwritten.
    const char *options[] = {"COMPRESS=DEFLATE", "BLOCKYSIZE=20000", "SPARSE_OK=TRUE", nullptr};
    GDALDatasetUniquePtr strip(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        "strip.tif", 20000, 20000, 1, GDT_Float32, const_cast<char **>(options)));
    ASSERT_NE(strip, nullptr);
    // 1 m pixels, without a coordinate system.
    double transform[6] = {500000.0, 1.0, 0.0, 5000000.0, 0.0, -1.0};
    strip->SetGeoTransform(transform);
    // Closing the dataset writes the file.
    strip.reset();
    // A file under 4 MiB shows the strip was never written.
    ASSERT_LT(fs::file_size("strip.tif"), 4u << 20);
    // The peak must stay under 300 MiB, far below what reading the strip would take.
    const auto [peakKiB, status] = peakOfRun({"--import", "strip.tif", "--output", "out"});
    EXPECT_EQ(status, 1);
    EXPECT_LT(peakKiB, 300 * 1024);
    // A second run, under the time limit, gives the message itself.
    const CommandResult run =
        runGeneratorWithin(runLimitSeconds, "--import strip.tif --output out");
    expectRefusal(run, "strip.tif", "stores its samples in blocks of 20000x20000");
    EXPECT_NE(run.output.find("too large to read in bounded memory"), std::string::npos);
}

class SubdatasetTest : public ::testing::Test {
protected:
    void SetUp() override {
        GDALAllRegister();
        if (GetGDALDriverManager()->GetDriverByName("netCDF") == nullptr) {
            // Without the netCDF driver these files can be neither written nor opened.
            GTEST_SKIP() << "GDAL has no netCDF driver here";
        }
    }

    // Two variables, a hill and a slope, written by GDAL's netCDF driver; their GDAL names.
    static std::vector<std::string> writeTwoVariables(const std::string &path) {
        // A MEM dataset is built first, then copied out by the netCDF driver.
        GDALDatasetUniquePtr both(GetGDALDriverManager()->GetDriverByName("MEM")->Create(
            "", 64, 64, 2, GDT_Float32, nullptr));
        double transform[6] = {500000.0, 30.0, 0.0, 5000000.0, 0.0, -30.0};
        both->SetGeoTransform(transform);
        OGRSpatialReference utm;
        // EPSG:32632 is UTM zone 32 north, the same zone projected() uses.
        utm.importFromEPSG(32632);
        both->SetSpatialRef(&utm);
        const char *const variables[] = {"elevation", "slope"};
        for (int index = 1; index <= 2; ++index) {
            std::vector<float> samples;
            for (int row = 0; row < 64; ++row) {
                for (int column = 0; column < 64; ++column) {
                    const double square = std::pow(column - 32, 2) + std::pow(row - 32, 2);
                    // Band 1 is the hill peaking at 100; band 2 is a slope equal to the column, 0
                    // to 63.
                    samples.push_back(
                        float(index == 1 ? 100.0 * std::exp(-square / 200.0) : column));
                }
            }
            GDALRasterBand *band = both->GetRasterBand(index);
            EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, 64, 64, samples.data(), 64, 64, GDT_Float32, 0,
                                     0, nullptr),
                      CE_None);
            // Each band becomes its own netCDF variable under this name.
            band->SetMetadataItem("NETCDF_VARNAME", variables[index - 1]);
        }
        GDALDatasetUniquePtr written(GetGDALDriverManager()->GetDriverByName("netCDF")->CreateCopy(
            path.c_str(), both.get(), FALSE, nullptr, nullptr, nullptr));
        EXPECT_NE(written, nullptr) << CPLGetLastErrorMsg();
        written.reset();
        GDALDatasetUniquePtr reopened(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
        EXPECT_NE(reopened, nullptr) << CPLGetLastErrorMsg();
        std::vector<std::string> names;
        // The SUBDATASETS domain holds keys SUBDATASET_1_NAME, SUBDATASET_2_NAME and so on; the
        // loop stops at the first missing number, and after a failed reopen it finds none.
        char **subdatasets = reopened != nullptr ? reopened->GetMetadata("SUBDATASETS") : nullptr;
        for (int i = 1;; ++i) {
            const char *name = CSLFetchNameValue(
                subdatasets, ("SUBDATASET_" + std::to_string(i) + "_NAME").c_str());
            if (name == nullptr) {
                break;
            }
            names.push_back(name);
        }
        return names;
    }

    TempDirectory folder;
};

TEST_F(SubdatasetTest, AFileOfTwoVariablesIsRefusedWithTheirNames) {
    const std::vector<std::string> names = writeTwoVariables("two.nc");
    ASSERT_EQ(names.size(), 2u);
    const CommandResult run = runGeneratorWithin(runLimitSeconds, "--import two.nc --output out");
    // Given two rasters, the importer picks neither.
    expectRefusal(run, "two.nc", "holds 2 rasters and no band of its own");
    // Both names are listed in GDAL's order, separated by a comma.
    EXPECT_NE(run.output.find(names[0] + ", " + names[1]), std::string::npos) << run.output;
}

TEST_F(SubdatasetTest, ANamedVariableIsImported) {
    const std::vector<std::string> names = writeTwoVariables("two.nc");
    ASSERT_EQ(names.size(), 2u);
    // A subdataset name holds quotes and colons, hence the quoting.
    const CommandResult run =
        runGeneratorWithin(runLimitSeconds, "--import " + shellQuoted(names[0]) + " --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("File: " + names[0] + "\n"), std::string::npos) << run.output;
    // The hill's lowest point, the corner (0, 0), is 100 × exp(-2048 / 200) ≈ 0.004, which prints
    // as 0.0.
    EXPECT_NE(run.output.find("Heights: 0.0 to 100.0 m"), std::string::npos) << run.output;
    // The square source fills most of the heightmap's width.
    EXPECT_GT(mapBox(readImportedScene("out")).width(), 200);
}

} // namespace
