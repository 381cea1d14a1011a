// Import of elevation models by the real terrain-import: wall time and peak resident memory
// for SRTM tiles of 1201 and 3601 samples a side and a large tiled GeoTIFF, all made here with
// GDAL's writers (the large one sparse, with hills in a few of its tiles, so it costs little
// disk). Each SRTM tile is also decimated by GDAL alone, as `gdal_translate -r average -outsize
// 1024 1024` does, in the same run: the import's ratio to that read is the figure to watch.
// A region of a 16-tile set is measured next to the same of one tile.
// Usage: import_benchmark [runs] [large side]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "benchmark_help.h"
#include "generator_run.h"
#include "temp_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

// x and y are fractions of the raster's side, from 0 to 1, and the result is in metres: a 900 m
// bump centred at (0.4, 0.35) on a 300 m floor, plus a ripple of at most 80 m either way, so
// values stay between about 220 and 1280 and fit Int16 without wrapping.
double hill(double x, double y) {
    return 300.0 + 900.0 * std::exp(-((x - 0.4) * (x - 0.4) + (y - 0.35) * (y - 0.35)) / 0.03) +
           80.0 * std::sin(40.0 * x) * std::cos(33.0 * y);
}

// Fills a side x side Int16 raster in memory one row at a time, so only one row of `side` samples
// is held besides the dataset; a failed row write gives a null dataset.
GDALDatasetUniquePtr memoryRaster(int side) {
    GDALDriver *memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDatasetUniquePtr dataset(memory->Create("", side, side, 1, GDT_Int16, nullptr));
    std::vector<std::int16_t> row(side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            row[x] = std::int16_t(hill(double(x) / side, double(y) / side));
        }
        if (dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, y, side, 1, row.data(), side, 1,
                                                GDT_Int16, 0, 0, nullptr) != CE_None) {
            return nullptr;
        }
    }
    return dataset;
}

bool writeSrtmTile(const std::string &path, int side, int latitude = 46, int longitude = 7) {
    GDALDatasetUniquePtr source = memoryRaster(side);
    // SRTM tiles repeat their edge samples, so 1201 samples span one degree in 1200 steps: pixel
    // is 1/1200 degree. The origin sits half a pixel out so that sample centres fall on whole
    // degrees, e.g. the top-left centre at (7, 47) for the defaults.
    const double pixel = 1.0 / (side - 1);
    double transform[6] = {longitude - pixel / 2,    pixel, 0.0,
                           latitude + 1 + pixel / 2, 0.0,   -pixel};
    OGRSpatialReference crs;
    // Geographic latitude and longitude, as SRTM tiles are.
    crs.importFromEPSG(4326);
    source->SetGeoTransform(transform);
    source->SetSpatialRef(&crs);
    GDALDriver *srtm = GetGDALDriverManager()->GetDriverByName("SRTMHGT");
    // The copy is wrapped only to close it at once, which finishes the file; the result is true
    // when the driver created it.
    return GDALDatasetUniquePtr(srtm->CreateCopy(path.c_str(), source.get(), FALSE, nullptr,
                                                 nullptr, nullptr)) != nullptr;
}

