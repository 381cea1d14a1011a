// The generator's one smooth ramp, as GLSL's smoothstep: 0 below edge0, 1 above edge1.
#pragma once

#include <algorithm>

inline float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
