// The shader meta-language: stage texts from a combined text, the type
// vocabulary and the rewriting of statements for each target.

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/kesp_shader.h"

namespace {

// Copies the characters up to the terminator into a std::string, so that failed comparisons print
// readable text.
std::string S(const String& s) { return std::string(s.c(), static_cast<size_t>(s.TerminatedLength())); }

struct Stages {
    std::string vertex, pixel;
};

// Runs the splitter, which fills both stage texts through its reference parameters, and returns
// them as a pair.
Stages Build(const char* text) {
    String vertex, pixel;
    Shader::BuildStageTexts(text, vertex, pixel);
    return {S(vertex), S(pixel)};
}

// Shows where each block goes. The info block is dropped, the input block reaches only the vertex
// text, and global and vertex blocks reach both. vsmain and psmain each become main() in their own
// stage, and other functions follow main in both texts. The output order is fixed, and line breaks
// inside bodies are gone.
TEST(ShaderSource, CombinedTextBuildsBothStageTextsByteForByte) {
    const Stages s = Build(
        "global { combomatrix M; float4 tint; }\n"
        "info { anything at all }\n"
        "input { xyz p; uv t; }\n"
        "vertex { xyz pos; uv t; }\n"
        "vsmain() { vertex.pos = mul(input.p, M);\n vertex.t = input.t; }\n"
        "psmain() { pixel = tint; }\n"
        "float4 Shade(float4 c) { return c * tint; }\n");
    EXPECT_EQ(s.vertex,
              "#KLSLglobal {combomatrix M; float4 tint;}\r\n"
              "input {xyz p; uv t;}\r\n"
              "vertex {xyz pos; uv t;}\r\n"
              "main() {vertex.pos = mul(input.p, M); vertex.t = input.t;}\r\n"
              "float4 Shade(float4 c){return c * tint;}\r\n");
    EXPECT_EQ(s.pixel,
              "#KLSLglobal {combomatrix M; float4 tint;}\r\n"
              "vertex {xyz pos; uv t;}\r\n"
              "main() {pixel = tint;}\r\n"
              "float4 Shade(float4 c){return c * tint;}\r\n");
}

// An empty input block is left out like an absent one. The vertex block and main are written even
// when empty, which the pixel text shows here, as there is no psmain.
TEST(ShaderSource, EmptyOrAbsentInputAddsNoInputBlock) {
    for (const char* text : {"global { float a; } input { } vsmain { x; }", "global { float a; } vsmain { x; }"}) {
        const Stages s = Build(text);
        EXPECT_EQ(s.vertex, "#KLSLglobal {float a;}\r\nvertex {}\r\nmain() {x;}\r\n") << text;
        EXPECT_EQ(s.pixel, "#KLSLglobal {float a;}\r\nvertex {}\r\nmain() {}\r\n") << text;
    }
}

TEST(ShaderSource, BlockNamesAndTheirEdgeCases) {
    struct Case {
        const char* text;
        // Only the vertex text is compared. Blocks that are not keywords would appear after main,
        // as the joined name in the first case does.
        const char* vertex;
    } cases[] = {
        // A magic line without ";" joins the first block's name: no global block.
        {"#KLSL\nglobal { float a; }", "#KLSLglobal {}\r\nvertex {}\r\nmain() {}\r\n#KLSLglobal{float a;}\r\n"},
        {"#KLSL;\nglobal { float a; }", "#KLSLglobal {float a;}\r\nvertex {}\r\nmain() {}\r\n"},
        // vsmain in any case and as a prefix; the last keyword block wins.
        {"VSMAIN { a; } vsMainly() { b; }", "#KLSLglobal {}\r\nvertex {}\r\nmain() {b;}\r\n"},
        // Two global blocks: the second only.
        {"global { float a; } global { float b; }", "#KLSLglobal {float b;}\r\nvertex {}\r\nmain() {}\r\n"},
        // A line comment ends at its line (runs of blanks are merged before
        // comments go); slash-star is no comment.
        {"vsmain { a; // gone; \n b; /* c; */ }", "#KLSLglobal {}\r\nvertex {}\r\nmain() {a;  b; /* c; */}\r\n"},
        // Parsing stops at a brace with an empty name.
        {"global { float a; }{ x; } vsmain { y; }", "#KLSLglobal {float a;}\r\nvertex {}\r\nmain() {}\r\n"},
        // A body without its closing brace ends the text.
        {"vsmain { y; } global { float a; ", "#KLSLglobal {}\r\nvertex {}\r\nmain() {y;}\r\n"},
        {"", "#KLSLglobal {}\r\nvertex {}\r\nmain() {}\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Build(c.text).vertex, c.vertex) << c.text;
}

// Each row gives a type as written in the meta-language and what the GLSL, HLSL, size, semantic
// and vertex format functions make of it. A type outside the vocabulary, such as half3, stays as
// it is.
TEST(ShaderSource, TypeVocabulary) {
    struct Row {
        const char* type;
        const char* glsl;
        const char* hlsl;
        // Counts constant registers: 4 for a matrix, 0 for a sampler and 1 for the rest. The HLSL
        // translation adds these up to number its registers.
        int size;  // of the HLSL type
        // An empty suffix means that the type has no semantic of its own.
        const char* suffix;
        // "?" stands for a type without a vertex format. The numbered "rgba0" shares the format
        // "rgba".
        const char* format;
    } rows[] = {
        {"matrix", "mat4", "float4x4", 4, "", "?"},
        {"worldmatrix", "mat4", "float4x4", 4, "", "?"},
        {"viewmatrixn", "mat4", "float4x4", 4, "", "?"},
        {"billboardmatrix", "mat4", "float4x4", 4, "", "?"},
        {"worldviewmatrix", "mat4", "float4x4", 4, "", "?"},
        {"xyz", "vec4", "float4", 1, ": POSITION", "xyz"},
        {"XYZ", "vec4", "float4", 1, ": POSITION", "xyz"},
        {"xy", "vec2", "float2", 1, "", "xy"},
        {"normal", "vec4", "float4", 1, ": NORMAL", "normal"},
        {"rgba", "uint", "float4", 1, ": COLOR0", "rgba"},
        {"rgba0", "uint", "float4", 1, ": COLOR0", "rgba"},
        {"color", "vec4", "float4", 1, ": COLOR0", "color"},
        {"uv", "vec2", "float2", 1, ": TEXCOORD0", "uv"},
        {"tangent", "vec3", "float3", 1, ": TANGENT", "?"},
        {"binormal", "vec3", "float3", 1, ": BINORMAL", "?"},
        {"screenpos", "vec2", "float2", 1, ": VPOS", "?"},
        {"depth", "float", "float", 1, ": DEPTH0", "?"},
        {"z_out", "float", "float", 1, ": DEPTH0", "?"},
        {"sampler", "sampler2D", "sampler", 0, "", "?"},
        {"float2", "vec2", "float2", 1, "", "?"},
        {"float3", "vec3", "float3", 1, "", "?"},
        {"float4", "vec4", "float4", 1, "", "?"},
        {"vector", "vec3", "float3", 1, "", "?"},
        {"point", "vec2", "float2", 1, "", "?"},
        {"uint", "uint", "uint", 1, "", "uint"},
        {"float", "float", "float", 1, "", "float"},
        {"int", "int", "int", 1, "", "int"},
        {"gG.color", "vec4", "float4", 1, "", "?"},
        {"gG.zbias", "float", "float", 1, "", "?"},
        {"gG.time", "float", "float", 1, "", "?"},
        {"gG.alphathreshold", "float", "float", 1, "", "?"},
        {"gG.saturation", "float", "float", 1, "", "?"},
        {"gG.shaderdata", "vec4", "float4", 1, "", "?"},
        {"gG.shaderdata2", "vec4", "float4", 1, "", "?"},
        {"gG.lookat", "vec3", "float3", 1, "", "?"},
        {"gG.resolution", "vec4", "float4", 1, "", "?"},
        {"gG.flags", "int", "int", 1, "", "?"},
        {"half3", "half3", "half3", 1, "", "?"},
    };
    for (const Row& r : rows) {
        // The two fix functions change their argument in place, so each target needs its own copy.
        String glsl = r.type, hlsl = r.type;
        Shader::FixGLSLType(glsl);
        Shader::FixHLSLType(hlsl);
        // GetHLSLTypeSuffix counts upwards on the shader. With one shared shader, the second
        // colour row would get COLOR1 instead of COLOR0.
        Shader shader;  // fresh counters
        EXPECT_EQ(S(glsl), r.glsl) << r.type;
        EXPECT_EQ(S(hlsl), r.hlsl) << r.type;
        // The size is asked of the translated type, while the suffix and format below take the
        // original name. "worldmatrix" must have become "float4x4" before it can count as 4.
        EXPECT_EQ(Shader::GetHLSLTypeSize(hlsl), r.size) << r.type;
        EXPECT_EQ(S(shader.GetHLSLTypeSuffix(r.type)), r.suffix) << r.type;
        EXPECT_STREQ(Shader::TypeToVertexFormat(r.type), r.format) << r.type;
    }
}

// "rgba" and "color" draw on the same counter, so a color after an rgba becomes COLOR1. Texture
// coordinates and depth count separately, and a position has no number. Each counter ends at the
// next free number: two colours leave 2.
TEST(ShaderSource, NumberedSemanticsCountPerKind) {
    Shader shader;
    EXPECT_EQ(S(shader.GetHLSLTypeSuffix("rgba")), ": COLOR0");
    EXPECT_EQ(S(shader.GetHLSLTypeSuffix("uv")), ": TEXCOORD0");
    EXPECT_EQ(S(shader.GetHLSLTypeSuffix("color")), ": COLOR1");
    EXPECT_EQ(S(shader.GetHLSLTypeSuffix("depth")), ": DEPTH0");
    EXPECT_EQ(S(shader.GetHLSLTypeSuffix("uv")), ": TEXCOORD1");
    EXPECT_EQ(S(shader.GetHLSLTypeSuffix("xyz")), ": POSITION");
    EXPECT_EQ(shader.mColorCounter, 2);
    EXPECT_EQ(shader.mTexCoordCounter, 2);
    EXPECT_EQ(shader.mDepthCounter, 1);
}

// Rewrites a copy, as the fixer works in place. No Shader object is needed, because the result
// depends on the code alone.
std::string Glsl(const char* code) {
    String s = code;
    Shader::FixGLSLCodeBlock(s);
    return S(s);
}

// The pixel flag is passed on because member access is rewritten differently in the two stages.
std::string Hlsl(const char* code, bool pixel) {
    String s = code;
    Shader::FixHLSLCodeBlock(s, pixel);
    return S(s);
}

// The replacements are plain text substitutions, so longer names must go first. If "pixel.pos" ran
// before "pixel.pos2D", the latter would end as "gl_FragCoord.xyz2D". Likewise "pixel.zdepth" has
// to be gone before the bare "zdepth" becomes gl_FragDepth. For mul, the name is removed, the
// first comma at its own nesting level becomes "*", and anything from a second such comma up to
// the closer is dropped. Blanks after the comma stay, as in "(a* b)".
TEST(ShaderSource, GlslRewritingStepsInOrder) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"output.a = input.b + vertex.c + global.d", "output_a = input_b + vertex_c + d"},
        {"pixel.zdepth + pixel.pos2D.x + pixel.pos.z", "gl_FragCoord.z + gl_FragCoord.xy.x + gl_FragCoord.xyz.z"},
        // "pixel.pos" inside a longer member name: the rest stays behind.
        {"pixel.position", "gl_FragCoord.xyzition"},
        {"zdepth = 1", "gl_FragDepth = 1"},
        {"(gG.flags & FLAG_RENDERTO)", "(gG.flags & 1)"},
        {"tex2D(s, uv) + lerp(a, b, t) + frac(x)", "texture(s, uv) + mix(a, b, t) + fract(x)"},
        {"float4 a; float3 b; float2 c; matrix m", "vec4 a; vec3 b; vec2 c; mat4 m"},
        // Inside identifiers too, and case counts.
        {"myfloat4x = worldmatrix + Float4", "myvec4x = worldmat4 + Float4"},
        // mul in any case, nested, with three arguments, and as an identifier end.
        {"mul(a,b)", "(a*b)"},
        {"MUL(a, b)", "(a* b)"},
        {"mul(mul(a,b),c)", "((a*b)*c)"},
        {"mul(f(a,b),c)", "(f(a,b)*c)"},
        {"mul(a,b,c)", "(a*b)"},
        {"mul(\"x,y\",z)", "(\"x,y\"*z)"},
        {"summul(a,b)", "sum(a*b)"},
        {"mul(a)", "(a*)"},
        // Without a closer: the name goes, nothing else.
        {"mul(a,b", "(a,b"},
        {"mul(", "("},
        {"x = mul(input.p, global.M)", "x = (input_p* M)"},
    };
    // Streams the input, so a failure names its case.
    for (const Case& c : cases) EXPECT_EQ(Glsl(c.in), c.out) << c.in;
}

// "input." and "global." vanish in both stages. "vertex." stays in the vertex stage, where main
// fills a local struct of that name, but goes in the pixel stage, where the varyings are
// parameters of main. "output." becomes "output_" only in the pixel stage. The other replacements
// are case-sensitive, and mul is left alone because HLSL has it built in.
TEST(ShaderSource, HlslRewritingStepsInOrder) {
    struct Case {
        const char* in;
        bool pixel;
        const char* out;
    } cases[] = {
        {"output.a = input.b + vertex.c + global.d", false, "output.a = b + vertex.c + d"},
        {"output.a = input.b + vertex.c + global.d", true, "output_a = b + c + d"},
        {"mix(a, b, t)", false, "lerp(a, b, t)"},
        {"if (a < 0) discard", true, "if (a < 0) clip(-1)"},
        {"Mix(a) + DISCARD", true, "Mix(a) + DISCARD"},
        {"mul(a,b)", false, "mul(a,b)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hlsl(c.in, c.pixel), c.out) << c.in;
}

}  // namespace
