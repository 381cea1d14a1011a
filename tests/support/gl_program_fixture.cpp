/*
 * Builds GL objects for tests with plain GL calls and reads their info logs. compileUnchecked only
 * compiles; compileStage and buildTestProgram add a gtest failure on a bad compile or link.
 * infoLog serves shaders and programs alike through the query and log functions passed in.
 */
#include "gl_program_fixture.h"

#include <gtest/gtest.h>
#include <vector>

#include "source_tree.h"
#include "temp_directory.h"

namespace {

template <typename GetLength, typename GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so data() is a valid empty string when the driver reports a length of 0.
    std::vector<char> log(std::size_t(length > 0 ? length : 1), '\0');
    getLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // Read as a C string, so the text stops at the driver's terminating NUL.
    return log.data();
}

GLuint compileStage(GLenum type, const std::string &source) {
    const GLuint shader = compileUnchecked(type, source);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        // ADD_FAILURE lets the test go on, so the shader is still attached and the link then
        // reports its own error too.
        ADD_FAILURE() << "test shader does not compile: " << shaderLog(shader);
    }
    return shader;
}

} // namespace

std::string shaderLog(GLuint shader) {
    return infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string programLog(GLuint program) {
    return infoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

GLuint compileUnchecked(GLenum type, const std::string &source) {
    const GLuint shader = glCreateShader(type);
    const char *text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint buildTestProgram(const std::string &vertexSource, const std::string &fragmentSource) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, compileStage(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(program, compileStage(GL_FRAGMENT_SHADER, fragmentSource));
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0) {
        ADD_FAILURE() << "test program does not link: " << programLog(program);
        return 0;
    }
    return program;
}

GLuint buildShippedBasicProgram() {
    // The Basic.vs and Basic.fs files under the source tree's Resources/Shaders.
    const std::string shaders = sourceDirectory() + "/Resources/Shaders/";
    return buildTestProgram(readFile(shaders + "Basic.vs"), readFile(shaders + "Basic.fs"));
}
