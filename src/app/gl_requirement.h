// What the viewer needs of the GL: OpenGL 3.3 with GLSL 3.30. The shaders are #version 330, and
// on an older GL, GLEW leaves the buffer and shader entry points null, so the first call crashes.
#pragma once

#include <string>

// Empty when the versions, as glGetString gives them (null when the GL has none), are enough;
// otherwise one line saying what is missing.
std::string describeMissingGl(const char *glVersion, const char *shadingLanguageVersion);

// Initialises GLEW for the current context and checks the GL. On a shortfall prints its line on
// stderr and gives false.
bool initialiseGl();
