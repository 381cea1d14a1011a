/*
 * Tests the single shared ShaderManager against a real GL driver. loadShaders scans the shader
 * folder and files one program per file name with its last three characters removed, then compiles
 * and links a .vs and .fs stage for each. Every compile, link or read failure is printed, in the
 * table's name order, and the program is filed anyway. getProgram, useProgram and deleteProgram
 * look names up exactly and leave the table unchanged for unknown names. The shipped Basic pair is
 * checked for the attribute and uniform layout the drawing code uses. Because the manager outlives
 * each test, the fixture empties its table and frees every GL object and heap object before and
 * after each test.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console_capture.h"
#include "gl_test_environment.h"
#include "shader_test_support.h"
#include "shaders/shader.h"
#include "shaders/shader_manager.h"
#include "shaders/shader_program.h"
#include "source_tree.h"

namespace {

// The manager is one instance for the whole binary, so every test starts and ends with an
// empty table. The tests free what they drop; the viewer itself never drops a program.
class ShaderManagerGLTest : public ShaderFolderTest {
protected:
    // Emptying before each test as well as after means a test that failed part way cannot leave
    // entries for the next one.
    void SetUp() override { releasePrograms(); }
    void TearDown() override { releasePrograms(); }

    void releasePrograms() {
        // Unbinding first lets the program deletions below take effect at once instead of waiting
        // until the program is no longer current.
        glUseProgram(0);
        for (auto &[name, program] : manager->programs) {
            if (program == nullptr) {
                continue;
            }
            // A test may have deleted the GL program through the manager already; its entry,
            // and the objects behind it, stay for the tests to free.
            if (glIsProgram(program->programId) == GL_TRUE) {
                glDeleteProgram(program->programId);
            }
            // Both stages are freed for each program; delete on a null stage does nothing.
            for (const Shader *stage : {program->vertexShader, program->fragmentShader}) {
                if (stage != nullptr && glIsShader(stage->shaderId) == GL_TRUE) {
                    glDeleteShader(stage->shaderId);
                }
                delete stage;
            }
            delete program;
        }
        // The table is cleared only after its objects are freed, since the loop reads the pointers
        // it holds.
        manager->programs.clear();
    }

    std::string load() {
        return captureConsole([&] { manager->loadShaders(); });
    }

    // Names come out in the table's iteration order; the cases expect byte order, with capitals
    // before small letters.
    std::vector<std::string> programNames() const {
        std::vector<std::string> names;
        for (const auto &entry : manager->programs) {
            names.push_back(entry.first);
        }
        return names;
    }

    GLint currentProgram() const {
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        return current;
    }

    // Fetched once per fixture; every call returns this same instance.
    ShaderManager *manager = ShaderManager::getInstance();
};

// The expected compile message, built from the log this driver gives for the same source.
std::string compileError(GLenum type, const char *source) {
    return "Shader Compile Error:\n" + driverCompileLog(type, source);
}

// The one-line message for a stage file that cannot be read.
std::string cannotRead(const std::string &fileName) {
    return "Cannot read shader source: " + shaderPath(fileName) + "\n";
}

// 240 letters plus a three-character extension gives a long but ordinary file name.
const std::string longName(240, 'L');

// What a folder holds, which programs the manager files for it, and what the console shows.
struct FolderCase {
    const char *name;
    bool makeFolder;
    // Files written into the shader folder, as name and contents pairs.
    std::vector<std::pair<std::string, std::string>> files;
    // Directories created inside the shader folder; each one is scanned like a file name.
    std::vector<std::string> subdirectories;
    std::vector<std::string> expectedPrograms;
    // A function, so the expected text is built while the test runs, when the GL context needed by
    // driverCompileLog exists.
    std::string (*expectedConsole)();
    // A stage that failed or could not be read gives 0, which glAttachShader refuses.
    bool attachesAFailedStage = false;
};

class ShaderFolderCaseGLTest : public ShaderManagerGLTest,
                               public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ShaderFolderCaseGLTest, FilesEveryNameAndReportsInNameOrder) {
    const FolderCase &folderCase = GetParam();
    // Only the NoFolder case leaves the folder out entirely; loading must then print nothing and
    // file nothing.
    if (folderCase.makeFolder) {
        makeDirectories(shaderPath(""));
    }
    for (const auto &[fileName, source] : folderCase.files) {
        writeShader(fileName, source);
    }
    for (const std::string &subdirectory : folderCase.subdirectories) {
        makeDirectories(shaderPath(subdirectory));
    }

    const std::string console = load();

    // A single GL_INVALID_VALUE is expected whether one stage or several gave 0.
    EXPECT_EQ(takeGlErrors(), folderCase.attachesAFailedStage
                                  ? std::vector<std::string>{"GL_INVALID_VALUE"}
                                  : std::vector<std::string>{});
    EXPECT_EQ(console, folderCase.expectedConsole());
    EXPECT_EQ(programNames(), folderCase.expectedPrograms);
    // Each filed program, failed or not, has a nonzero program id and both stages pointing at
    // name.vs and name.fs.
    for (const auto &[name, program] : manager->programs) {
        ASSERT_NE(program, nullptr) << name;
        EXPECT_NE(program->programId, 0u) << name;
        EXPECT_EQ(program->vertexShader->sourcePath, shaderPath(name + ".vs"));
        EXPECT_EQ(program->vertexShader->shaderType, static_cast<GLenum>(GL_VERTEX_SHADER));
        EXPECT_EQ(program->fragmentShader->sourcePath, shaderPath(name + ".fs"));
        EXPECT_EQ(program->fragmentShader->shaderType, static_cast<GLenum>(GL_FRAGMENT_SHADER));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ShaderFolderCaseGLTest,
    ::testing::Values(
        FolderCase{"OnePair",
                   true,
                   {{"Basic.vs", glsl::vertex}, {"Basic.fs", glsl::fragment}},
                   {},
                   {"Basic"},
                   [] { return std::string(); }},
        FolderCase{"BasicBuildsBeforeWater",
                   true,
                   {{"Water.vs", glsl::vertexWithUndeclaredName},
                    {"Water.fs", glsl::fragment},
                    {"Basic.vs", glsl::vertexWithSyntaxError},
                    {"Basic.fs", glsl::fragment}},
                   {},
                   {"Basic", "Water"},
                   [] {
                       // Basic is written after Water but reports first, because names report in
                       // sorted order, not in the order the files were written.
                       return compileError(GL_VERTEX_SHADER, glsl::vertexWithSyntaxError) +
                              compileError(GL_VERTEX_SHADER, glsl::vertexWithUndeclaredName);
                   },
                   true},
        FolderCase{"CapitalWaterBuildsBeforeSmallBasic",
                   true,
                   {{"basic.vs", glsl::vertexWithSyntaxError},
                    {"basic.fs", glsl::fragment},
                    {"Water.vs", glsl::vertexWithUndeclaredName},
                    {"Water.fs", glsl::fragment}},
                   {},
                   {"Water", "basic"},
                   [] {
                       return compileError(GL_VERTEX_SHADER, glsl::vertexWithUndeclaredName) +
                              compileError(GL_VERTEX_SHADER, glsl::vertexWithSyntaxError);
                   },
                   true},
        FolderCase{
            "StagesThatDoNotFit",
            true,
            {{"Mismatch.vs", glsl::vertex}, {"Mismatch.fs", glsl::fragmentWithMismatchedVarying}},
            {},
            {"Mismatch"},
            [] {
                // The stages compile, but the link fails; the program is still filed under
                // Mismatch.
                return "Shader Program Link Error:\n" +
                       driverLinkLog(glsl::vertex, glsl::fragmentWithMismatchedVarying);
            }},
        FolderCase{"LoneStageFile",
                   true,
                   {{"Orphan.vs", glsl::vertex}},
                   {},
                   {"Orphan"},
                   [] { return cannotRead("Orphan.fs"); },
                   true},
        FolderCase{"SubdirectoryBesideAPair",
                   true,
                   {{"Basic.vs", glsl::vertex}, {"Basic.fs", glsl::fragment}},
                   {"Extra.fs"},
                   {"Basic", "Extra"},
                   [] { return cannotRead("Extra.vs") + cannotRead("Extra.fs"); },
                   true},
        FolderCase{"NameShorterThanAnExtension",
                   true,
                   {{"ab", glsl::vertex}},
                   {},
                   {"ab"},
                   [] { return cannotRead("ab.vs") + cannotRead("ab.fs"); },
                   true},
        // Three characters go, whatever the extension: not the stem.
        FolderCase{"LongerExtensionLosesThreeCharacters",
                   true,
                   {{"Notes.txt", "notes"}},
                   {},
                   {"Notes."},
                   [] { return cannotRead("Notes..vs") + cannotRead("Notes..fs"); },
                   true},
        FolderCase{"LongName",
                   true,
                   {{longName + ".vs", glsl::vertex}, {longName + ".fs", glsl::fragment}},
                   {},
                   {longName},
                   [] { return std::string(); }},
        FolderCase{"EmptyFolder", true, {}, {}, {}, [] { return std::string(); }},
        FolderCase{"NoFolder", false, {}, {}, {}, [] { return std::string(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShaderManagerGLTest, GetInstanceAlwaysGivesTheSameManager) {
    // A second call returns the pointer the fixture took.
    EXPECT_EQ(ShaderManager::getInstance(), manager);
    EXPECT_NE(manager, nullptr);
}

TEST_F(ShaderManagerGLTest, ProgramWhoseLinkFailedIsStillHandedOut) {
    writeShader("Mismatch.vs", glsl::vertex);
    writeShader("Mismatch.fs", glsl::fragmentWithMismatchedVarying);
    load();

    const GLuint program = manager->getProgram("Mismatch");

    ASSERT_NE(program, 0u);
    // The handed-out id is the one stored in the table entry.
    EXPECT_EQ(program, manager->programs.at("Mismatch")->programId);
    GLint status = GL_TRUE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_FALSE);
}

class LoadedBasicGLTest : public ShaderManagerGLTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so the table is empty before Basic is loaded.
        ShaderManagerGLTest::SetUp();
        writeShader("Basic.vs", glsl::vertex);
        writeShader("Basic.fs", glsl::fragment);
        ASSERT_EQ(load(), "");
        basic = manager->getProgram("Basic");
        ASSERT_NE(basic, 0u);
    }

    GLuint basic = 0;
};

TEST_F(LoadedBasicGLTest, UnknownNameGivesZeroAndAddsNoEntry) {
    // An unknown name gives 0, and looking it up adds no entry.
    EXPECT_EQ(manager->getProgram("Water"), 0u);
    // Names compare exactly, letter case included.
    EXPECT_EQ(manager->getProgram("basic"), 0u);
    EXPECT_EQ(programNames(), std::vector<std::string>{"Basic"});
}

TEST_F(LoadedBasicGLTest, UseProgramMakesTheNamedProgramCurrent) {
    manager->useProgram("Basic");

    // The program becomes current under GL_CURRENT_PROGRAM.
    EXPECT_EQ(currentProgram(), static_cast<GLint>(basic));
}

TEST_F(LoadedBasicGLTest, UseProgramOfUnknownNameLeavesTheCurrentProgram) {
    glUseProgram(basic);

    manager->useProgram("Water");

    EXPECT_EQ(currentProgram(), static_cast<GLint>(basic));
    EXPECT_EQ(programNames(), std::vector<std::string>{"Basic"});
}

TEST_F(LoadedBasicGLTest, DeleteProgramReleasesTheProgramButKeepsItsEntry) {
    glUseProgram(basic);

    manager->deleteProgram("Basic");

    // Deleting also clears the current program.
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_EQ(glIsProgram(basic), GL_FALSE);
    // The entry still returns the deleted name; releasePrograms then checks glIsProgram before
    // deleting again.
    EXPECT_EQ(manager->getProgram("Basic"), basic);
}

TEST_F(LoadedBasicGLTest, DeleteProgramOfUnknownNameMakesNoGlCall) {
    glUseProgram(basic);

    manager->deleteProgram("Water");

    // A glUseProgram(0) would have cleared the current program.
    EXPECT_EQ(currentProgram(), static_cast<GLint>(basic));
    EXPECT_EQ(glIsProgram(basic), GL_TRUE);
    EXPECT_EQ(programNames(), std::vector<std::string>{"Basic"});
}

TEST_F(ShaderManagerGLTest, ShippedBasicPairMeetsTheDrawingContract) {
    // The real Basic shaders from the source tree are copied into the test folder, so loading uses
    // the same code path as any other pair.
    const std::string shipped = sourceDirectory() + "/Resources/Shaders/";
    writeShader("Basic.vs", readFile(shipped + "Basic.vs"));
    writeShader("Basic.fs", readFile(shipped + "Basic.fs"));

    EXPECT_EQ(load(), "");

    const GLuint basic = manager->getProgram("Basic");
    ASSERT_NE(basic, 0u);
    GLint status = GL_FALSE;
    glGetProgramiv(basic, GL_LINK_STATUS, &status);
    ASSERT_EQ(status, GL_TRUE);
    // The drawing code relies on position at location 0 and texCoord at location 1.
    EXPECT_EQ(glGetAttribLocation(basic, "position"), 0);
    EXPECT_EQ(glGetAttribLocation(basic, "texCoord"), 1);

    std::map<std::string, GLenum> uniformTypes;
    GLint uniformCount = 0;
    glGetProgramiv(basic, GL_ACTIVE_UNIFORMS, &uniformCount);
    for (GLint index = 0; index < uniformCount; ++index) {
        // The buffer size is passed to GL, so a longer name would be cut to fit.
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(basic, static_cast<GLuint>(index), sizeof name, nullptr, &size, &type,
                           name);
        // A size of 1 means the uniform is not an array.
        EXPECT_EQ(size, 1) << name;
        uniformTypes[name] = type;
    }
    for (const char *matrix : {"modelMatrix", "viewMatrix", "projectionMatrix"}) {
        // Each matrix must be present exactly once and be a 4 x 4 float matrix.
        ASSERT_EQ(uniformTypes.count(matrix), 1u) << matrix;
        EXPECT_EQ(uniformTypes[matrix], static_cast<GLenum>(GL_FLOAT_MAT4)) << matrix;
    }
}

} // namespace
