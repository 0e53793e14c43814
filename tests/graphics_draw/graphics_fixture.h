#pragma once
// A Graphics object at the start of a frame, drawing into a recording backend.

#include <gtest/gtest.h>

#include "engine/graphics/kesp_graphics.h"
#include "tests/graphics_draw/recording_backend.h"

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g.SetBackend(&core);
        g.mPageSize.width = 800;
        g.mPageSize.height = 600;
        g.BeginRender();
        Forget();
    }
    void TearDown() override { g.SetBackend(nullptr); }

    // Clears what the backend has seen so far.
    void Forget() {
        core.calls.clear();
        core.draws.clear();
        core.boundTextures.clear();
        core.clips.clear();
        core.zOrders.clear();
    }

    // Flushes and returns the vertices of the last draw.
    std::vector<Vertex2D> Flushed() {
        g.FlushDrawBuffer();
        EXPECT_FALSE(core.draws.empty());
        return core.draws.empty() ? std::vector<Vertex2D>() : core.draws.back().vertices;
    }

    static QuadT<KespPoint> Square(float x, float y, float s) {
        return QuadT<KespPoint>(KespPoint(x, y), KespPoint(x + s, y), KespPoint(x, y + s), KespPoint(x + s, y + s));
    }

    RecordingBackend core;
    Graphics g;
};

// Channels of a packed vertex colour.
inline int Red(uint32_t c) { return static_cast<int>(c & 0xFF); }
inline int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Alpha(uint32_t c) { return static_cast<int>(c >> 24); }
