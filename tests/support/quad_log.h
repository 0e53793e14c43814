#pragma once
// A sprite layer that logs the quads drawn instead of drawing them.

#include <vector>

#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/graphics_types.h"

// Keeps each sprite quad with its texture, the drawing colour and its centre,
// width and height on the page.
class QuadLog : public GraphicsSprites {
public:
    struct Quad {
        int texture;
        Color color;
        KespPoint centre;
        float width;
        float height;
    };
    explicit QuadLog(Graphics& g) : GraphicsSprites(g), mG(g) {}
    void SetTexture(int texture, bool) override { mBound = texture; }
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>&) override {
        float x = 0.0f, y = 0.0f;
        for (const KespPoint& c : quad.corner) x += c.x, y += c.y;
        quads.push_back({mBound, mG.mColor, KespPoint(x * 0.25f + mG.mTranslation.x, y * 0.25f + mG.mTranslation.y),
                         quad.corner[1].x - quad.corner[0].x, quad.corner[2].y - quad.corner[0].y});
    }
    // The quads of one texture, in drawing order.
    std::vector<Quad> Of(int texture) const {
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (q.texture == texture) out.push_back(q);
        return out;
    }
    std::vector<Quad> quads;
    int mBound = -1;

private:
    Graphics& mG;
};
