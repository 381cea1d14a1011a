/*
 * Reads a colour table in the gdaldem color-relief line format and turns it into a ramp that gives
 * a colour for any height. readColourTable splits each line into fields, hands them to parseEntry,
 * keeps every entry except "nv" and stops at the first bad line, naming its number. rampOf runs
 * only once the map's lowest and highest heights are known: it turns percentages into heights and
 * sorts the stops. ColourRamp::at then looks up each height in those sorted stops and interpolates
 * between the two around it.
 */
#include "colour_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "input_checks.h"

namespace {

// Far beyond any real table; a larger file is not a colour table.
constexpr std::int64_t largestTableBytes = 1 << 20;

// A run of separators counts as one, so "100, 20,30  40" gives four fields and a blank line gives
// none. A leading '#' stays in the first field for the caller to test.
std::vector<std::string> fieldsOf(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while ((start = line.find_first_not_of(" \t,:\r", start)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \t,:\r", start);
        fields.push_back(line.substr(start, end - start));
        start = end;
    }
    return fields;
}

// The whole text must be used, so "12m" fails. errno catches out-of-range values, and isfinite
// refuses "inf" and "nan".
bool parseNumber(const std::string &text, double &value) {
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value);
}

// The error of one entry's fields, or an empty text; `isNodata` for the "nv" entry.
std::string parseEntry(const std::vector<std::string> &fields, ColourEntry &entry, bool &isNodata) {
    if (fields.size() != 4 && fields.size() != 5) {
        return "takes an elevation and 3 or 4 colour values (R G B [A]), not " +
               std::to_string(fields.size()) + " fields";
    }
    std::string level = fields[0];
    isNodata = level == "nv";
    // Only a non-"nv" level can carry the '%' mark. "50%" becomes level 50 with percent set, while
    // "%" alone leaves an empty text that parseNumber refuses.
    entry.percent = !isNodata && level.back() == '%';
    if (entry.percent) {
        level.pop_back();
    }
    if (!isNodata && !parseNumber(level, entry.level)) {
        return "'" + fields[0] + "' is not an elevation (a number, N% or nv)";
    }
    // Alpha is opaque unless a fifth field overwrites index 3.
    entry.colour.a = 1.0f;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        double value = 0.0;
        // A channel must be a whole number from 0 to 255, so "127.5" is refused. 255 becomes 1.0
        // and 51 becomes 0.2.
        if (!parseNumber(fields[i], value) || value < 0.0 || value > 255.0 ||
            value != std::floor(value)) {
            return "'" + fields[i] + "' is not a colour value (a whole number from 0 to 255)";
        }
        entry.colour[int(i - 1)] = float(value / 255.0);
    }
    return "";
}

} // namespace

// Read by hand rather than through GDALDEMProcessing("color-relief"): GDAL's parser does not
// say which line is wrong, and its percentages would count the plinth's heights as the map's.
ColourTable readColourTable(const std::string &path) {
    ColourTable table;
    // A refused table holds no entries, and its error starts with the path.
    const auto refuse = [&](const std::string &reason) {
        table.entries.clear();
        table.error = "colour table '" + path + "' " + reason;
        return table;
    };
    const CheckedFile file = checkLocalFile(path);
    if (!file.error.empty()) {
        return refuse(file.error);
    }
    // The size limit is checked before anything is read.
    if (file.state.size > largestTableBytes) {
        return refuse("is too large for a colour table (over 1 MiB)");
    }
    std::ifstream text(path);
    if (!text) {
        return refuse("cannot be opened");
    }
    std::string line;
    // Blank and comment lines are counted too, so the number in a message is the file's own line
    // number.
    for (int number = 1; std::getline(text, line); ++number) {
        const std::vector<std::string> fields = fieldsOf(line);
        // Indexing fields[0][0] is valid because fieldsOf never yields an empty field.
        if (fields.empty() || fields[0][0] == '#') {
            continue;
        }
        ColourEntry entry;
        bool isNodata = false;
        if (const std::string problem = parseEntry(fields, entry, isNodata); !problem.empty()) {
            return refuse("line " + std::to_string(number) + ": " + problem);
        }
        // Nodata is filled or laid on the plinth before the texture is made: nothing to colour.
        if (!isNodata) {
            table.entries.push_back(entry);
        }
    }
    // End of file also ends getline, so only bad() marks a read failure.
    if (text.bad()) {
        return refuse("cannot be read");
    }
    // A file holding only comments or only "nv" entries is refused.
    if (table.entries.empty()) {
        return refuse("holds no colour entries (lines of 'elevation R G B [A]')");
    }
    return table;
}

ColourRamp rampOf(const ColourTable &table, float lowest, float highest) {
    std::vector<std::pair<float, glm::vec4>> stops;
    for (const ColourEntry &entry : table.entries) {
        // With lowest 100 and highest 300, an entry of 50% becomes 200. An absolute level passes
        // through unchanged.
        const double height =
            entry.percent ? lowest + entry.level / 100.0 * (highest - lowest) : entry.level;
        stops.emplace_back(float(height), entry.colour);
    }
    // The sort is stable, so entries at equal heights keep their file order and make a sharp step.
    // With heights 0,100,100,200, a height of 50 blends the first two colours, and a height of 100
    // gives the third colour.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    ColourRamp ramp;
    for (const auto &[height, colour] : stops) {
        ramp.heights.push_back(height);
        ramp.colours.push_back(colour);
    }
    return ramp;
}

glm::vec4 ColourRamp::at(float height) const {
    // above is the first stop higher than height. A height below every stop takes the first
    // colour, and one at or past the last stop takes the last colour. Between those,
    // heights[upper] > height >= heights[upper-1], so high - low is never zero.
    const auto above = std::upper_bound(heights.begin(), heights.end(), height);
    if (above == heights.begin()) {
        return colours.front();
    }
    if (above == heights.end()) {
        return colours.back();
    }
    const std::size_t upper = std::size_t(above - heights.begin());
    const float low = heights[upper - 1];
    const float high = heights[upper];
    return glm::mix(colours[upper - 1], colours[upper], (height - low) / (high - low));
}
