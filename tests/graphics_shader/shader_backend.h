/*
 * Turns shader calls into strings that a test can compare, so shader code can be exercised without
 * a driver. Each override appends one entry to the inherited calls list, which keeps the order in
 * which they arrived. A test fills handle and refs before running the code that asks for a program
 * or a reference, then reads calls, the saved sources and the formats. Vertex and index data are
 * not kept, just their counts.
 */
#pragma once
// The recording backend with the platform shader calls recorded by name and
// arguments; program creation and reference look-ups answer from tables.

#include <map>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "tests/graphics_draw/recording_backend.h"

class ShaderBackend : public RecordingBackend {
public:
    int handle = -1;                  // what CreateShader answers
    std::map<std::string, int> refs;  // name -> reference (stage 0 and 1 alike)
    std::string vertexSource, pixelSource;
    std::vector<std::string> formats;

    void SetShader(int shader) override { calls.push_back("SetShader:" + std::to_string(shader)); }
    // Values follow the reference, so reference 3 with 0.5 and 1 is recorded as "Float:3:0.5:1".
    void SetShaderGlobal_Float(int reference, float* values, int count) override {
        std::string call = "Float:" + std::to_string(reference);
        for (int i = 0; i < count; ++i) call += ":" + Number(values[i]);
        calls.push_back(call);
    }
    // Records the first and last of sixteen elements, enough to tell simple matrices apart; the
    // others go unchecked.
    void SetShaderGlobal_Matrix(int reference, float* matrix) override {
        calls.push_back("Matrix:" + std::to_string(reference) + ":" + Number(matrix[0]) + ":" + Number(matrix[15]));
    }
    void SetShaderGlobal_Int(int reference, int* values, int count) override {
        std::string call = "Int:" + std::to_string(reference);
        for (int i = 0; i < count; ++i) call += ":" + std::to_string(values[i]);
        calls.push_back(call);
    }
    int CreateShader(const char* vertex, const char* pixel, Array<char*>& list) override {
        calls.push_back("CreateShader");
        // The texts are copied, so they remain readable after the caller releases its buffers.
        vertexSource = vertex;
        pixelSource = pixel;
        // Cleared first, so the list describes the latest program and not several joined together.
        formats.clear();
        for (int i = 0; i < list.mSize; ++i) formats.push_back(list.mData[i]);
        return handle;
    }
    int GetShaderGlobalRef(int shader, int stage, const char* name) override {
        calls.push_back("GetRef:" + std::to_string(shader) + ":" + std::to_string(stage) + ":" + name);
        auto it = refs.find(name);
        // An unlisted name answers -1. The stage is recorded but plays no part in the look-up.
        return it == refs.end() ? -1 : it->second;
    }
    void DrawShaderShape(int shader, void*, int count) override {
        calls.push_back("DrawShaderShape:" + std::to_string(shader) + ":" + std::to_string(count));
    }
    void DrawShaderIndexedShape(int shader, void*, int count, short*, int indexCount) override {
        calls.push_back("DrawShaderIndexedShape:" + std::to_string(shader) + ":" + std::to_string(count) + ":" +
                        std::to_string(indexCount));
    }
    using RecordingBackend::DrawShape;
    // The different name keeps stored shapes apart from other draws in the record. The using line
    // above is needed because this override would otherwise hide the base class's other DrawShape
    // overloads.
    void DrawShape(int shape) override { calls.push_back("DrawStoredShape:" + std::to_string(shape)); }
    int CreateShaderShape(int shader, void*, int count, short*, int indexCount) override {
        calls.push_back("CreateShaderShape:" + std::to_string(shader) + ":" + std::to_string(count) + ":" +
                        std::to_string(indexCount));
        // A fixed handle, so drawing the created shape later appears as "DrawStoredShape:3".
        return 3;
    }

    // Recorded calls that start with a prefix.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }

    // %g drops trailing zeros, so 1.0f is written "1" and 0.5f "0.5". It keeps six significant
    // digits, so closer values look equal.
    static std::string Number(float f) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
        return text;
    }
};
