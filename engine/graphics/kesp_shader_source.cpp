// Shader: the meta-language itself: reading a combined text into two stage
// texts, the type vocabulary and the statement rewriting of each target.

#include <string>

#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"
#include "engine/graphics/shader_text.h"

namespace shader_text {

// Supplies the vocabulary of the shader meta-language and the text rewriting both translators rely
// on. Load takes a combined text, BuildStageTexts cuts it into a vertex and a pixel text in the
// same block syntax, and the overload of Load for two texts takes over. MakeGLSL and MakeHLSL look
// types up in kTypes and kBuiltins and pass function headers and statements through
// FixGLSLCodeBlock or FixHLSLCodeBlock. GetHLSLTypeSuffix depends on counters kept in the Shader,
// so declarations have to be asked about once per pass and in order.
bool SameI(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        // Just A to Z are folded ('A' 65 becomes 'a' 97). Bytes above 127 have to match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        // Reached with both strings at their end. A shorter string already differs at its
        // terminator, so neither is read past it.
        if (x == 0) return true;
    }
}

// A text shorter than the prefix fails at its terminator, which cannot equal a prefix character.
// An empty prefix matches any text.
bool StartsI(const String& text, const char* prefix) {
    const char* t = text.c();
    for (; *prefix; ++t, ++prefix) {
        unsigned char x = static_cast<unsigned char>(*t);
        unsigned char y = static_cast<unsigned char>(*prefix);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string Std(const String& s) { return std::string(s.c(), static_cast<size_t>(s.TerminatedLength())); }

String FromStd(const std::string& s) {
    String out;
    out.SetBytes(s.data(), static_cast<int>(s.size()));
    return out;
}

void ReplaceAll(std::string& text, const char* from, const char* to) {
    const size_t n = std::char_traits<char>::length(from);
    const size_t m = std::char_traits<char>::length(to);
    // An empty pattern matches at every position, so the loop would not end.
    if (n == 0) return;
    size_t at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, n, to);
        // Continues behind the inserted text, so a replacement that contains the pattern is not
        // replaced again.
        at = text.find(from, at + m);
    }
}

void Split(const String& piece, String& type, String& name) {
    const int space = piece.Find(' ');
    // "float4 tint" splits into "float4" and "tint". A piece without a blank is taken as a type
    // alone.
    if (space < 0) {
        type = piece;
        name = String();
        return;
    }
    type = piece.GetSubString(0, space);
    name = piece.GetSegmentAfter(' ');
}

void Statements(const String& body, Array<String>& out) {
    // Tokenizing works on a copy because the caller's body is const.
    String copy = body;
    copy.TokenizeCode(';', out);
}

int Matching(const std::string& text, size_t open, char openChar, char closeChar) {
    // Counts the openers met after the one at open, which itself is not counted. In "(a(b)c)" with
    // open = 0 the depth rises at 2, falls at 4, and the closer at 6 is returned. Quotes get no
    // special treatment.
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == openChar) {
            ++depth;
        } else if (text[i] == closeChar) {
            if (depth == 0) return static_cast<int>(i);
            --depth;
        }
    }
    return -1;
}

}  // namespace shader_text

using namespace shader_text;

