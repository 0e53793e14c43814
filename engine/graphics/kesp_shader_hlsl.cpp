// Shader: translation of one stage text to HLSL with explicit constant
// registers and semantics.

#include <algorithm>
#include <string>

#include "engine/graphics/kesp_shader.h"
#include "engine/graphics/shader_text.h"

using namespace shader_text;

namespace {

// The free texture-coordinate index after a semantic S: only the one
// character after ": TEXCOORD" is read.
int NextTexCoord(const std::string& s, int t) {
    // Moves t past an index that is already taken: ": TEXCOORD3" with t = 1 gives max(1, 4) = 4,
    // so a later varying without a semantic of its own does not reuse 3. The length test comes
    // before s[10] is read.
    if (s.compare(0, 10, ": TEXCOORD") == 0 && s.size() > 10) t = std::max(t, (s[10] - '0') + 1);
    return t;
}

}  // namespace

// Sorts the blocks as MakeGLSL does and writes HLSL in the order globals, vertex structure,
// functions, main. Registers are chosen here, so built-in slots receive their final number at once
// and nothing goes through AddPending.
String Shader::MakeHLSL(String text) {
    Array<String> globals, inputs, varyings, mainBody;
    Array<String> headers, bodies;

    String name, body;
    String source = text;
    for (bool more = source.GetCodeBlock(name, body); more; more = source.GetNextCodeBlock(name, body)) {
        if (name == "global") {
            Statements(body, globals);
        } else if (name == "input") {
            Statements(body, inputs);
        } else if (name == "vertex") {
            Statements(body, varyings);
        } else if (StartsI(name, "main")) {
            Statements(body, mainBody);
        } else {
            headers.Add(name);
            bodies.Add(body);
        }
    }

    const bool pixel = mStage != 0;
    Stage& stage = mStages[pixel ? 1 : 0];
    std::string out;

    // Globals with their constant registers.
    int k = 0;
    for (int i = 0; i < globals.mSize; ++i) {
        String type, declared;
        Split(globals[i], type, declared);
        const String original = type;
        FixHLSLType(type);
        int size = GetHLSLTypeSize(type);
        std::string t = Std(type);
        // An initialised global is compiled in as a constant. Size 0 keeps it from getting a
        // register clause and from moving k on.
        if (declared.Find('=') >= 0) {
            t = "static const " + t;
            size = 0;
        }
        out += t + " " + Std(declared);
        if (size > 0) out += " : register(c" + std::to_string(k) + ")";
        out += ";";
        out += "\n";
        AddShaderVariable(declared, k);
        uint32_t bit = 0;
        int slot = 0;
        if (ShaderBuiltin(original, bit, slot)) {
            stage.mMask |= bit;
            stage.mSlot[slot] = k;
        }
        // The next global starts behind this one: "matrix a; color b; float c" land on c0, c4 and
        // c5.
        k += size;
    }

    // Semantic numbering starts from zero here and again before main. The vertex stage's structure
    // and the pixel stage's parameters walk the same varyings in the same order, so equal starting
    // points give them matching semantics.
    mColorCounter = 0;
    mTexCoordCounter = 0;
    mDepthCounter = 0;

    // The structure the vertex stage fills.
    if (!pixel && varyings.mSize > 0) {
        out += "struct _VERTEX\n{\n";
        int t = 0;
        for (int i = 0; i < varyings.mSize; ++i) {
            String type, declared;
            Split(varyings[i], type, declared);
            // Asked with the meta type, before the mapping below: "uv" has a semantic, while the
            // "float2" it turns into has none.
            std::string s = Std(GetHLSLTypeSuffix(type));
            t = NextTexCoord(s, t);
            // A varying without a semantic still needs one to cross between the stages. For "uv a;
            // float b" a gets TEXCOORD0, t becomes 1, and b gets TEXCOORD1.
            if (s.empty()) s = " : TEXCOORD" + std::to_string(t++);
            String mapped = type;
            FixHLSLType(mapped);
            out += Std(mapped) + " " + Std(declared) + " " + s + ";" + "\n";
        }
        out += "};\n";
    }

    // Functions.
    for (int f = 0; f < headers.mSize; ++f) {
        String header = headers[f];
        FixHLSLCodeBlock(header, pixel);
        out += Std(header) + "\n" + "{" + "\n";
        Array<String> pieces;
        Statements(bodies[f], pieces);
        for (int i = 0; i < pieces.mSize; ++i) {
            String piece = pieces[i];
            FixHLSLCodeBlock(piece, pixel);
            out += Std(piece) + ";" + "\n";
        }
        out += "}\n";
    }

    mColorCounter = 0;
    mTexCoordCounter = 0;
    mDepthCounter = 0;

    // Main: the varyings are the pixel stage's parameters, the attributes the
    // vertex stage's.
    out += pixel ? "float4 " : "_VERTEX ";
    out += "main(";
    Array<String>& parameters = pixel ? varyings : inputs;
    int t = 0;
    for (int i = 0; i < parameters.mSize; ++i) {
        if (i > 0) out += ",";
        String type, declared;
        Split(parameters[i], type, declared);
        std::string s = Std(GetHLSLTypeSuffix(type));
        if (pixel) {
            // Must number exactly as the structure loop above does, or the two stages would
            // disagree about a varying.
            t = NextTexCoord(s, t);
            if (s.empty()) s = ": TEXCOORD" + std::to_string(t++);
        } else {
            // Recorded while type is still the meta name. The order of the list is the order of
            // the attributes.
            mVertexFormats.Add(const_cast<char*>(TypeToVertexFormat(type)));
        }
        String mapped = type;
        FixHLSLType(mapped);
        out += "in " + Std(mapped) + " " + Std(declared) + " " + s;
    }
    out += ")";
    if (pixel) out += ": COLOR0";
    out += "\n{\n";
    // The local carries the name the meta-language uses, so "vertex." in a vertex body reaches
    // this structure unchanged. FixHLSLCodeBlock removes that prefix for the pixel stage, where
    // varyings are plain parameters.
    out += pixel ? "float4 pixel;" : "_VERTEX vertex;";
    out += "\n";
    for (int i = 0; i < mainBody.mSize; ++i) {
        String piece = mainBody[i];
        FixHLSLCodeBlock(piece, pixel);
        out += Std(piece) + ";" + "\n";
    }
    out += pixel ? "return pixel;" : "return vertex;";
    out += "\n}\n";
    return FromStd(out);
}
