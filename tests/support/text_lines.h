// Counting what a command printed.
#pragma once

#include <algorithm>
#include <string>

// Lines ended by '\n'; a last line without one is not counted.
inline int lineCount(const std::string &text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}
