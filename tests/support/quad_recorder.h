#pragma once
// A graphics backend that keeps what is drawn.

#include <cstring>
#include <vector>

#include "engine/graphics/graphics_backend.h"
#include "engine/math/graphics_types.h"

// Keeps the vertices of every streamed draw, four per filled rectangle.
class QuadRecorder : public GraphicsBackend {
public:
    void DrawIndexedShape(void* vertices, short*, int vertexCount, int, int stride) override {
        Keep(vertices, vertexCount, stride);
    }
    void DrawShape(void* vertices, int triangleCount, int stride) override {
        Keep(vertices, triangleCount * 3, stride);
    }
    void Keep(void* vertices, int count, int stride) {
        const char* bytes = static_cast<const char*>(vertices);
        for (int i = 0; i < count; ++i) {
            Vertex2D v;
            std::memcpy(&v, bytes + i * stride, sizeof v);
            kept.push_back(v);
        }
    }
    std::vector<Vertex2D> kept;
};
