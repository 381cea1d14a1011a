#include "number_text.h"

#include <charconv>
#include <cmath>

namespace {

// std::to_chars gives the shortest text that reads back as the same number.
template <typename Number> std::string shortestText(Number value) {
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

} // namespace

std::string exactNumber(double value) {
    return shortestText(value);
}

std::string exactNumber(float value) {
    return shortestText(value);
}

std::string nonFiniteName(double value) {
    return std::isnan(value) ? "not a number" : "infinite";
}
