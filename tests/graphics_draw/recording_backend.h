/*
 * Stands in for the renderer in the drawing tests: it draws nothing and keeps what it is given for
 * later checks. State changes go into a list of names, and the three draw calls pass through
 * Record, which adds a copy of their data. Queries return values that a test sets beforehand, or
 * fixed ones, and leave no entry in the list. The logs grow until a test or its fixture clears
 * them, so setup calls must be forgotten before positions and counts are compared.
 */
#pragma once
// A GraphicsBackend that records what reaches the renderer: every call by
// name in order, and a copy of each streamed draw.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/graphics_backend.h"
#include "engine/math/graphics_types.h"

class RecordingBackend : public GraphicsBackend {
public:
    // The counts are stored for any draw, but the copies may be empty: vertices need the Vertex2D
    // stride, and indices exist for indexed draws alone.
    struct Draw {
        std::string kind;  // "indexed", "list", "line", "static"
        int vertexCount = 0;
        int triangles = 0;
        int stride = 0;
        std::vector<Vertex2D> vertices;
        std::vector<short> indices;
    };
    struct ClipCall {
        float x1, y1, x2, y2;
    };

    // Names are stored in call order. Draws appear as "draw:" plus their kind, so one list shows
    // whether a flush came before a state change.
    std::vector<std::string> calls;
    std::vector<Draw> draws;
    std::vector<int> boundTextures;
    std::vector<ClipCall> clips;
    std::vector<char> zOrders;
    std::vector<int> uploadFormats;
    // Holds the last matrix of each kind from 0 to 4, 16 floats each. The fixture's Forget does
    // not reset it.
    float matrices[5][16] = {};
    // Width and height by texture id, filled in by tests that need texel coordinates converted.
    std::map<int, std::pair<int, int>> sizes;
    // The answer to GetZDepth; at 0, enabling the depth buffer ends in a warning.
    float zDepth = 0.0f;
    bool zoomed = false;
    // Uploads are numbered from 10, clear of the smaller ids that tests bind by hand.
    int nextTexture = 10;
    unsigned char targetPixels[16] = {};

