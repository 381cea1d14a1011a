// The GL check reads nothing but the two version strings.
#include <gtest/gtest.h>
#include <ostream>

#include "app/gl_requirement.h"

namespace {

struct VersionCase {
    const char *name;
    const char *glVersion;
    const char *shadingLanguageVersion;
    const char *missing; // the line, or empty when the GL will do
};

// Test names come from the name generator; this keeps the listing free of byte dumps.
void PrintTo(const VersionCase &c, std::ostream *out) {
    *out << c.name;
}

class GlRequirementTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(GlRequirementTest, NamesWhatIsMissing) {
    const VersionCase &c = GetParam();
    EXPECT_EQ(describeMissingGl(c.glVersion, c.shadingLanguageVersion), c.missing);
}

#define NEEDS "Terrain needs OpenGL 3.3 with GLSL 3.30; this GL offers OpenGL "

INSTANTIATE_TEST_SUITE_P(
    Versions, GlRequirementTest,
    ::testing::Values(
        VersionCase{"exactly33", "3.3 Mesa 22.3.6", "3.30", ""},
        VersionCase{"compatibility45", "4.5 (Compatibility Profile) Mesa 22.3.6", "4.50", ""},
        VersionCase{"vendorText", "4.6.0 NVIDIA 535.54", "4.60 NVIDIA", ""},
        VersionCase{"old14", "1.4 Mesa 22.3.6", "4.50", NEEDS "1.4 Mesa 22.3.6 with GLSL 4.50"},
        VersionCase{"minorShort32", "3.2 Mesa", "1.50", NEEDS "3.2 Mesa with GLSL 1.50"},
        VersionCase{"shadingShort", "3.3", "1.30", NEEDS "3.3 with GLSL 1.30"},
        VersionCase{"noShadingLanguage", "2.1 Mesa", nullptr, NEEDS "2.1 Mesa with GLSL none"},
        VersionCase{"indirectEmpty", "", nullptr, NEEDS "none with GLSL none"},
        VersionCase{"noContext", nullptr, nullptr, NEEDS "none with GLSL none"},
        VersionCase{"embedded", "OpenGL ES 3.2 Mesa", "OpenGL ES GLSL ES 3.20",
                    NEEDS "OpenGL ES 3.2 Mesa with GLSL OpenGL ES GLSL ES 3.20"}),
    [](const auto &info) { return std::string(info.param.name); });

#undef NEEDS

} // namespace