// Sparse and tiled: unwritten tiles cost no disk and read as 0 m; a diagonal and a cross of
// tiles carry hills.
bool writeLargeGeoTiff(const std::string &path, int side) {
    // The tile side must equal the block size in the options, since WriteBlock writes whole blocks
    // of tile x tile samples.
    constexpr int tile = 256;
    const char *options[] = {"TILED=YES",      "BLOCKXSIZE=256",   "BLOCKYSIZE=256",
                             "SPARSE_OK=TRUE", "COMPRESS=DEFLATE", "BIGTIFF=YES",
                             nullptr};
    GDALDriver *tiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDatasetUniquePtr dataset(
        tiff->Create(path.c_str(), side, side, 1, GDT_Int16, const_cast<char **>(options)));
    if (!dataset) {
        return false;
    }
    // 10 m pixels in a projected UTM system, so the import meets a projected raster as well as the
    // geographic SRTM ones.
    double transform[6] = {300000.0, 10.0, 0.0, 5500000.0, 0.0, -10.0};
    OGRSpatialReference crs;
    crs.importFromEPSG(32632);
    dataset->SetGeoTransform(transform);
    dataset->SetSpatialRef(&crs);
    // Whole tiles only: with the default side 40000, 156 tiles a side (39936 samples), and the
    // last 64 rows and columns stay unwritten and read as 0 m.
    const int tiles = side / tile;
    std::vector<std::int16_t> block(tile * tile);
    for (int t = 0; t < tiles; ++t) {
        // For each t, one block of the diagonal, one of the middle row and one of the middle
        // column; at t == tiles / 2 all three are the same block, written three times.
        for (const auto &[tx, ty] :
             {std::pair{t, t}, std::pair{t, tiles / 2}, std::pair{tiles / 2, t}}) {
            for (int y = 0; y < tile; ++y) {
                for (int x = 0; x < tile; ++x) {
                    // hill takes the sample's place in the whole raster, so the relief runs on
                    // across tile borders.
                    block[y * tile + x] = std::int16_t(
                        hill(double(tx * tile + x) / side, double(ty * tile + y) / side));
                }
            }
            if (dataset->GetRasterBand(1)->WriteBlock(tx, ty, block.data()) != CE_None) {
                return false;
            }
        }
    }
    return true;
}

struct Measurement {
    double seconds;
    // peakKiB comes from ru_maxrss, which Linux reports in KiB; status is the exit code, or -1
    // when the child did not exit normally or could not be started.
    double cpuSeconds; // user and system: what the import costs on a machine others share
    long peakKiB;
    int status;
};