    int DrawCount() const { return static_cast<int>(draws.size()); }
    // Position of the first call of that name, or -1.
    int IndexOf(const std::string& name) const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == name) return static_cast<int>(i);
        // A missing call sorts before any found one, so an "earlier than" check needs separate
        // proof that the first call happened.
        return -1;
    }
    int CountOf(const std::string& name) const {
        int n = 0;
        // The comparison yields 0 or 1. Whole entries must match, so names with appended arguments
        // need those arguments too.
        for (const std::string& c : calls) n += c == name;
        return n;
    }

    void Initialize() override { calls.push_back("Initialize"); }
    void BeginRender() override { calls.push_back("BeginRender"); }
    void EndRender() override { calls.push_back("EndRender"); }
    void Set2DCamera(int width, int height) override { calls.push_back("Set2DCamera"); }
    void Set2DRenderToCamera(int, int, int, int) override { calls.push_back("Set2DRenderToCamera"); }
    bool IsZoomed() override { return zoomed; }

    void DrawIndexedShape(void* vertices, short* indices, int vertexCount, int triangleCount, int stride) override {
        Record("indexed", vertices, indices, vertexCount, triangleCount, stride);
    }
    void DrawShape(void* vertices, int triangleCount, int stride) override {
        // A plain list has no indices, so the vertex count follows from the triangles: 2 triangles
        // are 6 vertices.
        Record("list", vertices, nullptr, triangleCount * 3, triangleCount, stride);
    }
    void DrawLine(void* vertices, int lineCount, int stride) override {
        // A line has two vertices and no triangles, so the triangle count stays 0.
        Record("line", vertices, nullptr, 2 * lineCount, 0, stride);
    }

    void SetTexture(int texture, const char*) override {
        calls.push_back("SetTexture");
        boundTextures.push_back(texture);
    }
    void SetMultiTexture(int, int, const char*) override { calls.push_back("SetMultiTexture"); }
    int LoadTexture(int, int, void*, int format) override {
        calls.push_back("LoadTexture");
        uploadFormats.push_back(format);
        return nextTexture++;
    }
    void UnloadTexture(int) override { calls.push_back("UnloadTexture"); }
    void GetTextureDimensions(int texture, int* width, int* height) override {
        auto it = sizes.find(texture);
        // An unknown texture leaves both outputs untouched, so the caller's initial values stand.
        if (it == sizes.end()) return;
        *width = it->second.first;
        *height = it->second.second;
    }
    void Filter(bool) override { calls.push_back("Filter"); }
    void Clamp() override { calls.push_back("Clamp"); }
    void Wrap() override { calls.push_back("Wrap"); }
    void SetRenderTarget(int) override { calls.push_back("SetRenderTarget"); }
    // The pixels are a member of this object: the caller must not free them, and they live as long
    // as the backend.
    void* GetRenderTargetPixels() override { return targetPixels; }
    void ThreadLock() override { calls.push_back("ThreadLock"); }
    void ThreadUnlock() override { calls.push_back("ThreadUnlock"); }

    void RenderNormal() override { calls.push_back("RenderNormal"); }
    void RenderAdditive() override { calls.push_back("RenderAdditive"); }
    void RenderMultiply() override { calls.push_back("RenderMultiply"); }
    void RenderWhite(bool) override { calls.push_back("RenderWhite"); }
    void SetRenderWhiteColor(float*) override { calls.push_back("SetRenderWhiteColor"); }
    void RenderSaturation(float) override { calls.push_back("RenderSaturation"); }
    void RenderBlurred(float) override { calls.push_back("RenderBlurred"); }
    // Logged under a different name so that switching clipping off can be told from setting a
    // rectangle.
    void Clip() override { calls.push_back("ClipOff"); }
    void Clip(float x1, float y1, float x2, float y2) override {
        calls.push_back("Clip");
        clips.push_back({x1, y1, x2, y2});
    }
    void CullNone() override { calls.push_back("CullNone"); }
    void CullCW() override { calls.push_back("CullCW"); }

    void SetMatrix(int kind, float* matrix) override {
        calls.push_back("SetMatrix");
        // The call is logged before this check, so a kind outside 0 to 4 still shows in the list
        // but writes no slot.
        if (kind < 0 || kind > 4) return;
        // A null matrix clears the slot to zeros, not to the identity.
        if (matrix)
            std::memcpy(matrices[kind], matrix, sizeof matrices[kind]);
        else
            std::memset(matrices[kind], 0, sizeof matrices[kind]);
    }
    void GetMatrix(int kind, float* matrix) override {
        if (kind >= 0 && kind <= 4) std::memcpy(matrix, matrices[kind], sizeof matrices[kind]);
    }
    void GetViewport(float* viewport) override {
        // The rectangle 1, 2, 3, 4 is unlike a real page, which reveals whether the caller
        // replaces it; the last two values are the near and far depth.
        const float answer[6] = {1, 2, 3, 4, 0.0f, 1.0f};
        std::memcpy(viewport, answer, sizeof answer);
    }
    float GetZDepth() override { return zDepth; }
    void EnableZBuffer() override { calls.push_back("EnableZBuffer"); }
    void SetZOrder(char order) override {
        calls.push_back("SetZOrder");
        zOrders.push_back(order);
    }

    void SetShaderGlobal_Float(int reference, float* values, int count) override {
        // Reference, count and fourth value become part of the entry. The array must hold at least
        // four floats whatever the count says, and to_string writes six decimals, so 0.5 reads
        // "0.500000".
        calls.push_back("SetShaderGlobal_Float:" + std::to_string(reference) + ":" + std::to_string(count) + ":" +
                        std::to_string(values[3]));
    }

private:
    // Copies the data at once, because the caller may reuse its buffers for the next batch as soon
    // as the draw returns.
    void Record(const char* kind, void* vertices, short* indices, int vertexCount, int triangles, int stride) {
        calls.push_back(std::string("draw:") + kind);
        Draw d;
        d.kind = kind;
        d.vertexCount = vertexCount;
        d.triangles = triangles;
        d.stride = stride;
        // The untyped pointer is read as Vertex2D only when the stride fits; other layouts keep
        // their counts and leave the vertices empty.
        if (stride == static_cast<int>(sizeof(Vertex2D)) && vertices) {
            const Vertex2D* v = static_cast<const Vertex2D*>(vertices);
            d.vertices.assign(v, v + vertexCount);
        }
        // The length comes from the triangle count, so 7 indices drawn as 2 triangles are recorded
        // as 6.
        if (indices) d.indices.assign(indices, indices + triangles * 3);
        draws.push_back(std::move(d));
    }
};
