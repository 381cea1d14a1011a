// Colour tables in the format of gdaldem color-relief: one entry a line, "elevation R G B [A]",
// the elevation a number, "N%" of the map's range of heights or "nv" (nodata), fields apart by
// spaces, tabs, commas or colons; "#" starts a comment line. Colours are interpolated linearly
// between entries and held at the end entries' colours beyond them.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

struct ColourEntry {
    double level = 0.0; // a height, or a percentage when `percent`
    bool percent = false;
    glm::vec4 colour{0.0f}; // 0 to 1 a channel, alpha last
};

struct ColourTable {
    std::vector<ColourEntry> entries; // in the file's order, without "nv"
    std::string error;                // one line naming the file and the line; empty on success
};

ColourTable readColourTable(const std::string &path);

// The table with its percentages turned into heights of a map from `lowest` to `highest`, ready
// to colour heights. An empty ramp colours nothing.
struct ColourRamp {
    std::vector<float> heights; // ascending
    std::vector<glm::vec4> colours;

    bool empty() const { return heights.empty(); }
    glm::vec4 at(float height) const;
};

ColourRamp rampOf(const ColourTable &table, float lowest, float highest);