namespace {

// One meta type under its alternative spellings, with its meaning in each target. Unfilled name
// entries are null and skipped by FindType. The matrix row uses up all ten, so another spelling
// there needs a larger array.
struct TypeRow {
    const char* names[10];
    const char* glsl;    // null: unchanged
    const char* hlsl;    // null: unchanged
    const char* suffix;  // "" none; "%d" forms count
    // Must be non-zero exactly when suffix contains %d, because GetHLSLTypeSuffix returns the
    // suffix of a counter 0 row unformatted.
    int counter;         // 0 none, 1 colour, 2 texture coordinate, 3 depth
    const char* format;
};

const TypeRow kTypes[] = {
    {{"matrix", "worldmatrix", "viewmatrix", "projectionmatrix", "worldmatrixn", "viewmatrixn", "projectionmatrixn",
      "combomatrix", "billboardmatrix", "worldviewmatrix"},
     "mat4",
     "float4x4",
     "",
     0,
     "?"},
    {{"xyz"}, "vec4", "float4", ": POSITION", 0, "xyz"},
    {{"xy"}, "vec2", "float2", "", 0, "xy"},
    {{"normal"}, "vec4", "float4", ": NORMAL", 0, "normal"},
    {{"rgba", "rgba0"}, "uint", "float4", ": COLOR%d", 1, "rgba"},
    {{"color"}, "vec4", "float4", ": COLOR%d", 1, "color"},
    {{"uv"}, "vec2", "float2", ": TEXCOORD%d", 2, "uv"},
    {{"tangent"}, "vec3", "float3", ": TANGENT", 0, "?"},
    {{"binormal"}, "vec3", "float3", ": BINORMAL", 0, "?"},
    {{"screenpos"}, "vec2", "float2", ": VPOS", 0, "?"},
    {{"depth", "z_out"}, "float", "float", ": DEPTH%d", 3, "?"},
    {{"sampler"}, "sampler2D", nullptr, "", 0, "?"},
    {{"float2"}, "vec2", nullptr, "", 0, "?"},
    {{"float3"}, "vec3", nullptr, "", 0, "?"},
    {{"float4"}, "vec4", nullptr, "", 0, "?"},
    {{"vector"}, "vec3", "float3", "", 0, "?"},
    {{"point"}, "vec2", "float2", "", 0, "?"},
    {{"uint"}, nullptr, nullptr, "", 0, "uint"},
    {{"float"}, nullptr, nullptr, "", 0, "float"},
    {{"int"}, nullptr, nullptr, "", 0, "int"},
    {{"gG.color"}, "vec4", "float4", "", 0, "?"},
    {{"gG.zbias", "gG.time", "gG.alphathreshold", "gG.saturation"}, "float", "float", "", 0, "?"},
    {{"gG.shaderdata", "gG.shaderdata0", "gG.shaderdata1", "gG.shaderdata2"}, "vec4", "float4", "", 0, "?"},
    {{"gG.lookat"}, "vec3", "float3", "", 0, "?"},
    {{"gG.resolution"}, "vec4", "float4", "", 0, "?"},
    {{"gG.flags"}, "int", "int", "", 0, "?"},
};

// The result points into a static table, so the row and its literals stay valid for the whole run.
const TypeRow* FindType(const String& type) {
    const char* t = type.c();
    for (const TypeRow& row : kTypes)
        for (const char* name : row.names)
            if (name && SameI(name, t)) return &row;
    return nullptr;
}

// The bit is set in the stage's mMask, and slot is the index into its mSlot.
struct BuiltinRow {
    const char* name;
    uint32_t bit;
    int slot;
};

// gG.shaderdata and gG.shaderdata0 are two names for one value and share bit and slot; the other
// rows have a bit and slot to themselves. Bit 0x80 is not free for a new row, as MakeGLSL sets it
// for samplers. Slots run from 0 to 19, so mSlot needs at least 20 entries.
const BuiltinRow kBuiltins[] = {
    {"worldmatrix", 0x1, 0},         {"viewmatrix", 0x2, 1},         {"projectionmatrix", 0x4, 2},
    {"worldmatrixn", 0x100, 3},      {"viewmatrixn", 0x200, 4},      {"projectionmatrixn", 0x400, 5},
    {"combomatrix", 0x10, 6},        {"billboardmatrix", 0x40, 7},   {"worldviewmatrix", 0x20, 8},
    {"gG.color", 0x800, 9},          {"gG.zbias", 0x1000, 10},       {"gG.alphathreshold", 0x2000, 11},
    {"gG.shaderdata", 0x4000, 12},   {"gG.shaderdata0", 0x4000, 12}, {"gG.shaderdata1", 0x20000, 13},
    {"gG.shaderdata2", 0x40000, 14}, {"gG.lookat", 0x8000, 15},      {"gG.time", 0x10000, 16},
    {"gG.resolution", 0x80000, 17},  {"gG.flags", 0x100000, 18},     {"gG.saturation", 0x200000, 19},
};

}  // namespace

