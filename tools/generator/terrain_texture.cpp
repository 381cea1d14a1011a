#include "terrain_texture.h"

#include <algorithm>
#include <cmath>

#include "periodic_noise.h"
#include "smoothstep.h"

namespace {

constexpr float meshUnitsPerTexel = float(heightmapSize) / terrainTextureSize;
constexpr float heightPerByte = 1.0f / heightmapBytesPerUnit; // mesh units
// Seen from 190 units up, the generated landscape's gentle relief reads better with steeper
// shading.
constexpr float shadingRelief = 2.0f;
// Ground of an imported map turned away from the sun keeps this share of its light.
constexpr float ambientLight = 0.35f;
constexpr float lightSteps = 4096.0f;

glm::vec3 groundColour(float height, float slope, float variation) {
    const glm::vec3 sand(0.74f, 0.68f, 0.50f);
    const glm::vec3 meadow(0.27f, 0.44f, 0.16f);
    const glm::vec3 upland(0.43f, 0.50f, 0.24f);
    const glm::vec3 heath(0.50f, 0.44f, 0.30f);
    const glm::vec3 rock(0.50f, 0.47f, 0.44f);
    const glm::vec3 snow(0.95f, 0.96f, 0.98f);
    const float h = height + 0.04f * variation;
    glm::vec3 colour = glm::mix(sand, meadow, smoothstep(0.01f, 0.04f, h));
    colour = glm::mix(colour, upland, smoothstep(0.22f, 0.42f, h));
    colour = glm::mix(colour, heath, smoothstep(0.42f, 0.55f, h));
    colour = glm::mix(colour, rock, smoothstep(0.55f, 0.66f, h));
    // Steep ground shows bare rock at any height.
    colour = glm::mix(colour, rock * (0.9f + 0.1f * variation), smoothstep(0.6f, 1.0f, slope));
    // Snow lies on the summits, less on steep faces.
    colour = glm::mix(colour, snow, smoothstep(0.66f, 0.74f, h - 0.08f * slope));
    return colour * (1.0f + 0.06f * variation);
}

// The relative height at which the colour bands sit for an elevation: sea level at the top of
// the sand, so that land starts green; upland from about 800 m, snow from about 2800 m.
constexpr float seaLevelBand = 0.04f;
constexpr float metresPerBand = 4500.0f;

// Water darkens with depth, `share` of the map's whole depth: 1 at its deepest point.
glm::vec3 waterColour(float share) {
    const glm::vec3 shallow(0.20f, 0.42f, 0.55f);
    const glm::vec3 deep(0.03f, 0.10f, 0.24f);
    return glm::mix(shallow, deep, std::clamp(share, 0.0f, 1.0f));
}

const glm::vec3 plinthColour(0.36f, 0.33f, 0.30f);

// Sea or land by the map's own data: at or below the sea level the user named, or below 0 m for
// elevations when none was named.
glm::vec3 colourOfHeight(float height, float slope, const MapColouring &colouring) {
    const bool elevation = colouring.colouring == TextureColouring::elevation;
    const float seaLevel = colouring.seaLevelGiven ? colouring.seaLevel : 0.0f;
    const bool sea = colouring.seaLevelGiven ? height <= seaLevel : elevation && height < 0.0f;
    if (sea) {
        const float depthRange = seaLevel - colouring.lowest;
        return waterColour(depthRange > 0.0f ? (seaLevel - height) / depthRange : 0.0f);
    }
    if (elevation) {
        // Dry land below 0 m (under a lower sea level) is green lowland too, never sand.
        return groundColour(std::max(seaLevelBand, seaLevelBand + height / metresPerBand), slope,
                            0.0f);
    }
    const float range = colouring.highest - colouring.lowest;
    return groundColour(range > 0.0f ? (height - colouring.lowest) / range : 0.0f, slope, 0.0f);
}

} // namespace

