#pragma once
// A renderer for benchmarks that only counts what reaches it.

#include <map>
#include <utility>

#include "engine/graphics/graphics_backend.h"

// Counts the draws that reach the renderer; textures get ids and sizes.
class CountingBackend : public GraphicsBackend {
public:
    void DrawIndexedShape(void*, short*, int, int, int) override { ++draws; }
    void DrawShape(void*, int, int) override { ++draws; }
    // Batches like the OpenGL renderer: four sheets, clips cut on the CPU
    // (the units are the pixels).
    bool BatchesAcrossClipsAndSheets() override { return true; }
    int SheetSlots() override { return 4; }
    bool ScissorToPage(float*) override { return true; }
    int LoadTexture(int width, int height, void*, int) override {
        sizes[next] = {width, height};
        return next++;
    }
    void GetTextureDimensions(int texture, int* width, int* height) override {
        auto it = sizes.find(texture);
        if (it == sizes.end()) return;
        *width = it->second.first;
        *height = it->second.second;
    }
    void UpdateTextureBGRA(int, int, int, int, int, const void*, int) override { ++uploads; }
    long draws = 0;
    long uploads = 0;
    int next = 1;
    std::map<int, std::pair<int, int>> sizes;
};
