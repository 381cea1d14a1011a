// The one sun of the generated scene: it lights the terrain texture and shines in the sky, so
// both agree. An imported map is lit by a sun the user places, as GIS hillshading does.
// World axes as the viewer uses them: y up, the start pose looks along -z, north is -z, east +x.
#pragma once

#include <cmath>
#include <glm/glm.hpp>

// Unit vector towards the sun: high in the -x, -z quarter, inside the "Right.png" face.
inline glm::vec3 sunDirection() {
    return glm::normalize(glm::vec3(-0.75f, 0.42f, -0.32f));
}

// Degrees, azimuth clockwise from north, altitude above the horizon.
struct SunPosition {
    double azimuth = 315.0; // as gdaldem hillshade's default
    double altitude = 45.0;
};

inline glm::vec3 sunDirectionOf(const SunPosition &sun) {
    const double azimuth = sun.azimuth * M_PI / 180.0;
    const double altitude = sun.altitude * M_PI / 180.0;
    return glm::vec3(float(std::cos(altitude) * std::sin(azimuth)), float(std::sin(altitude)),
                     float(-std::cos(altitude) * std::cos(azimuth)));
}
