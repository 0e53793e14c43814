// Translation of stage texts to GLSL ES 3.00 and HLSL: the worked examples,
// the records each translation leaves on the Shader, and golden sources.
// A golden file that differs (or is missing) is written to the build
// folder's golden/ for a look and an update.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/kesp_shader.h"

namespace {

// Takes the characters up to the terminator, so results compare as ordinary strings.
std::string Str(const String& s) { return std::string(s.c(), static_cast<size_t>(s.TerminatedLength())); }

// The translator reads the stage from the shader, so it must be set before the call. Masks,
// pending references, variables and formats stay on the shader, so a second call on the same
// object adds to what the first left.
std::string Glsl(Shader& shader, int stage, const char* text) {
    shader.mStage = static_cast<int8_t>(stage);
    return Str(shader.MakeGLSL(text));
}

// As with Glsl, the stage is chosen through mStage and the records remain on the shader passed in.
std::string Hlsl(Shader& shader, int stage, const char* text) {
    shader.mStage = static_cast<int8_t>(stage);
    return Str(shader.MakeHLSL(text));
}

// The smallest text that uses all four blocks. Both targets translate it, so the two expected
// outputs can be read side by side.
const char* const kExample =
    "global { combomatrix M; } input { xyz p; } vertex { xyz pos; } main() { vertex.pos = mul(input.p,M); }";

// Follows one text through the GLSL path: the dots of input and vertex members become underscores,
// mul becomes a product, and the xyz varying is also assigned to gl_Position.
TEST(ShaderGlsl, WorkedExampleLineForLine) {
    Shader shader;
    EXPECT_EQ(Glsl(shader, 0, kExample),
              "#version 300 es\n"
              "precision mediump float;\n"
              "uniform mat4 M;\n"
              "layout (location=0) in vec4 input_p;\n"
              "out vec4 vertex_pos;\n"
              "void main()\n"
              "{\n"
              "vertex_pos = (input_p*M);\n"
              "gl_Position=vertex_pos;\n"
              "}\n");
    EXPECT_EQ(shader.mStages[0].mMask, 0x10u);
    // GLSL references are known only after the platform has built the shader. The slot holds -1
    // until then, and the pending entry keeps the address to fill in.
    EXPECT_EQ(shader.mStages[0].mSlot[6], -1);
    ASSERT_EQ(shader.mPending.mSize, 1);
    EXPECT_EQ(Str(shader.mPending[0].mName), "M");
    // The target points into the shader itself, so the shader must stay in place until the
    // reference is resolved.
    EXPECT_EQ(shader.mPending[0].mTarget, &shader.mStages[0].mSlot[6]);
    ASSERT_EQ(shader.mVertexFormats.mSize, 1);
    EXPECT_STREQ(shader.mVertexFormats[0], "xyz");
    ASSERT_EQ(shader.mVariables.mCount, 1);
    EXPECT_EQ(Str(shader.mVariables[0]->mName), "M");
    EXPECT_EQ(shader.mVariables[0]->mReference, -1);
}

// In HLSL the translator hands out the registers itself. Slot 6 therefore gets its final value, 0
// for c0, during translation, and nothing is left pending.
TEST(ShaderHlsl, WorkedExampleLineForLine) {
    Shader shader;
    EXPECT_EQ(Hlsl(shader, 0, kExample),
              "float4x4 M : register(c0);\n"
              "struct _VERTEX\n"
              "{\n"
              "float4 pos : POSITION;\n"
              "};\n"
              "_VERTEX main(in float4 p : POSITION)\n"
              "{\n"
              "_VERTEX vertex;\n"
              "vertex.pos = mul(p,M);\n"
              "return vertex;\n"
              "}\n");
    EXPECT_EQ(shader.mStages[0].mMask, 0x10u);
    EXPECT_EQ(shader.mStages[0].mSlot[6], 0);
    EXPECT_EQ(shader.mPending.mSize, 0);
    ASSERT_EQ(shader.mVertexFormats.mSize, 1);
    EXPECT_STREQ(shader.mVertexFormats[0], "xyz");
}

// Covers globals with a layout, with an initial value and of sampler type, and varyings of several
// types. An initial value turns the uniform into a const.
TEST(ShaderGlsl, DeclarationEdgeCases) {
    Shader shader;
    const std::string out = Glsl(shader, 0,
                                 "global { layout(std140) B; layout(x) gG.zbias; worldmatrix W = x; sampler S0; "
                                 "sampler S1; float plain; } "
                                 "vertex { int i; gG.flags f; rgba r; xy first; xyz second; }");
    EXPECT_NE(out.find("\nlayout(std140) B;\n"), std::string::npos);
    EXPECT_NE(out.find("\nconst mat4 W = x;\n"), std::string::npos);
    EXPECT_NE(out.find("\nuniform sampler2D S0;\nuniform sampler2D S1;\nuniform float plain;\n"), std::string::npos);
    EXPECT_NE(out.find("\nflat out int vertex_i;\nflat out int vertex_f;\nout uint vertex_r;\n"), std::string::npos);
    // The first position varying wins, a "vec2" one as written.
    EXPECT_NE(out.find("gl_Position=vertex_first;\n"), std::string::npos);
    // Built-ins count whatever their qualifier; samplers set 0x80; the layout
    // global and the sampler get no reference of their own.
    EXPECT_EQ(shader.mStages[0].mMask, 0x1u | 0x80u);
    std::vector<std::string> names;
    for (int i = 0; i < shader.mPending.mSize; ++i) names.push_back(Str(shader.mPending[i].mName));
    // The name is everything after the type, so "W = x" keeps its initial value. Samplers are
    // queued after the other globals, although S0 and S1 are declared before plain.
    EXPECT_EQ(names, (std::vector<std::string>{"W = x", "plain", "S0", "S1"}));
    ASSERT_EQ(shader.mSamplers.mSize, 2);
    // Sampler references are written into the sampler list and not into a stage slot.
    EXPECT_EQ(shader.mPending[2].mTarget, &shader.mSamplers[0]);
    EXPECT_EQ(shader.mPending[3].mTarget, &shader.mSamplers[1]);
    // All six globals are recorded as variables, including the two with a layout that get no
    // reference.
    EXPECT_EQ(shader.mVariables.mCount, 6);
}

// A braced list becomes a GLSL array constructor. In the first case the type float and the "[3]"
// from the name form "float[3]", and {1,2,3} becomes (1,2,3). The type is translated before it is
// used, so float2 gives "vec2[2]".
TEST(ShaderGlsl, ArrayConstantAndUnclosedBrackets) {
    struct Case {
        const char* global;
        const char* line;
    } cases[] = {
        {"float w[3]={1,2,3}", "const float w[3]=float[3](1,2,3);"},
        {"float2 v[2] = {float2(1,2), float2(3,4)}", "const vec2 v[2] =vec2[2](float2(1,2), float2(3,4));"},
        // Unclosed "[": to the end of the name.
        {"float w[3={1,2}", "const float w[3=float[3={1,2}](1,2);"},
        // The statement split leaves a "{" without its closer.
        {"float w{1;2}", "const float w{1=float[](1);"},
        {"float w{;}", "const float w{=float[]();"},
        // A declaration without a blank has an empty name.
        {"float", "uniform float ;"},
    };
    for (const Case& c : cases) {
        // A fresh shader for each case keeps the records of earlier ones out.
        Shader shader;
        const std::string text = std::string("global { ") + c.global + "; }";
        // The newlines on both sides make the match cover the whole output line and not just a
        // part of it.
        EXPECT_NE(Glsl(shader, 0, text.c_str()).find(std::string("\n") + c.line + "\n"), std::string::npos) << c.global;
    }
}

// Pending entries hold addresses inside the sampler list. When the pixel stage adds B and C, the
// list may move its storage, so the entry made for A in the vertex stage has to be moved along
// with it.
TEST(ShaderGlsl, SamplersOfBothStagesShareTheListAndSurviveItsGrowth) {
    Shader shader;
    Glsl(shader, 0, "global { sampler A; }");
    Glsl(shader, 1, "global { sampler A; sampler B; sampler C; }");
    // A occurs in both stages but is listed once, which leaves A, B and C.
    ASSERT_EQ(shader.mSamplers.mSize, 3);
    // Every sampler target lies inside the list as it is now.
    for (int i = 0; i < shader.mPending.mSize; ++i) {
        EXPECT_GE(shader.mPending[i].mTarget, shader.mSamplers.mData);
        EXPECT_LT(shader.mPending[i].mTarget, shader.mSamplers.mData + 3);
    }
    // This entry is the oldest, queued when the list held only A, so it shows that earlier targets
    // follow the list.
    EXPECT_EQ(shader.mPending[0].mTarget, &shader.mSamplers[0]);
    EXPECT_EQ(shader.mStages[0].mMask, 0x80u);
    EXPECT_EQ(shader.mStages[1].mMask, 0x80u);
}

// Vertex formats describe the vertex buffer, so only the vertex stage adds them.
TEST(ShaderGlsl, PixelStageInputsAddNoVertexFormats) {
    Shader shader;
    const std::string out = Glsl(shader, 1, "input { rgba c; } main() { pixel = input.c; }");
    EXPECT_EQ(shader.mVertexFormats.mSize, 0);
    // An rgba input arrives as one packed uint under the helper name input_rgba_c. The code then
    // unpacks it into a vec4 called input_c, lowest byte first and each divided by 255, so the
    // body can use it like any other colour.
    EXPECT_NE(out.find("layout (location=0) in uint input_rgba_c;\nout vec4 pixel;\n"), std::string::npos);
    EXPECT_NE(out.find("\nvec4 input_c=vec4(float(((input_rgba_c)&0x000000FFu))/255.0f,"), std::string::npos);
}

// Follows the register count. M takes four registers from c0, so F is at c4 and L at c5. The
// sampler and the constant K take none.
TEST(ShaderHlsl, RegistersSemanticsAndTexCoordNumbering) {
    Shader shader;
    const std::string out = Hlsl(shader, 0,
                                 "global { matrix M; float4 F; sampler S; float K = 2; gG.lookat L; } "
                                 "input { rgba a; color b; uv t; uv u; } "
                                 "vertex { uv t; float4 x; depth d; float y; }");
    EXPECT_NE(out.find("float4x4 M : register(c0);\nfloat4 F : register(c4);\nsampler S;\n"
                       "static const float K = 2;\nfloat3 L : register(c5);\n"),
              std::string::npos);
    // A varying without a semantic takes the next texture coordinate: t has 0, so x gets 1 and y
    // gets 2. The depth between them has its own numbering.
    EXPECT_NE(out.find("float2 t : TEXCOORD0;\nfloat4 x  : TEXCOORD1;\nfloat d : DEPTH0;\nfloat y  : TEXCOORD2;\n"),
              std::string::npos);
    // The numbering starts again for the input block, so t is TEXCOORD0 here as well as in the
    // struct.
    EXPECT_NE(out.find("_VERTEX main(in float4 a : COLOR0,in float4 b : COLOR1,in float2 t : TEXCOORD0,"
                       "in float2 u : TEXCOORD1)\n"),
              std::string::npos);
    ASSERT_EQ(shader.mVariables.mCount, 5);
    // Every global records the next free register, even if it uses none. S and K therefore hold 5,
    // the same number that L really takes.
    const int registers[] = {0, 4, 5, 5, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shader.mVariables[i]->mReference, registers[i]) << i;
    // Only the look-at built-in sets a bit. Unlike in GLSL, the HLSL sampler leaves the mask, the
    // sampler list and the pending list untouched.
    EXPECT_EQ(shader.mStages[0].mMask, 0x8000u);
    EXPECT_EQ(shader.mStages[0].mSlot[15], 5);
    EXPECT_EQ(shader.mSamplers.mSize, 0);
    EXPECT_EQ(shader.mPending.mSize, 0);
    // Formats keep the declaration order and repeat for equal types, one for each input member.
    const std::vector<std::string> formats{"rgba", "color", "uv", "uv"};
    ASSERT_EQ(shader.mVertexFormats.mSize, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shader.mVertexFormats[i], formats[i]);
}

TEST(ShaderHlsl, TexCoordRuleReadsOneCharacter) {
    // Eleven "uv" members take TEXCOORD0 to TEXCOORD10; the last counts as 1 + 1.
    std::string text = "vertex {";
    for (int i = 0; i < 11; ++i) text += " uv a" + std::to_string(i) + ";";
    text += " float b; }";
    Shader shader;
    // Stage 1 turns the vertex block into parameters of main, which is why the expected text has
    // the "in float2" form.
    const std::string out = Hlsl(shader, 1, text.c_str());
    EXPECT_NE(out.find("in float2 a10 : TEXCOORD10,in float b : TEXCOORD10)"), std::string::npos);
}

TEST(ShaderHlsl, VertexStageWithoutVaryingsAndPixelMain) {
    Shader shader;
    // The type xy has no semantic, so only the separating blank follows the name p.
    EXPECT_EQ(Hlsl(shader, 0, "input { xy p; } main() { x = input.p; }"),
              "_VERTEX main(in float2 p )\n{\n_VERTEX vertex;\nx = p;\nreturn vertex;\n}\n");
    // The pixel main takes the varyings as parameters, declares a local pixel, and returns it
    // under the COLOR0 semantic.
    EXPECT_EQ(Hlsl(shader, 1, "vertex { float4 c; } main() { output.a = vertex.c; pixel = mix(a, b, t); }"),
              "float4 main(in float4 c : TEXCOORD0): COLOR0\n{\nfloat4 pixel;\noutput_a = c;\n"
              "pixel = lerp(a, b, t);\nreturn pixel;\n}\n");
}

// Returns a marker text instead of failing when the file cannot be opened. A missing golden file
// then simply compares as different, and its output is written like that of a changed one. Binary
// mode keeps the line endings as they are, since the comparison is byte for byte.
std::string ReadOrMissing(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("<missing ") + path + ">";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares one output with its golden file and leaves the actual text in the output folder if they
// differ. That folder has to exist, because ofstream does not create directories.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string expected = ReadOrMissing(std::string(ZTP_SHADER_GOLDEN) + "/" + name);
    if (expected != actual) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the failure is reported.
        std::ofstream(std::string(ZTP_SHADER_OUT) + "/" + name, std::ios::binary) << actual;
        // This failure does not end the test, so the remaining targets are still compared and
        // written in the same run.
        ADD_FAILURE() << name << " differs; the output is in " << ZTP_SHADER_OUT;
    }
}

