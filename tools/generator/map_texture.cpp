/*
 * Builds a MapTexture from imported heights and the user's texture options. It first copies the
 * height range, sea level and sun into the colouring, then reads the optional colour table and
 * drape image. Either of those can end the call early with only `error` set. Each step that
 * succeeds adds one line to `summary`, so the lines follow the order of the steps, with the sun
 * always last.
 */
#include "map_texture.h"

#include <cmath>
#include <sstream>

#include "colour_table.h"
#include "drape_image.h"

MapTexture prepareMapTexture(const ImportedHeights &imported, const TextureOptions &options) {
    MapTexture texture;
    MapColouring &colouring = texture.colouring;
    colouring.colouring =
        imported.metres ? TextureColouring::elevation : TextureColouring::relative;
    colouring.plinthLevel = imported.plinthLevel;
    colouring.lowest = imported.lowest;
    colouring.highest = imported.highest;
    colouring.seaLevelGiven = options.seaLevelGiven;
    colouring.seaLevel = float(options.seaLevel);
    colouring.sun = options.sun;
    colouring.shadeDrape = options.shadeDrape;
    if (!options.colourTablePath.empty()) {
        const ColourTable table = readColourTable(options.colourTablePath);
        if (!table.error.empty()) {
            texture.error = table.error;
            return texture;
        }
        // The table becomes a ramp over this map's own lowest and highest heights, so two maps
        // with the same table can get different ramps.
        colouring.table = rampOf(table, imported.lowest, imported.highest);
        texture.summary.push_back("Colours: " + options.colourTablePath + ", " +
                                  std::to_string(table.entries.size()) + " entries");
    }
    if (!options.drapePath.empty()) {
        DrapeImage drape = warpDrape(options.drapePath, imported.ground, terrainTextureSize);
        if (!drape.error.empty()) {
            texture.error = drape.error;
            return texture;
        }
        texture.summary.push_back("Drape: " + options.drapePath + ", covering " +
                                  std::to_string(std::lround(100.0 * drape.mapShare)) +
                                  " % of the map" +
                                  (options.shadeDrape ? ", hillshaded" : ", as it is"));
        colouring.drape = std::move(drape.rgba);
    }
    std::ostringstream sun;
    sun << "Sun: azimuth " << options.sun.azimuth << ", altitude " << options.sun.altitude
        << " degrees";
    texture.summary.push_back(sun.str());
    return texture;
}
