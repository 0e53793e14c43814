// Translated GLSL compiled and linked by the OpenGL driver (Mesa under Xvfb
// in the test run), attributes bound by the vertex-format order and the
// built-in references looked up in the linked program.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/graphics/kesp_shader.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"

namespace {

// Reads in binary mode so that line ends reach the translator unchanged. A file that cannot be
// opened gives an empty string rather than an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ShaderGLTest : public ::testing::Test {
protected:
    // The GL calls in these tests need a current context, so the platform start-up has to come
    // before them.
    static void SetUpTestSuite() {
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
    }

    // Compiles one stage; an empty string when it compiled, else the log.
    static std::string Compile(GLenum kind, const std::string& source, GLuint& shader) {
        // The shader goes back through the reference even when compiling fails, which lets Link
        // delete it.
        shader = glCreateShader(kind);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == GL_TRUE) return std::string();
        // The zeroed buffer and the length one short of its size keep the log terminated; longer
        // logs are cut.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        return std::string("compile: ") + log;
    }

    // Compiles and links both stages; the program, or 0 with the log in error.
    static GLuint Link(const std::string& vertex, const std::string& pixel, std::string& error) {
        // Zero marks a shader that was not created. If the vertex stage fails, the pixel stage is
        // not tried and its clean-up is skipped.
        GLuint vs = 0, fs = 0;
        error = Compile(GL_VERTEX_SHADER, vertex, vs);
        if (error.empty()) error = Compile(GL_FRAGMENT_SHADER, pixel, fs);
        GLuint program = 0;
        if (error.empty()) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint ok = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (ok != GL_TRUE) {
                char log[2048] = {};
                glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
                // The prefix before the colon names the step that failed, and
                // RefusedOutputStaysRefused compares that word.
                error = std::string("link: ") + log;
                glDeleteProgram(program);
                program = 0;
            }
        }
        // Deleting an attached shader just marks it; GL keeps it until the program itself is
        // deleted.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return program;
    }

    // Splits the combined source into its two stages and translates both with the same Shader
    // object, vertex first. The vertex text is returned and the pixel text comes back through the
    // reference.
    static std::string Translate(Shader& shader, const std::string& combined, std::string& pixel) {
        String v, p;
        Shader::BuildStageTexts(combined.c_str(), v, p);
        // The first five characters of each stage text are removed before translation.
        v.Delete(0, 5);
        p.Delete(0, 5);
        // mStage must be set before each MakeGLSL call, since the call itself is not told which
        // stage it is given.
        shader.mStage = 0;
        const String vs = shader.MakeGLSL(v);
        shader.mStage = 1;
        pixel = shader.MakeGLSL(p).c();
        return vs.c();
    }
};

// A hand-written pair checks the driver by itself. If this fails too, failures in the other tests
// do not point at the translator.
TEST_F(ShaderGLTest, TheDriverTakesGlslEs300) {
    ASSERT_NE(glGetString(GL_SHADING_LANGUAGE_VERSION), nullptr);
    std::string error;
    const GLuint program =
        Link("#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n",
             "#version 300 es\nprecision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n", error);
    EXPECT_NE(program, 0u) << error;
    // GL ignores program 0, so this is harmless after a failed link.
    glDeleteProgram(program);
}

TEST_F(ShaderGLTest, ValidGoldenSourcesCompileAndLink) {
    for (const char* name : {"sprite", "rgba0", "registers", "novarying"}) {
        SCOPED_TRACE(name);
        // A new Shader for each source keeps anything gathered from one translation out of the
        // next.
        Shader shader;
        std::string pixel;
        const std::string vertex =
            Translate(shader, ReadFile(std::string(ZTP_SHADER_GOLDEN) + "/" + name + ".klsl"), pixel);
        std::string error;
        const GLuint program = Link(vertex, pixel, error);
        // A soft check, so the remaining sources are still tried; the message carries the log and
        // both translated stages.
        EXPECT_NE(program, 0u) << error << "\n" << vertex << "\n" << pixel;
        glDeleteProgram(program);
    }
}

TEST_F(ShaderGLTest, BuiltinGlobalsAreFoundInTheLinkedProgram) {
    Shader shader;
    std::string pixel;
    const std::string vertex = Translate(shader, ReadFile(std::string(ZTP_SHADER_GOLDEN) + "/sprite.klsl"), pixel);
    std::string error;
    const GLuint program = Link(vertex, pixel, error);
    ASSERT_NE(program, 0u) << error;
    // The linker may drop a uniform that has no effect on the result, and its location is then -1.
    // These names must therefore be used in the translated code, not just declared.
    for (const char* name : {"Combo", "Tint", "Now", "Base", "Detail"})
        EXPECT_GE(glGetUniformLocation(program, name), 0) << name;
    // Link does not assign attribute locations itself, so the order 0, 1, 2 results from the
    // translated source and the driver.
    EXPECT_EQ(glGetAttribLocation(program, "input_p"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "input_rgba_c"), 1);
    EXPECT_EQ(glGetAttribLocation(program, "input_t"), 2);
    glDeleteProgram(program);
}

TEST_F(ShaderGLTest, RefusedOutputStaysRefused) {
    // Output written as the translator defines it that GLSL ES does not take.
    struct Case {
        const char* name;
        const char* error;
    } cases[] = {
        {"array_int", "compile"},     // int initialisers of a float array
        {"uint_varying", "compile"},  // a uint varying without flat
        {"xy_position", "compile"},   // a vec2 assigned to gl_Position
        {"flags", "link"},            // an int uniform of different default precision per stage
    };
    // Each case must fail at its stated step. Should the translator's output or the driver change
    // so that one is accepted, this test reports it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shader shader;
        std::string pixel;
        const std::string vertex =
            Translate(shader, ReadFile(std::string(ZTP_SHADER_GOLDEN) + "/" + c.name + ".klsl"), pixel);
        std::string error;
        const GLuint program = Link(vertex, pixel, error);
        EXPECT_EQ(program, 0u);
        // Takes the text before the first colon, so "link: ..." becomes "link". An empty error
        // stays empty and matches neither word.
        EXPECT_EQ(error.substr(0, error.find(':')), c.error) << error;
    }
}

}  // namespace
