// Names for the cases of parameterised tests. GoogleTest takes only letters, digits and '_' in
// them, and CTest lists them, so a label written for people becomes camelCase.
#pragma once

#include <cctype>
#include <gtest/gtest.h>
#include <string>

// "gray with tRNS" -> "grayWithTRNS"
inline std::string testNameOf(const std::string &label) {
    std::string name;
    bool startsWord = false;
    for (unsigned char c : label) {
        if (std::isalnum(c)) {
            name += startsWord ? char(std::toupper(c)) : char(c);
            startsWord = false;
        } else {
            startsWord = !name.empty();
        }
    }
    return name;
}

// The name generator for cases that carry a `label`.
struct NameFromLabel {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
        return testNameOf(info.param.label);
    }
};