Measurement finished(pid_t pid, Clock::time_point start) {
    int status = 0;
    rusage usage{};
    // Blocks until that child ends and fills usage with its resources alone, so the wall time
    // includes the whole child from spawn to exit.
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto cpu = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

Measurement importOnce(const std::string &file) {
    const auto start = Clock::now();
    // The import writes to "out", relative to the working directory, so every run overwrites the
    // previous one.
    const pid_t pid = startGenerator({"--import", file, "--output", "out"});
    if (pid == -1) {
        return {0.0, 0.0, 0, -1};
    }
    return finished(pid, start);
}

// GDAL's own decimating read of the file to the texture's size into a GeoTIFF, as
// `gdal_translate -r average -outsize 1024 1024` makes it; true on success.
bool decimateWithGdal(const std::string &file) {
    // A file GDAL cannot open leaves output null, so the function returns false; the options are
    // freed on both paths.
    GDALDatasetUniquePtr input(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    const char *arguments[] = {"-r", "average", "-outsize", "1024", "1024", nullptr};
    GDALTranslateOptions *options =
        GDALTranslateOptionsNew(const_cast<char **>(arguments), nullptr);
    GDALDatasetH output =
        input ? GDALTranslate("decimated.tif", GDALDataset::ToHandle(input.get()), options, nullptr)
              : nullptr;
    GDALTranslateOptionsFree(options);
    if (output != nullptr) {
        GDALClose(output);
    }
    return output != nullptr;
}

// The argument that makes main run only decimateWithGdal, in the child that decimateOnce spawns.
constexpr const char *decimateCommand = "--gdal-decimate";

// The decimating read in a fresh process of this program, so that it pays for loading GDAL and
// registering its drivers as the import and gdal_translate do.
Measurement decimateOnce(const std::string &file) {
    std::string self = "/proc/self/exe";
    std::string command = decimateCommand;
    std::string input = file;
    // posix_spawn needs non-const char pointers, so each argument is held in a std::string whose
    // data() gives one; /proc/self/exe starts this same program again.
    char *argv[] = {self.data(), command.data(), input.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        return {0.0, 0.0, 0, -1};
    }
    return finished(pid, start);
}

// Takes a copy and sorts it; for an even count this picks the upper of the two middle values, e.g.
// index 2 of 4. It needs at least one value, which runs >= 1 in main guarantees.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Measurement importWith(const std::vector<std::string> &arguments) {
    const auto start = Clock::now();
    const pid_t pid = startGenerator(arguments);
    if (pid == -1) {
        return {0.0, 0.0, 0, -1};
    }
    return finished(pid, start);
}

// A region of a tile set against one tile: a 4 x 4 folder of SRTM tiles of 1201 samples a side,
// imported whole and as 20 km around a point inside one of its tiles.
constexpr int mosaicSide = 4;

bool writeTileFolder(const std::string &folder) {
    mkdir(folder.c_str(), 0755);
    for (int row = 0; row < mosaicSide; ++row) {
        for (int column = 0; column < mosaicSide; ++column) {
            // Rows 44 to 47 and columns 5 to 8, so N44E005 to N47E008; the name builds "E00" plus
            // one digit, so it holds only while 5 + column stays below 10. Row 2, column 2 is
            // N46E007, the tile measured alone.
            const std::string name = folder + "/N" + std::to_string(44 + row) + "E00" +
                                     std::to_string(5 + column) + ".hgt";
            if (!writeSrtmTile(name, 1201, 44 + row, 5 + column)) {
                return false;
            }
        }
    }
    return true;
}

bool printMeasuredRow(const std::string &label, const std::vector<std::string> &arguments,
                      int runs) {
    // Reports like main's table but without the GDAL columns: median as the upper middle of the
    // sorted times, slowest as the last, peak as the highest of any run. The first failing run
    // stops the row and returns false.
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    long peakKiB = 0;
    for (int run = 0; run < runs; ++run) {
        const Measurement m = importWith(arguments);
        if (m.status != 0) {
            std::fprintf(stderr, "import_benchmark: importing %s failed (status %d)\n",
                         label.c_str(), m.status);
            return false;
        }
        seconds.push_back(m.seconds);
        cpuSeconds.push_back(m.cpuSeconds);
        peakKiB = std::max(peakKiB, m.peakKiB);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpuSeconds.begin(), cpuSeconds.end());
    std::printf("%-36s %10.3f %10.3f %14.3f %14.1f\n", label.c_str(), seconds[seconds.size() / 2],
                seconds.back(), cpuSeconds[cpuSeconds.size() / 2], peakKiB / 1024.0);
    return true;
}

bool measureTileRegion(int runs) {
    if (!writeTileFolder("tiles")) {
        std::fprintf(stderr, "import_benchmark: cannot write the tiles: %s\n",
                     CPLGetLastErrorMsg());
        return false;
    }
    // The point 46.5, 7.5 lies inside N46E007, which covers latitudes 46 to 47 and longitudes 7 to
    // 8, so the one-tile and the 16-tile region cover the same ground. The && chain stops at the
    // first row that fails.
    return printMeasuredRow(
               "SRTM 1201, one tile, 20 km region",
               {"--import", "tiles/N46E007.hgt", "--around", "46.5,7.5", "--output", "out"},
               runs) &&
           printMeasuredRow("SRTM 1201, 16 tiles, 20 km region",
                            {"--import", "tiles", "--around", "46.5,7.5", "--output", "out"},
                            runs) &&
           printMeasuredRow("SRTM 1201, 16 tiles, whole", {"--import", "tiles", "--output", "out"},
                            runs);
}

constexpr const char *help =
    "usage: import_benchmark [runs] [large side]\n"
    "Imports three elevation models, made here with GDAL's writers, with the real\n"
    "terrain-import, each `runs` times (3 by default): SRTM tiles of 1201 and 3601\n"
    "samples a side and a sparse tiled GeoTIFF of `large side` (40000 by default);\n"
    "then a folder of 4 x 4 SRTM tiles of 1201 samples: 20 km around a point of one\n"
    "of them, the same of that tile alone, and the whole folder.\n"
    "Columns: median and slowest wall time of a whole run, median CPU time (user and\n"
    "system), and the highest peak resident memory (ru_maxrss) of any run. For the SRTM\n"
    "tiles, GDAL's own decimating read (GDALTranslate -r average -outsize 1024 1024, in a\n"
    "process of its own as gdal_translate runs) is timed as often: its median wall time,\n"
    "its peak resident memory, and the ratios of the import's medians to its medians, of\n"
    "wall time (ratio) and of CPU time (CPU ratio, steadier on a machine others share).\n";

} // namespace