// On false, bit and slot are left as they were, which is why the translators set them to 0 first.
bool ShaderBuiltin(const String& type, uint32_t& bit, int& slot) {
    const char* t = type.c();
    for (const BuiltinRow& row : kBuiltins) {
        if (SameI(row.name, t)) {
            bit = row.bit;
            slot = row.slot;
            return true;
        }
    }
    return false;
}

// A type missing from the table stays as written, so native names such as "vec4" can be used
// directly.
void Shader::FixGLSLType(String& type) {
    const TypeRow* row = FindType(type);
    if (row && row->glsl) type = row->glsl;
}

// Rows with a null target stay unchanged as well. "sampler" therefore keeps its name, which
// GetHLSLTypeSize relies on.
void Shader::FixHLSLType(String& type) {
    const TypeRow* row = FindType(type);
    if (row && row->hlsl) type = row->hlsl;
}

// Each call on a counted type uses up an index: two "uv" in a row give ": TEXCOORD0" and ":
// TEXCOORD1". The types rgba, rgba0 and color draw on one counter, so "rgba" followed by "color"
// gives COLOR0 and COLOR1. An unknown type gives an empty string, and MakeHLSL then assigns a
// texture coordinate to a varying.
String Shader::GetHLSLTypeSuffix(String type) {
    const TypeRow* row = FindType(type);
    if (!row) return String();
    switch (row->counter) {
        case 1:
            return Sprintf(row->suffix, mColorCounter++);
        case 2:
            return Sprintf(row->suffix, mTexCoordCounter++);
        case 3:
            return Sprintf(row->suffix, mDepthCounter++);
        default:
            return String(row->suffix);
    }
}

// The size in four-component constant registers, for a type already mapped by FixHLSLType: an
// unmapped "worldmatrix" would count as 1 instead of 4. A lone float still takes a whole register.
int Shader::GetHLSLTypeSize(String hlslType) {
    if (SameI(hlslType.c(), "float4x4")) return 4;
    if (SameI(hlslType.c(), "sampler")) return 0;
    return 1;
}

const char* Shader::TypeToVertexFormat(String type) {
    const TypeRow* row = FindType(type);
    return row ? row->format : "?";
}

void Shader::FixGLSLCodeBlock(String& code) {
    std::string text = Std(code);
    // The steps run one after another over the whole text, so order matters. "pixel.pos2D" must
    // come before "pixel.pos", which would otherwise leave "gl_FragCoord.xyz2D", and
    // "pixel.zdepth" before the bare "zdepth".
    static const char* const kSteps[][2] = {
        {"output.", "output_"},
        {"input.", "input_"},
        {"vertex.", "vertex_"},
        {"global.", ""},
        {"pixel.zdepth", "gl_FragCoord.z"},
        {"pixel.pos2D", "gl_FragCoord.xy"},
        {"pixel.pos", "gl_FragCoord.xyz"},
        {"zdepth", "gl_FragDepth"},
        {"FLAG_RENDERTO", "1"},
        {"tex2D(", "texture("},
        {"lerp(", "mix("},
        {"frac(", "fract("},
        {"float4", "vec4"},
        {"float3", "vec3"},
        {"float2", "vec2"},
        {"matrix", "mat4"},
    };
    for (const auto& step : kSteps) ReplaceAll(text, step[0], step[1]);

    // mul(a, b) becomes (a*b).
    String search = FromStd(text);
    int at = search.FindI("mul(", 0);
    while (at >= 0) {
        // The index of the parenthesis, three characters behind the start of "mul(".
        const size_t open = static_cast<size_t>(at) + 3;
        const int close = Matching(text, open, '(', ')');
        if (close >= 0) {
            const std::string inner = text.substr(open + 1, static_cast<size_t>(close) - open - 1);
            // Split at commas outside quotes and parentheses.
            std::string first, second;
            int part = 0, depth = 0;
            char quote = 0;
            for (char c : inner) {
                // Inside quotes, commas and parentheses are plain text until the same quote
                // character returns.
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    --depth;
                } else if (c == ',' && depth == 0) {
                    // The second top-level comma ends the scan, so two operands at most reach the
                    // product.
                    if (++part >= 2) break;
                    continue;
                }
                (part == 0 ? first : second) += c;
            }
            text.replace(open + 1, inner.size(), first + "*" + second);
        }
        // Drops the word and keeps its parentheses, which preserve the grouping. The replacement
        // above lies behind at, so that index is still right.
        text.erase(static_cast<size_t>(at), 3);
        search = FromStd(text);
        // Searching on from inside the parentheses finds nested calls: "mul(mul(a,b),c)" becomes
        // "(mul(a,b)*c)" and then "((a*b)*c)".
        at = search.FindI("mul(", at + 1);
    }
    code = FromStd(text);
}

