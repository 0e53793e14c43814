// Shader: translation of one stage text to GLSL ES 3.00.

#include <string>

#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_shader.h"
#include "engine/graphics/shader_text.h"

using namespace shader_text;

namespace {

// Translates one stage's block text into a complete GLSL ES 3.00 source. Blocks are first sorted
// by name into lists and then written in a fixed order: globals, attributes, varyings, pixel
// output, functions, main. While writing, the code also fills the stage's mask and slots and hands
// AddPending names together with the addresses of their reference fields, so those fields must
// stay where they are afterwards. mStage decides the form: 0 is the vertex stage, any other value
// the pixel stage.
const char* const kUnpack =
    "=vec4(float(((%s)&0x000000FFu))/255.0f,float(((%s)&0x0000FF00u)>>8)/255.0f,float(((%s)&0x00FF0000u)>>16)/"
    "255.0f,float(((%s)&0xFF000000u)>>24)/255.0f);";

// The text between the first opener of text and its closer (to the end when
// it is not closed); empty without an opener.
std::string Inside(const std::string& text, char openChar, char closeChar) {
    const size_t open = text.find(openChar);
    if (open == std::string::npos) return std::string();
    const int close = Matching(text, open, openChar, closeChar);
    const size_t end = close < 0 ? text.size() : static_cast<size_t>(close);
    return text.substr(open + 1, end - open - 1);
}

}  // namespace

