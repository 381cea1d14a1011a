// From an elevation model to the real viewer: a GeoTIFF stored south-up, with snowy mountains
// in the north and the sea in the south, imported into the viewer's Resources and shown at the
// start pose, where north is the far side.
#include <cmath>
#include <gtest/gtest.h>

#include "elevation_raster.h"
#include "generator_run.h"
#include "viewer_session.h"

namespace {

// Metres at a fraction of the way from the north edge (0) to the south edge (1).
double mountainsToSea(double fromNorth) {
    if (fromNorth < 0.35) {
        return 3600.0 + 300.0 * std::sin(fromNorth * 40.0);
    }
    return fromNorth < 0.65 ? 150.0 : -150.0;
}

void writeSouthUpMap(const std::string &path) {
    constexpr int side = 200;
    // 200 km across, so that the default scale fills the whole square.
    constexpr double pixel = 1000.0;
    // Stored from the south: row 0 of the file is the southern edge.
    Raster raster =
        projected(makeRaster(side, side,
                             [](int, int row) { return mountainsToSea(1.0 - (row + 0.5) / side); }),
                  pixel);
    raster.geoTransform[3] -= side * pixel;
    raster.geoTransform[5] = pixel;
    writeRaster(path, "GTiff", raster);
}

bool isSnow(const Rgba &pixel) {
    return std::min({pixel[0], pixel[1], pixel[2]}) > 160 &&
           std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]}) < 40;
}

bool isGreen(const Rgba &pixel) {
    return pixel[1] > pixel[0] + 20 && pixel[1] > pixel[2] + 20;
}

bool isWater(const Rgba &pixel) {
    return pixel[2] > pixel[0] + 40 && pixel[2] > pixel[1];
}

TEST(ViewerImportTest, ShowsAnImportedMapNorthUpInTheViewer) {
    ViewerSession session;
    writeSouthUpMap("map.tif");
    const CommandResult run = runGenerator("--import map.tif --output Resources/Textures");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(session.startAndAnswerNo(), "");
    // Far to near: the north's snow, the lowland, the southern sea.
    const PixelRect farBand{250, 125, 550, 165};
    const PixelRect middleBand{250, 240, 550, 290};
    const PixelRect nearBand{250, 400, 550, 460};
    const auto northSnowSouthSea = [&](const Picture &shot) {
        return shot.fractionWhere(farBand, isSnow) > 0.5 &&
               shot.fractionWhere(middleBand, isGreen) > 0.5 &&
               shot.fractionWhere(nearBand, isWater) > 0.5;
    };
    const Picture shot = session.waitForPicture(northSnowSouthSea);
    const std::string picture = ::testing::TempDir() + "imported_map.png";
    savePicture(shot, picture);
    EXPECT_TRUE(northSnowSouthSea(shot))
        << "snow in the far part: " << shot.fractionWhere(farBand, isSnow)
        << ", green in the middle: " << shot.fractionWhere(middleBand, isGreen)
        << ", water in the near part: " << shot.fractionWhere(nearBand, isWater)
        << "; the picture is in " << picture;
    EXPECT_EQ(session.quit(), 0);
}

} // namespace
