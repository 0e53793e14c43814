// Sprite draws in pieces: segments, telescoped strips and panels, tiles.

#include <cmath>

#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"
#include "engine/sprites/sprite_pieces.h"

using sprite_pieces::Cut;
using sprite_pieces::Move;

namespace {

constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

// The whole repeats of a piece and the fraction left: q truncated toward
// zero (0 for a count that is not a number or out of the int range).
int WholeRepeats(float q) {
    // The test is written as a negated range check because every comparison with NaN is false, so
    // NaN lands in the return too. Casting a float outside the int range would be undefined
    // behaviour.
    if (!(q > -2147483648.0f && q < 2147483648.0f)) return 0;
    return static_cast<int>(q);
}

}  // namespace

// Both quads are cut by the same fractions of the sprite, which keeps picture and geometry in
// step. Callers rely on the cut quad keeping its place inside the sprite: a middle piece drawn at
// x shows up a third of the width to the right of x.
SpriteSegment Sprite::GetSegment(float l, float t, float r, float b) {
    SpriteSegment segment;
    segment.quad = Cut(mDrawQuad, l, t, r, b);
    segment.uv = Cut(mTextureQuad, l, t, r, b);
    return segment;
}

void Sprite::DrawSegment(float x, float y, float l, float t, float r, float b) {
    SpriteSegment segment = GetSegment(l, t, r, b);
    DrawSegment(x, y, segment.quad, segment.uv);
}

void Sprite::DrawSegment(float x, float y, QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) {
    // This return comes before the push, so a sprite that cannot go live leaves the translation
    // stack balanced.
    if (!GoLive(true)) return;
    SpriteGraphics& g = GetSpriteGraphics();
    g.PushTranslate();
    // x and y name the top-left corner of the whole sprite, even when a piece from its middle is
    // drawn. The half size is an integer division, so a width of 65 shifts by 32.
    Move(g, x + static_cast<float>(mWidth / 2), y + static_cast<float>(mHeight / 2));
    DrawCore(quad, uv);
    g.PopTranslate();
}

void Sprite::DrawSegmentH(float x, float y, float l, float r) { DrawSegment(x, y, l, 0.0f, r, 1.0f); }

void Sprite::DrawSegmentV(float x, float y, float t, float b) { DrawSegment(x, y, 0.0f, t, 1.0f, b); }

// The outer thirds keep their size and the middle third is repeated to fill the rest. With mWidth
// 30 and w 55, rem is 35 and q is 3.5: the left third covers 0 to 10, three whole middles cover 10
// to 40, half a middle covers 40 to 45 and the right third covers 45 to 55.
void Sprite::DrawTelescopedH(float x, float y, float w) {
    const float third = static_cast<float>(mWidth) / 3.0f;
    const float rem = w - (third + third);
    DrawSegmentH(x, y, 0.0f, kThird);
    const float q = rem / third;
    const int n = WholeRepeats(q);
    const float f = q - static_cast<float>(n);
    // Cut once before the loop, since each whole repeat differs in position alone.
    SpriteSegment middle = GetSegment(kThird, 0.0f, kTwoThirds, 1.0f);
    float offset = 0.0f;
    for (int i = 0; i < n; ++i) {
        DrawSegment(x + offset, y, middle.quad, middle.uv);
        offset += third;
    }
    // The leftover fraction shortens the piece from its right side. With f 0.5 it runs from 1/3 to
    // 1/2 of the sprite.
    DrawSegmentH(x + offset, y, kThird, f * kThird + kThird);
    // Placed from the far edge rather than from offset, so the last third ends at x + w whatever
    // rounding the additions gathered.
    DrawSegmentH(x + w - static_cast<float>(mWidth), y, kTwoThirds, 1.0f);
}

void Sprite::DrawTelescopedV(float x, float y, float h) {
    const float third = static_cast<float>(mHeight) / 3.0f;
    const float rem = h - (third + third);
    // Unlike DrawTelescopedH, the cuts lie at s and 2s, moved by mHalfTexel.y and twice that. The
    // copies still step by a plain third of the height, so a change to s must not be carried into
    // offset.
    const float s = kThird + mHalfTexel.y;
    DrawSegmentV(x, y, 0.0f, s);
    const float q = rem / third;
    const int n = WholeRepeats(q);
    const float f = q - static_cast<float>(n);
    SpriteSegment middle = GetSegment(0.0f, s, 1.0f, 2.0f * s);
    float offset = 0.0f;
    for (int i = 0; i < n; ++i) {
        DrawSegment(x, y + offset, middle.quad, middle.uv);
        offset += third;
    }
    DrawSegmentV(x, y + offset, s, f * s + s);
    DrawSegmentV(x, y + h - static_cast<float>(mHeight), 2.0f * s, 1.0f);
}

