#include "shaders/shader.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "platform/platform.h"

namespace {

// The file's bytes exactly as stored. Nothing for a path that is not a regular file, which
// could block (a FIFO) or only fail at the read (a directory).
std::optional<std::string> readWholeFile(const std::string &path) {
    std::FILE *file = platform::openRegularFile(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return text;
}

void printCompileLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    std::printf("Shader Compile Error:\n%s", log.c_str());
}

} // namespace

Shader::Shader(GLenum shaderType, std::string sourcePath)
    : shaderType(shaderType), sourcePath(std::move(sourcePath)) {}

GLuint Shader::compile() {
    shaderId = glCreateShader(shaderType);
    if (shaderId == 0) {
        return 0;
    }
    const std::optional<std::string> source = readWholeFile(sourcePath);
    if (!source) {
        std::printf("Cannot read shader source: %s\n", sourcePath.c_str());
        return 0;
    }
    // std::string keeps a terminating zero behind the last byte, so no length array is needed.
    const char *text = source->c_str();
    glShaderSource(shaderId, 1, &text, nullptr);
    glCompileShader(shaderId);
    GLint status = 0;
    glGetShaderiv(shaderId, GL_COMPILE_STATUS, &status);
    if (status != 0) {
        return shaderId;
    }
    printCompileLog(shaderId);
    return 0;
}

void Shader::deleteShader(GLuint shader) {
    glDeleteShader(shader);
}