int main(int argc, char **argv) {
    if (answerHelp(argc, argv, help)) {
        return 0;
    }
    // Checked before anything else, so the spawned child only decimates; it registers GDAL's
    // drivers itself, since the fresh process has none loaded.
    if (argc == 3 && std::string(argv[1]) == decimateCommand) {
        GDALAllRegister();
        return decimateWithGdal(argv[2]) ? 0 : 1;
    }
    // atoi gives 0 for text that is not a number, which becomes one run; the large side is held to
    // at least 1024, i.e. four tiles of 256.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int largeSide = argc > 2 ? std::max(1024, std::atoi(argv[2])) : 40000;
    GDALAllRegister();
    TempDirectory folder;
    struct Input {
        std::string label;
        std::string file;
        bool comparedWithGdal;
    };
    const std::vector<Input> inputs = {{"SRTM 1201 x 1201", "N46E007.hgt", true},
                                       {"SRTM 3601 x 3601", "N46E008.hgt", true},
                                       {"GeoTIFF " + std::to_string(largeSide) + " x " +
                                            std::to_string(largeSide) + " tiled, sparse",
                                        "large.tif", false}};
    std::printf("Making the inputs in %s\n", folder.path.c_str());
    if (!writeSrtmTile(inputs[0].file, 1201) || !writeSrtmTile(inputs[1].file, 3601) ||
        !writeLargeGeoTiff(inputs[2].file, largeSide)) {
        std::fprintf(stderr, "import_benchmark: cannot write the inputs in %s: %s\n",
                     folder.path.c_str(), CPLGetLastErrorMsg());
        return 1;
    }
    // The header widths match those of the rows below, so the columns line up.
    std::printf("%-36s %10s %10s %14s %14s %10s %10s %8s %10s\n", "input", "median s", "slowest s",
                "median CPU s", "peak RSS MiB", "GDAL s", "GDAL MiB", "ratio", "CPU ratio");
    for (const Input &input : inputs) {
        std::vector<double> seconds;
        std::vector<double> cpuSeconds;
        long peakKiB = 0;
        for (int run = 0; run < runs; ++run) {
            const Measurement m = importOnce(input.file);
            if (m.status != 0) {
                std::fprintf(stderr, "import_benchmark: importing %s failed (status %d)\n",
                             input.file.c_str(), m.status);
                return 1;
            }
            seconds.push_back(m.seconds);
            cpuSeconds.push_back(m.cpuSeconds);
            peakKiB = std::max(peakKiB, m.peakKiB);
        }
        std::vector<double> gdalSeconds;
        std::vector<double> gdalCpuSeconds;
        long gdalPeakKiB = 0;
        // The GeoTIFF is never decimated: its GDAL vectors stay empty, and the check below keeps
        // median from reading them.
        for (int run = 0; input.comparedWithGdal && run < runs; ++run) {
            const Measurement m = decimateOnce(input.file);
            if (m.status != 0) {
                std::fprintf(stderr, "import_benchmark: GDAL cannot decimate %s (status %d)\n",
                             input.file.c_str(), m.status);
                return 1;
            }
            gdalSeconds.push_back(m.seconds);
            gdalCpuSeconds.push_back(m.cpuSeconds);
            gdalPeakKiB = std::max(gdalPeakKiB, m.peakKiB);
        }
        std::printf("%-36s %10.3f %10.3f %14.3f %14.1f", input.label.c_str(), median(seconds),
                    *std::max_element(seconds.begin(), seconds.end()), median(cpuSeconds),
                    peakKiB / 1024.0);
        if (input.comparedWithGdal) {
            // A ratio above 1 means the import is slower than GDAL's read: e.g. import median 0.6
            // s against GDAL 0.4 s prints 1.50.
            std::printf(" %10.3f %10.1f %8.2f %10.2f", median(gdalSeconds), gdalPeakKiB / 1024.0,
                        median(seconds) / median(gdalSeconds),
                        median(cpuSeconds) / median(gdalCpuSeconds));
        }
        std::printf("\n");
    }
    // The region rows follow the table in the same first columns; any failure there makes the exit
    // status 1.
    return measureTileRegion(runs) ? 0 : 1;
}
