#include "scene/skybox.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "scene/sky_cube_faces.h"
#include "texturing/texture_manager.h"

namespace {

constexpr int floatsPerVertex = 5; // x, y, z, u, v
constexpr int verticesPerFace = 6;
constexpr GLsizei vertexStride = floatsPerVertex * sizeof(float); // bytes
constexpr std::size_t texCoordOffset = 3 * sizeof(float);         // bytes

// Face by face, corners a b c c d a.
constexpr std::array<float, 36 *floatsPerVertex> cubeVertices = [] {
    std::array<float, 36 * floatsPerVertex> vertices{};
    std::size_t next = 0;
    const auto put = [&](const SkyCubeCorner &corner, float u, float v) {
        for (const float value : {corner.x, corner.y, corner.z, u, v}) {
            vertices[next++] = value;
        }
    };
    for (const SkyCubeFace &face : skyCubeFaces) {
        put(face.a, 0.0f, 0.0f);
        put(face.b, 0.0f, 1.0f);
        put(face.c, 1.0f, 1.0f);
        put(face.c, 1.0f, 1.0f);
        put(face.d, 1.0f, 0.0f);
        put(face.a, 0.0f, 0.0f);
    }
    return vertices;
}();
static_assert(sizeof(cubeVertices) == 720, "36 vertices of five floats");

} // namespace

void Skybox::build() {
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(cubeVertices), cubeVertices.data(), GL_STATIC_DRAW);
}

// Expects the program current with a view that has no translation. Each face's wrap and
// minifying filter are set after its draw, so they take effect from the next frame on.
void Skybox::draw(GLuint program) {
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), scale);
    glUniformMatrix4fv(glGetUniformLocation(program, "modelMatrix"), 1, GL_FALSE,
                       glm::value_ptr(model));

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vertexStride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, vertexStride,
                          reinterpret_cast<const void *>(texCoordOffset));

    for (int face = 0; face < static_cast<int>(skyCubeFaces.size()); ++face) {
        TextureManager::getInstance()->bindTexture(skyCubeFaces[face].textureName);
        glDrawArrays(GL_TRIANGLES, face * verticesPerFace, verticesPerFace);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        TextureManager::getInstance()->unbindTexture();
    }

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
}