// The stage matters because MakeHLSL gives the vertex stage a local structure called vertex, so
// its prefix must survive there, while the pixel stage receives the same values as parameters.
// Attributes are parameters too, hence the dropped "input.".
void Shader::FixHLSLCodeBlock(String& code, bool pixelStage) {
    std::string text = Std(code);
    if (pixelStage) ReplaceAll(text, "output.", "output_");
    ReplaceAll(text, "input.", "");
    if (pixelStage) ReplaceAll(text, "vertex.", "");
    ReplaceAll(text, "global.", "");
    ReplaceAll(text, "mix(", "lerp(");
    // The HLSL function clip drops the pixel when its argument is below zero.
    ReplaceAll(text, "discard", "clip(-1)");
    code = FromStd(text);
}

void Shader::Load(String text) {
    // Emptied first because the translators append to it. With shaders switched off it stays
    // empty.
    mVertexFormats.Reset();
    Graphics* g = ShaderGraphics();
    if (g && g->mNoShaders) return;
    String vertexText, pixelText;
    BuildStageTexts(text, vertexText, pixelText);
    Load(vertexText, pixelText);
}

// Globals, varyings and functions go into both texts, and the two main blocks are each renamed to
// "main()" in their own text. Assignment means a repeated block replaces the earlier one, while
// functions accumulate. A "pixelformat" block has no branch here and travels with the functions,
// where MakeGLSL finds it by name.
void Shader::BuildStageTexts(String text, String& vertexText, String& pixelText) {
    String global, input, vertex, vsmain, psmain, functions;
    String name, body;
    String source = text;
    for (bool more = source.GetCodeBlock(name, body); more; more = source.GetNextCodeBlock(name, body)) {
        if (name == "global")
            global = body;
        else if (name == "info")
            continue;
        else if (name == "input")
            input = body;
        else if (name == "vertex")
            vertex = body;
        else if (StartsI(name, "vsmain"))
            vsmain = body;
        else if (StartsI(name, "psmain"))
            psmain = body;
        else
            functions += name + "{" + body + "}" + "\r\n";
    }

    vertexText = String("#KLSL") + "global {" + global + "}" + "\r\n";
    if (input.TerminatedLength() > 0) vertexText += String("input {") + input + "}" + "\r\n";
    vertexText += String("vertex {") + vertex + "}" + "\r\n";
    vertexText += String("main() {") + vsmain + "}" + "\r\n";
    vertexText += functions;

    // No input block is written: attributes belong to the vertex stage.
    pixelText = String("#KLSL") + "global {" + global + "}" + "\r\n";
    pixelText += String("vertex {") + vertex + "}" + "\r\n";
    pixelText += String("main() {") + psmain + "}" + "\r\n";
    pixelText += functions;
}
