// Numbers from a file as its refusals quote them: short, yet exact enough to type back (as a
// --nodata value, say).
#pragma once

#include <string>

// The shortest decimal text that reads back as `value`; for a float sample, as that float.
std::string exactNumber(double value);
std::string exactNumber(float value);

// What a number that is no finite number is, in words: "not a number" or "infinite".
std::string nonFiniteName(double value);