TEST(ShaderGolden, CombinedSourcesTranslateToTheGoldenFiles) {
    for (const char* name :
         {"sprite", "array_int", "rgba0", "registers", "novarying", "uint_varying", "flags", "xy_position"}) {
        // Adds the sample's name to any failure inside this pass of the loop.
        SCOPED_TRACE(name);
        const std::string source = ReadOrMissing(std::string(ZTP_SHADER_GOLDEN) + "/" + name + ".klsl");
        String vertex, pixel;
        Shader::BuildStageTexts(source.c_str(), vertex, pixel);
        // A failed ASSERT leaves the whole test, so the samples after this one would not run.
        ASSERT_EQ(Str(vertex).substr(0, 5), "#KLSL");
        // The magic only marks a text for translation. The translators are given the text behind
        // it, so its five characters are removed here.
        vertex.Delete(0, 5);
        pixel.Delete(0, 5);
        // One shader serves both stages of a target, as in a real load, so the pixel stage meets
        // the records of the vertex stage. HLSL gets a new shader, which keeps the GLSL records
        // out of it.
        Shader glsl;
        ExpectGolden(std::string(name) + ".vert", Glsl(glsl, 0, vertex.c()));
        ExpectGolden(std::string(name) + ".frag", Glsl(glsl, 1, pixel.c()));
        Shader hlsl;
        ExpectGolden(std::string(name) + ".vs.hlsl", Hlsl(hlsl, 0, vertex.c()));
        ExpectGolden(std::string(name) + ".ps.hlsl", Hlsl(hlsl, 1, pixel.c()));
    }
}

// This source is already a single stage text, so it goes straight to the translators without the
// split or the removal of the magic. Each target has its own shader, and no vertex stage runs
// first.
TEST(ShaderGolden, PixelStageTextTranslatesToTheGoldenFiles) {
    const std::string source = ReadOrMissing(std::string(ZTP_SHADER_GOLDEN) + "/stage_pixel.klsl");
    Shader glsl, hlsl;
    ExpectGolden("stage_pixel.frag", Glsl(glsl, 1, source.c_str()));
    ExpectGolden("stage_pixel.ps.hlsl", Hlsl(hlsl, 1, source.c_str()));
}

}  // namespace
