/*
 * Stands in for a renderer: calls made by sprite code end up in plain vectors that a test reads
 * afterwards. A recorded quad or vertex is a snapshot of the translation and colour at the moment
 * of the call, so later changes of state leave it as it was. A batch runs BeginShape, PutVertex,
 * FinishShape, because FinishShape shifts its indices by the start that BeginShape noted. The push
 * and pop overrides count and then call the base class, which keeps the stacks working.
 */
#pragma once
// A sprite drawing layer that records every quad (in page space, the
// translation added), every fill, the batch vertices and indices, and the
// pushes and pops of the translation and colour stacks.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"

class RecordingLayer : public SpriteGraphics {
public:
    struct Quad {
        int texture;
        QuadT<KespPoint> quad;  // page space
        QuadT<KespPoint> uv;
        Color color;
        // The minimum over all four corners holds for mirrored and rotated quads too, where corner
        // 0 need not be the leftmost.
        float Left() const {
            return std::min({quad.corner[0].x, quad.corner[1].x, quad.corner[2].x, quad.corner[3].x});
        }
        float Right() const {
            return std::max({quad.corner[0].x, quad.corner[1].x, quad.corner[2].x, quad.corner[3].x});
        }
        float Top() const { return std::min({quad.corner[0].y, quad.corner[1].y, quad.corner[2].y, quad.corner[3].y}); }
        float Bottom() const {
            return std::max({quad.corner[0].y, quad.corner[1].y, quad.corner[2].y, quad.corner[3].y});
        }
    };
    struct Vertex {
        KespPoint position;  // page space
        KespPoint uv;
        // Tells a null packed colour from a given one whose value is 0, since packed is 0 in both
        // cases.
        bool packedGiven;
        uint32_t packed;
        Color color;
    };
    struct Shape {
        int mode;
        int first;  // first vertex
    };

    void SetTexture(int texture, bool) override { mBound = texture; }
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override {
        Quad q{mBound, quad, uv, GetColor()};
        const KespPoint t = GetTranslation();
        // Only the recorded copy is moved; the caller's quad keeps its coordinates.
        for (KespPoint& c : q.quad.corner) c = KespPoint(c.x + t.x, c.y + t.y);
        quads.push_back(q);
    }
    void PushTranslate() override {
        ++translatePushes;
        SpriteGraphics::PushTranslate();
    }
    void PopTranslate() override {
        ++translatePops;
        SpriteGraphics::PopTranslate();
    }
    void PushColor() override {
        ++colorPushes;
        SpriteGraphics::PushColor();
    }
    void PopColor() override {
        ++colorPops;
        SpriteGraphics::PopColor();
    }
    // The rectangle is stored as passed, without the translation that quads and vertices get.
    void FillRect(float x, float y, float w, float h) override { fills.push_back({KespRect(x, y, w, h), GetColor()}); }
    bool BeginShape(int mode, int reserve, int vertices) override {
        // Tested per shape, not against the whole batch: 4096 vertices pass, 4097 are refused and
        // record nothing.
        if (vertices > capacity) return false;
        shapes.push_back({mode, static_cast<int>(batch.size())});
        return true;
    }
    void PutVertex(KespPoint position, KespPoint uv, const uint32_t* packed) override {
        const KespPoint t = GetTranslation();
        batch.push_back(
            {KespPoint(position.x + t.x, position.y + t.y), uv, packed != nullptr, packed ? *packed : 0u, GetColor()});
    }
    void FinishShape(const int* list, int count) override {
        // Indices arrive counted from the shape's own first vertex. For a shape that starts at
        // vertex 4, the list 0, 1, 2 is stored as 4, 5, 6.
        const int first = shapes.empty() ? 0 : shapes.back().first;
        for (int i = 0; i < count; ++i) indices.push_back(list[i] + first);
    }

    struct Fill {
        KespRect rect;
        Color color;
    };
    int mBound = -1;
    int capacity = 4096;
    std::vector<Quad> quads;
    std::vector<Fill> fills;
    std::vector<Vertex> batch;
    std::vector<Shape> shapes;
    std::vector<int> indices;
    int translatePushes = 0, translatePops = 0, colorPushes = 0, colorPops = 0;
};

// A loaded, untrimmed sprite of w x h pixels on texture 7, its UV quad
// (0.1, 0.2) .. (0.4, 0.6), half a texel of a 256 x 128 page.
inline Sprite MakeSprite(int w, int h) {
    Sprite s;
    s.mLoaded = true;
    s.mTexture = 7;
    s.mWidth = w;
    s.mHeight = h;
    const float hw = static_cast<float>(w) * 0.5f;
    const float hh = static_cast<float>(h) * 0.5f;
    // Corners run top left, top right, bottom left, bottom right around a centre at the origin: 10
    // x 4 spans -5 to 5 and -2 to 2. The UV quad must keep the same order.
    s.mDrawQuad = QuadT<KespPoint>(KespPoint(-hw, -hh), KespPoint(hw, -hh), KespPoint(-hw, hh), KespPoint(hw, hh));
    s.mTextureQuad =
        QuadT<KespPoint>(KespPoint(0.1f, 0.2f), KespPoint(0.4f, 0.2f), KespPoint(0.1f, 0.6f), KespPoint(0.4f, 0.6f));
    s.mDrawSize = KespPoint(static_cast<float>(w), static_cast<float>(h));
    s.mHalfTexel = KespPoint(0.5f / 256.0f, 0.5f / 128.0f);
    return s;
}
