/*
 * Implements the scene-test fixture. SetUp builds the shipped Basic program, makes it current,
 * uploads the perspective projection and clears to the sky colour. TearDown releases the program,
 * resets the polygon mode and deletes each texture filed through registerTexture, removing its
 * TextureManager entry as well, so the singleton's map carries nothing into the next test.
 * uploadMatrix writes to whichever program is current, so it relies on SetUp's glUseProgram.
 */
#include "scene_gl_fixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/scene_state.h"
#include "controls/camera.h"
#include "gl_program_fixture.h"
#include "gl_texture_fixture.h"
#include "texturing/texture_manager.h"

void SceneGlTest::SetUp() {
    program = buildShippedBasicProgram();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_NE(program, 0u);
    glUseProgram(program);
    // The frame's projection: 45 is taken in radians there, so it is here.
    projection =
        glm::perspective(45.0f, float(testWindowWidth) / float(testWindowHeight), 0.1f, 10000.0f);
    uploadMatrix("projectionMatrix", projection);
    glClearColor(skyClearColour[0], skyClearColour[1], skyClearColour[2], skyClearColour[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SceneGlTest::TearDown() {
    glUseProgram(0);
    glDeleteProgram(program);
    // Puts back the default fill mode so that a test which switches to lines does not leave it set
    // for the next one.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    std::map<std::string, GLuint> &textures = TextureManager::getInstance()->textures;
    for (const std::string &name : registeredTextures) {
        // operator[] yields 0 for a name not in the map, and glDeleteTextures ignores 0; the erase
        // then removes the entry in either case.
        glDeleteTextures(1, &textures[name]);
        textures.erase(name);
    }
}

void SceneGlTest::uploadMatrix(const char *name, const glm::mat4 &matrix) {
    // The location is looked up on each call; GL silently ignores location -1 for a name the
    // program lacks.
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(matrix));
}

glm::mat4 SceneGlTest::cameraView(glm::vec3 position, float pitch, float yaw,
                                  bool withoutTranslation) {
    Camera camera;
    camera.position = position;
    camera.rotation = glm::vec3(pitch, yaw, 0.0f);
    const glm::mat4 view = camera.getViewMatrix();
    // glm::mat3 drops the translation column, and converting back to mat4 puts 1 at w, so the
    // camera position has no effect.
    return withoutTranslation ? glm::mat4(glm::mat3(view)) : view;
}

glm::mat4 SceneGlTest::modelMatrixUniform() {
    // The matrix starts as all zeros, so a read that fails cannot pass for identity.
    glm::mat4 model(0.0f);
    glGetUniformfv(program, glGetUniformLocation(program, "modelMatrix"), glm::value_ptr(model));
    return model;
}

GLuint SceneGlTest::registerTexture(const std::string &name, int width, int height,
                                    const std::vector<Rgb> &texels) {
    registeredTextures.push_back(name);
    return fileTestTexture(name, width, height, texels);
}

void SceneGlTest::expectDrawStateReleased() {
    // Only attributes 0 and 1 are checked.
    for (GLuint attribute : {0u, 1u}) {
        GLint enabled = -1;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, GL_FALSE) << "attribute " << attribute << " left enabled";
    }
    GLint boundTexture = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    EXPECT_EQ(boundTexture, 0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
}