void Sprite::DrawTelescoped(float x, float y, float w, float h, bool noCentre) {
    const float tw = static_cast<float>(mWidth) / 3.0f;
    const float th = static_cast<float>(mHeight) / 3.0f;
    // The same split as in the one-way draws, made once per axis. A 30 by 30 sprite drawn at 55 by
    // 42 gives qx 3.5 and qy 2.2, so n is 3 with fx 0.5 and m is 2 with fy about 0.2.
    const float qx = (w - 2.0f * tw) / tw;
    const float qy = (h - 2.0f * th) / th;
    const int n = WholeRepeats(qx);
    const int m = WholeRepeats(qy);
    const float fx = qx - static_cast<float>(n);
    const float fy = qy - static_cast<float>(m);
    const float sx = kThird + mHalfTexel.x;
    const float sy = kThird + mHalfTexel.y;
    // Column and row kinds: first, repeated middle, cut last, final.
    const float colL[4] = {0.0f, sx, sx, 2.0f * sx};
    // Kind 2 starts where kind 1 does but ends early: with fx 0.5 it runs from sx to 1.5 sx.
    const float colR[4] = {sx, 2.0f * sx, fx * sx + sx, 1.0f};
    const float rowT[4] = {0.0f, sy, sy, 2.0f * sy};
    const float rowB[4] = {sy, 2.0f * sy, fy * sy + sy, 1.0f};
    // Sixteen cuts serve any number of repeats, because the row and column loops change positions
    // and not the pieces.
    SpriteSegment pieces[4][4];  // [row kind][column kind], each cut once
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pieces[r][c] = GetSegment(colL[c], rowT[r], colR[c], rowB[r]);

    // One row of pieces at y'; centre rows may leave their middle out.
    auto drawRow = [&](int kind, float rowY, bool centre) {
        DrawSegment(x, rowY, pieces[kind][0].quad, pieces[kind][0].uv);
        // cx starts at x and not at x + tw, since the middle pieces already sit one third inside
        // the sprite.
        float cx = x;
        for (int i = 0; i < n; ++i) {
            // A middle that is left out still advances cx, so the cut piece after the loop keeps
            // its position.
            if (!(centre && noCentre)) DrawSegment(cx, rowY, pieces[kind][1].quad, pieces[kind][1].uv);
            cx += tw;
        }
        if (!(centre && noCentre)) DrawSegment(cx, rowY, pieces[kind][2].quad, pieces[kind][2].uv);
        DrawSegment(x + w - static_cast<float>(mWidth), rowY, pieces[kind][3].quad, pieces[kind][3].uv);
    };
    // The top and bottom rows pass false for centre, so noCentre empties the inside and leaves the
    // border complete.
    drawRow(0, y, false);
    float ry = y;
    for (int j = 0; j < m; ++j) {
        drawRow(1, ry, true);
        ry += th;
    }
    drawRow(2, ry, true);
    drawRow(3, y + h - static_cast<float>(mHeight), false);
}

void Sprite::DrawTelescopedWithFill(float x, float y, float w, float h, Color color) {
    SpriteGraphics& g = GetSpriteGraphics();
    // The fill goes down before the frame, and the colour is restored before DrawTelescoped so
    // that the tint stays with the fill.
    g.PushColor();
    g.SetColor(sprite_pieces::Tinted(g, color));
    const int tw = mWidth / 3;
    const int th = mHeight / 3;
    // The fill reaches a little under the frame to hide the seams. With mWidth 30 and w 100 it
    // spans x + 9 to x + 92, while the open centre spans x + 10 to x + 90.
    g.FillRect(x + static_cast<float>(tw) - 1.0f, y + static_cast<float>(th) - 1.0f,
               (w + 2.0f) - static_cast<float>(2 * tw - 1), (h + 2.0f) - static_cast<float>(2 * th - 1));
    g.PopColor();
    DrawTelescoped(x, y, w, h, true);
}