String Shader::MakeGLSL(String text) {
    Array<String> globals, inputs, varyings, mainBody;
    Array<String> headers, bodies;
    String pixelFormat;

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
            // A prefix test, because BuildStageTexts writes this header as "main()", parentheses
            // included.
            Statements(body, mainBody);
        } else if (name == "info") {
            continue;
        } else if (name == "pixelformat") {
            pixelFormat = body;
        } else {
            headers.Add(name);
            bodies.Add(body);
        }
    }

    Stage& stage = mStages[mStage == 0 ? 0 : 1];
    std::string out = "#version 300 es\n";
    out += "precision mediump float;";
    out += "\n";

    // Globals.
    Array<String> samplerNames;
    for (int i = 0; i < globals.mSize; ++i) {
        String type, declared;
        Split(globals[i], type, declared);
        // The meta name is kept because FixGLSLType overwrites type: a "worldmatrix" turns into
        // "mat4", which ShaderBuiltin could no longer recognise.
        const String original = type;
        FixGLSLType(type);
        std::string n = Std(declared);
        const std::string t = Std(type);
        // GLSL wants an array constructor in place of a brace list. With type float,
        // "w[3]={1,2,3}" gives b = "w[3]", s1 = "3" and s2 = "1,2,3", so n becomes
        // "w[3]=float[3](1,2,3)".
        if (n.find('{') != std::string::npos) {
            const std::string s1 = Inside(n, '[', ']');
            const std::string s2 = Inside(n, '{', '}');
            const size_t eq = n.find('=');
            const std::string b = eq == std::string::npos ? n : n.substr(0, eq);
            n = b + "=" + t + "[" + s1 + "](" + s2 + ")";
        }
        const String finalName = FromStd(n);
        bool uniform = false;
        std::string qualifier;
        // A layout declaration brings its own qualifiers. An initialised global gets its value
        // from the text and becomes const, so the last branch below queues no reference for it.
        if (StartsI(type, "layout")) {
            qualifier = "";
        } else if (n.find('=') != std::string::npos) {
            qualifier = "const ";
        } else {
            qualifier = "uniform ";
            uniform = true;
        }
        out += qualifier + t + " " + n + ";" + "\n";
        // MakeHLSL passes a register number here. GL uniform locations exist only once a program
        // is linked, hence -1 for now.
        SmartPointer<ShaderVariable> variable = AddShaderVariable(finalName, -1);

        uint32_t bit = 0;
        int slot = 0;
        if (ShaderBuiltin(original, bit, slot)) {
            stage.mMask |= bit;
            stage.mSlot[slot] = -1;
            AddPending(finalName, &stage.mSlot[slot]);
        } else if (original == "sampler") {
            samplerNames.Add(finalName);
            stage.mMask |= 0x80;
        } else if (uniform) {
            AddPending(finalName, &variable->mReference);
        }
    }

    // Samplers: entry i of the sampler list receives sampler i's reference.
    if (samplerNames.mSize > mSamplers.mSize) GrowSamplers(samplerNames.mSize);
    // Runs after the list has grown, since the addresses of its entries are handed on and growing
    // could move them.
    for (int i = 0; i < samplerNames.mSize && i < mSamplers.mSize; ++i) AddPending(samplerNames[i], &mSamplers[i]);

    // Vertex attributes.
    Array<String> rgbaNames, rgba0Names;
    for (int i = 0; i < inputs.mSize; ++i) {
        String type, declared;
        Split(inputs[i], type, declared);
        const String original = type;
        // The entries are string literals from the type table, so the list must not write to them
        // or free them.
        if (mStage == 0) mVertexFormats.Add(const_cast<char*>(TypeToVertexFormat(original)));
        FixGLSLType(type);
        const bool rgba = original == "rgba";
        const bool rgba0 = original == "rgba0";
        // The location is the attribute's index in the input block, so reordering that block
        // changes the vertex layout. A packed colour "rgba tint" at index 2 becomes "layout
        // (location=2) in uint input_rgba_tint;", which leaves the name input_tint free for the
        // unpacked vec4 in main.
        out += "layout (location=" + std::to_string(i) + ") in " + Std(type) + " input_" +
               (rgba || rgba0 ? "rgba_" : "") + Std(declared) + ";" + "\n";
        if (rgba) rgbaNames.Add(declared);
        if (rgba0) rgba0Names.Add(declared);
    }

    // Varyings.
    std::string position;
    // Both stages write the same vertex_ names, because GLSL links an out to an in by name.
    const char* direction = mStage == 0 ? "out " : "in ";
    for (int i = 0; i < varyings.mSize; ++i) {
        String type, declared;
        Split(varyings[i], type, declared);
        const String original = type;
        FixGLSLType(type);
        // GLSL ES does not interpolate integers and demands flat on such varyings.
        if (type == "int") out += "flat ";
        out += direction + Std(type) + " vertex_" + Std(declared) + ";" + "\n";
        if (mStage == 0 && position.empty() && (original == "xyz" || original == "xy"))
            position = "vertex_" + Std(declared);
    }

    // Pixel output.
    if (mStage != 0) {
        out += Std(pixelFormat) == "16" ? "out uvec4 pixel;" : "out vec4 pixel;";
        out += "\n";
    }

    // Functions.
    for (int f = 0; f < headers.mSize; ++f) {
        String header = headers[f];
        FixGLSLCodeBlock(header);
        out += Std(header) + "\n" + "{" + "\n";
        Array<String> pieces;
        Statements(bodies[f], pieces);
        for (int i = 0; i < pieces.mSize; ++i) {
            String piece = pieces[i];
            FixGLSLCodeBlock(piece);
            out += Std(piece) + ";" + "\n";
        }
        out += "}";
        out += "\n";
    }

    // Main.
    out += "void main()";
    out += "\n{\n";
    for (int i = 0; i < rgbaNames.mSize; ++i) {
        const String s = String("input_rgba_") + rgbaNames[i];
        // The name goes in four times, once for each byte, with the lowest byte first: 0xFF000080
        // unpacks to (128/255, 0, 0, 1). These lines precede the main body because the body reads
        // the unpacked name.
        out += "vec4 input_" + Std(rgbaNames[i]) + Std(Sprintf(kUnpack, s, s, s, s)) + "\n";
    }
    for (int i = 0; i < rgba0Names.mSize; ++i) {
        const String s = String("input_rgba_") + rgba0Names[i];
        const std::string n = Std(rgba0Names[i]);
        // Declared without a value since both branches assign it. kUnpack starts with "=", so it
        // fits after a declaration as well as after a bare name.
        out += "vec4 input_" + n + ";" + "\n";
        out += "if (" + Std(s) + "==uint(0)) input_" + n + "=vec4(0,0,0,0);" + "\n";
        out += "else input_" + n + Std(Sprintf(kUnpack, s, s, s, s)) + "\n";
    }
    for (int i = 0; i < mainBody.mSize; ++i) {
        String piece = mainBody[i];
        FixGLSLCodeBlock(piece);
        out += Std(piece) + ";" + "\n";
    }
    // Written after the body so that it picks up the varying's final value. The pixel stage leaves
    // position empty and gets no such line.
    if (!position.empty()) out += "gl_Position=" + position + ";" + "\n";
    out += "}";
    out += "\n";
    return FromStd(out);
}
