#include "map_texture.h"

#include <cmath>

#include "colour_table.h"
#include "drape_image.h"

MapTexture prepareMapTexture(const ImportedHeights &imported, const TextureOptions &options,
                             std::ostream &progress) {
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
        colouring.table = rampOf(table, imported.lowest, imported.highest);
    }
    if (!options.drapePath.empty()) {
        DrapeImage drape = warpDrape(options.drapePath, imported.ground, terrainTextureSize);
        if (!drape.error.empty()) {
            texture.error = drape.error;
            return texture;
        }
        progress << "Drape: " << options.drapePath << ", covering "
                 << std::lround(100.0 * drape.mapShare) << " % of the map" << std::endl;
        colouring.drape = std::move(drape.rgba);
    }
    return texture;
}