void Sprite::DrawTelescopedCorners(float x, float y, float w, float h, Color color) {
    SpriteGraphics& g = GetSpriteGraphics();
    // A colour with no alpha skips the fills, but the four corners are still drawn.
    if (color.a > 0.0f) {
        g.PushColor();
        g.SetColor(sprite_pieces::Tinted(g, color));
        const int tw = mWidth / 3;
        const float twf = static_cast<float>(mWidth) / 3.0f;
        const float thf = static_cast<float>(mHeight) / 3.0f;
        const float twi = static_cast<float>(tw);
        // Three rectangles form a cross that leaves the corner areas to the sprite. For a 30 by 30
        // sprite at 100 by 80, the middle band spans x + 9 to x + 92 at full height, and the side
        // bands span y + 9.5 to y + 70.5, overlapping the middle band slightly so no gap shows.
        g.FillRect(x + twi - 1.0f, y, (w + 2.0f) - static_cast<float>(2 * tw - 1), h);
        g.FillRect(x, y + thf - 0.5f, twi + 0.5f, (h - 2.0f * thf) + 1.0f);
        g.FillRect(x + w - (twf + 0.5f), y + thf - 0.5f, twi + 0.5f, (h - 2.0f * thf) + 1.0f);
        g.PopColor();
    }
    const float sx = kThird + mHalfTexel.x;
    const float sy = kThird + mHalfTexel.y;
    const float right = x + w - static_cast<float>(mWidth);
    const float bottom = y + h - static_cast<float>(mHeight);
    DrawSegment(x, y, 0.0f, 0.0f, sx, sy);
    DrawSegment(right, y, 2.0f * sx, 0.0f, 1.0f, sy);
    DrawSegment(x, bottom, 0.0f, 2.0f * sy, sx, 1.0f);
    DrawSegment(right, bottom, 2.0f * sx, 2.0f * sy, 1.0f, 1.0f);
}

namespace {

// One whole copy by its top-left corner; a copy that cannot draw still
// takes its place.
void TiledCopy(Sprite& sprite, float x, float y) {
    if (!sprite.GoLive(true)) return;
    SpriteGraphics& g = GetSpriteGraphics();
    const float dx = x + static_cast<float>(sprite.mWidth / 2);
    const float dy = y + static_cast<float>(sprite.mHeight / 2);
    // The move is undone by its exact opposite below instead of through the translation stack, so
    // both must use the same dx and dy.
    Move(g, dx, dy);
    sprite.DrawCore(sprite.mDrawQuad, sprite.mTextureQuad);
    Move(g, -dx, -dy);
}

}  // namespace

void Sprite::DrawTiledH(float x, float y, int count) {
    float cx = x;
    for (int i = 0; i < count; ++i) {
        TiledCopy(*this, cx, y);
        cx += static_cast<float>(mWidth);
    }
}

void Sprite::DrawTiledV(float x, float y, int count) {
    float cy = y;
    for (int i = 0; i < count; ++i) {
        TiledCopy(*this, x, cy);
        cy += static_cast<float>(mHeight);
    }
}

void Sprite::DrawTiled(float x, float y, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return;
    float cx = x;
    for (int i = 0; i < columns; ++i) {
        float cy = y;
        for (int j = 0; j < rows; ++j) {
            TiledCopy(*this, cx, cy);
            cy += static_cast<float>(mHeight);
        }
        cx += static_cast<float>(mWidth);
    }
}

void Sprite::DrawTiledScaled(float x, float y, int columns, int rows, float scale) {
    if (columns <= 0 || rows <= 0) return;
    SpriteGraphics& g = GetSpriteGraphics();
    g.PushTranslate();
    // Half of one scaled tile is added once for the whole grid, so the first tile has its top-left
    // corner at x, y. This half is a float product, not the integer half used by TiledCopy.
    Move(g, scale * static_cast<float>(mWidth) * 0.5f, scale * static_cast<float>(mHeight) * 0.5f);
    const float stepX = static_cast<float>(mWidth) * scale;
    const float stepY = static_cast<float>(mHeight) * scale;
    float cx = x;
    for (int i = 0; i < columns; ++i) {
        float cy = y;
        for (int j = 0; j < rows; ++j) {
            Matrix m;
            m.Scale(scale, scale, scale);
            // Row 3 of the matrix holds the tile's offset, matching the d[3] terms that are added
            // to each corner below.
            m.mData.m[3][0] = cx;
            m.mData.m[3][1] = cy;
            if (GoLive(true)) {
                const auto& d = m.mData.m;
                QuadT<KespPoint> quad;
                // The corners are transformed here and the stored mDrawQuad stays as it is. With x
                // 0, scale 2 and mWidth 32, a corner at -16 in the second column becomes -32 + 64,
                // and the outer move of 32 puts it at 64, one scaled tile from the start.
                for (int k = 0; k < 4; ++k) {
                    const KespPoint& c = mDrawQuad.corner[k];
                    quad.corner[k] =
                        KespPoint(c.x * d[0][0] + c.y * d[1][0] + d[3][0], c.x * d[0][1] + c.y * d[1][1] + d[3][1]);
                }
                DrawCore(quad, mTextureQuad);
            }
            cy += stepY;
        }
        cx += stepX;
    }
    g.PopTranslate();
}