RgbImage bakeTerrainTexture(const HeightField &source, const HeightScale &scale,
                            std::uint64_t seed) {
    const int size = terrainTextureSize;
    // Heightmap sample k holds the source around k + 0.5 samples from its edge, and the mesh
    // puts it at vertex k: shift the texture's lookup by half a sample to match.
    const float halfSampleX = 0.5f * source.width / heightmapSize;
    const float halfSampleY = 0.5f * source.height / heightmapSize;
    const HeightField surface =
        resample(source, size, size, halfSampleX, halfSampleY, EdgeMode::wrap);
    const glm::vec3 sun = sunDirection();
    RgbImage image{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 3)};
    const auto meshHeight = [&](int x, int z) {
        return scale.toByteUnits(surface.at((x + size) % size, (z + size) % size)) * heightPerByte;
    };
    for (int z = 0; z < size; ++z) {
        for (int x = 0; x < size; ++x) {
            const float slopeX =
                (meshHeight(x + 1, z) - meshHeight(x - 1, z)) / (2.0f * meshUnitsPerTexel);
            const float slopeZ =
                (meshHeight(x, z + 1) - meshHeight(x, z - 1)) / (2.0f * meshUnitsPerTexel);
            const glm::vec3 normal =
                glm::normalize(glm::vec3(-slopeX * shadingRelief, 1.0f, -slopeZ * shadingRelief));
            // Flat ground keeps its colour; faces towards the sun brighten, those away darken.
            const float light = 0.35f + 0.65f * std::max(0.0f, glm::dot(normal, sun)) / sun.y;
            const float variation =
                periodicFractal(seed, float(x) / size, float(z) / size, {24, 4, 0.55f, 7});
            const float slope = std::hypot(slopeX, slopeZ);
            const glm::vec3 colour =
                groundColour(meshHeight(x, z) / (255.0f * heightPerByte), slope, variation) * light;
            // Mesh row z is the picture's row size - 1 - z, from the loader's vertical flip.
            storeColour(&image.pixels[(std::size_t(size - 1 - z) * size + x) * 3], colour);
        }
    }
    return image;
}

RgbImage bakeMapTexture(const HeightField &source, const HeightScale &scale,
                        const MapColouring &colouring) {
    const int size = terrainTextureSize;
    // Texels sit half a heightmap sample along the source: an import's square has the texture's
    // size, so that is a whole number of samples and needs no resampling.
    const bool sameSize = source.width == size && source.height == size;
    const HeightField resampled =
        sameSize ? HeightField{}
                 : resample(source, size, size, 0.5f * source.width / heightmapSize,
                            0.5f * source.height / heightmapSize, EdgeMode::clamp);
    const HeightField &surface = sameSize ? source : resampled;
    const int shift = sameSize ? size / heightmapSize / 2 : 0;
    const glm::vec3 sun = sunDirectionOf(colouring.sun);
    RgbImage image{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 3)};
    // Heights in the source's unit around a texel, clamped at the border; the gradient is taken
    // to mesh units afterwards.
    const auto heightAt = [&](int x, int z) {
        return surface.at(std::clamp(x + shift, 0, size - 1), std::clamp(z + shift, 0, size - 1));
    };
    const float meshPerSourceUnit = scale.factor * heightPerByte;
    for (int z = 0; z < size; ++z) {
        for (int x = 0; x < size; ++x) {
            // Horn's 3 x 3 gradient, as gdaldem hillshade takes it; z grows southwards.
            const float east =
                heightAt(x + 1, z - 1) + 2.0f * heightAt(x + 1, z) + heightAt(x + 1, z + 1);
            const float west =
                heightAt(x - 1, z - 1) + 2.0f * heightAt(x - 1, z) + heightAt(x - 1, z + 1);
            const float south =
                heightAt(x - 1, z + 1) + 2.0f * heightAt(x, z + 1) + heightAt(x + 1, z + 1);
            const float north =
                heightAt(x - 1, z - 1) + 2.0f * heightAt(x, z - 1) + heightAt(x + 1, z - 1);
            const float slopeX = (east - west) * meshPerSourceUnit / (8.0f * meshUnitsPerTexel);
            const float slopeZ = (south - north) * meshPerSourceUnit / (8.0f * meshUnitsPerTexel);
            const glm::vec3 normal = glm::normalize(glm::vec3(-slopeX, 1.0f, -slopeZ));
            // In steps far finer than a byte's, so that the resampling's rounding noise on level
            // ground cannot tip a colour that lies halfway between two bytes.
            const float light =
                std::round(lightSteps *
                           (ambientLight + (1.0f - ambientLight) *
                                               std::max(0.0f, glm::dot(normal, sun)) / sun.y)) /
                lightSteps;
            const float height = heightAt(x, z);
            const std::size_t texel = std::size_t(z) * size + x;
            glm::vec3 colour = plinthColour * light;
            if (height > colouring.plinthLevel) {
                const float slope = std::sqrt(slopeX * slopeX + slopeZ * slopeZ);
                colour = colourOfHeight(height, slope, colouring);
                if (!colouring.table.empty()) {
                    const glm::vec4 entry = colouring.table.at(height);
                    colour = glm::mix(colour, glm::vec3(entry), entry.a);
                }
                colour *= light;
                if (!colouring.drape.empty()) {
                    const std::uint8_t *drape = &colouring.drape[texel * 4];
                    const glm::vec3 picture = glm::vec3(drape[0], drape[1], drape[2]) / 255.0f *
                                              (colouring.shadeDrape ? light : 1.0f);
                    colour = glm::mix(colour, picture, drape[3] / 255.0f);
                }
            }
            storeColour(&image.pixels[(std::size_t(size - 1 - z) * size + x) * 3], colour);
        }
    }
    return image;
}
