/*
 * Holds the GLSL sources the shader tests compile, and gets the exact info logs the driver writes
 * for them, so a test can compare console output with the driver's own text. driverCompileLog and
 * driverLinkLog build throwaway shader and program objects with plain GL calls, read their logs
 * and delete them again. shaderPath puts a file name under shaderDirectory.
 */
#include "shader_test_support.h"

#include <utility>

#include "gl_program_fixture.h"
#include "platform/resource_paths.h"

namespace glsl {

// Writes texCoordOut as a vec2, which fragment reads as a vec2, so the two link cleanly; each
// other source changes one thing against this pair.
const char *const vertex = "#version 330\n"
                           "layout(location = 0) in vec3 position;\n"
                           "out vec2 texCoordOut;\n"
                           "void main() {\n"
                           "    texCoordOut = position.xy;\n"
                           "    gl_Position = vec4(position, 1.0);\n"
                           "}\n";
const char *const fragment = "#version 330\n"
                             "in vec2 texCoordOut;\n"
                             "out vec4 colour;\n"
                             "void main() { colour = vec4(texCoordOut, 0.0, 1.0); }\n";
const char *const fragmentReadingUnwrittenVarying =
    "#version 330\n"
    "in vec2 neverWritten;\n"
    "out vec4 colour;\n"
    "void main() { colour = vec4(neverWritten, 0.0, 1.0); }\n";
// Declares texCoordOut as vec3 while vertex writes a vec2, so this stage compiles on its own but
// fails to link with vertex.
const char *const fragmentWithMismatchedVarying =
    "#version 330\n"
    "in vec3 texCoordOut;\n"
    "out vec4 colour;\n"
    "void main() { colour = vec4(texCoordOut, 1.0); }\n";
// Free of syntax faults, so it compiles, but it defines paint instead of main, so any link of it
// fails.
const char *const fragmentWithoutMain = "#version 330\n"
                                        "out vec4 colour;\n"
                                        "void paint() { colour = vec4(1.0); }\n";
const char *const vertexWithSyntaxError = "#version 330\n"
                                          "void main() {\n"
                                          "    gl_Position = ;\n"
                                          "}\n";
const char *const vertexWithUndeclaredName = "#version 330\n"
                                             "void main() { gl_Position = undeclared; }\n";
const char *const fragmentWithSyntaxError = "#version 330\n"
                                            "out vec4 colour;\n"
                                            "void main() { colour = vec4(1.0) }\n";

} // namespace glsl

namespace {

// Gives 0 (GL_FALSE) if the query leaves status unwritten.
GLint shaderStatus(GLuint shader) {
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status;
}

} // namespace

std::string driverCompileLog(GLenum type, const std::string &source) {
    const GLuint shader = compileUnchecked(type, source);
    // EXPECT rather than ASSERT, so a source that compiles is still reported, its log is still
    // returned and the shader is still deleted.
    EXPECT_EQ(shaderStatus(shader), GL_FALSE) << "expected a compile failure for:\n" << source;
    const std::string log = shaderLog(shader);
    glDeleteShader(shader);
    return log;
}

std::string driverLinkLog(const char *vertexSource, const char *fragmentSource) {
    const GLuint program = glCreateProgram();
    // Vertex goes before fragment; a nullptr source skips that stage, so the log of one stage
    // linked alone can be taken, as in driverLinkLog(nullptr, fragment).
    for (const auto &[type, source] : {std::pair{GL_VERTEX_SHADER, vertexSource},
                                       std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
        if (source == nullptr) {
            continue;
        }
        const GLuint shader = compileUnchecked(type, source);
        EXPECT_EQ(shaderStatus(shader), GL_TRUE) << "expected this source to compile:\n" << source;
        glAttachShader(program, shader);
        // Only flagged: the program keeps it alive until the program goes.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    const std::string log = programLog(program);
    // Deleting the program also frees the shaders that were only flagged for deletion above.
    glDeleteProgram(program);
    return log;
}

std::string shaderPath(const std::string &fileName) {
    // Adds no separator, so shaderDirectory has to end with one.
    return shaderDirectory + fileName;
}
