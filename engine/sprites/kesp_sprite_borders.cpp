// Frames and strips of any size from one sprite: the plain border draws take
// it as the frame's upper-left corner, the EX draws as a whole miniature
// frame.

#include <algorithm>

#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"
#include "engine/sprites/sprite_pieces.h"

using sprite_pieces::Corners;
using sprite_pieces::Cut;
using sprite_pieces::Move;
using sprite_pieces::Reorder;

namespace {

// Fraction at which the stretched cuts begin: 0.95 to 1.0 is the strip at the sprite's right or
// lower edge, which faces the middle of the frame.
constexpr float kEdge = 0.95f;

// Corner orders: upper and lower exchanged, left and right exchanged.
constexpr int kUL = 0, kUR = 1, kLL = 2, kLR = 3;

// One absolute piece; skipped alone when the sprite cannot draw.
void Piece(Sprite& s, QuadT<KespPoint> quad, QuadT<KespPoint> uv) {
    if (!s.GoLive(true)) return;
    s.DrawCore(quad, uv);
}

// The rectangle (left, top) .. (right, bottom) as a quad.
QuadT<KespPoint> Box(float left, float top, float right, float bottom) {
    // Corners takes its points in the kUL, kUR, kLL, kLR order. The edges are not sorted, so a top
    // greater than the bottom turns the picture over; DrawMagicBorderV and
    // DrawMagicBorderEX_LeftRight_BottomOnly rely on that.
    return Corners(KespPoint(left, top), KespPoint(right, top), KespPoint(left, bottom), KespPoint(right, bottom));
}

// The quad moved so that its upper-left corner lies on (x, y).
QuadT<KespPoint> MovedTo(const QuadT<KespPoint>& q, float x, float y) {
    const float dx = x - q.corner[0].x;
    const float dy = y - q.corner[0].y;
    QuadT<KespPoint> out;
    for (int i = 0; i < 4; ++i) out.corner[i] = KespPoint(q.corner[i].x + dx, q.corner[i].y + dy);
    return out;
}

// The sprite mirrored by (sx, sy) with its origin on (x, y).
void Mirrored(Sprite& s, float sx, float sy, float x, float y) {
    Matrix m;
    // The scale comes first and the position is added straight to the translation row, so the
    // position itself is not mirrored: with sx -1 and x 90, a point at 10 lands on 80.
    m.Scale(sx, sy, 1.0f);
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    s.Draw(m);
}

// The two halves and the middle of a horizontal strip (DrawMagicBorderH2).
struct Strip {
    QuadT<KespPoint> left, leftUV, right, rightUV, middle, middleUV;
};

// Puts the left half at (x, y), starts the right half half a width before x + w, and spans the gap
// between their facing edges. For a sprite 40 wide, drawn at full size with x 0 and w 100, the
// halves cover 0..20 and 80..100 and the middle 20..80.
Strip HalvesStrip(Sprite& s, float x, float y, float w) {
    Strip strip;
    const float width = static_cast<float>(s.mWidth);
    const QuadT<KespPoint> leftCut = Cut(s.mDrawQuad, 0.0f, 0.0f, 0.5f, 1.0f);
    const QuadT<KespPoint> rightCut = Cut(s.mDrawQuad, 0.5f, 0.0f, 1.0f, 1.0f);
    strip.left = MovedTo(leftCut, x, y);
    strip.leftUV = Cut(s.mTextureQuad, 0.0f, 0.0f, 0.5f, 1.0f);
    const float dy = y - leftCut.corner[0].y;
    strip.right = MovedTo(rightCut, x + w - width * 0.5f, rightCut.corner[0].y + dy);
    strip.rightUV = Cut(s.mTextureQuad, 0.5f, 0.0f, 1.0f, 1.0f);
    strip.middle =
        Corners(strip.left.corner[kUR], strip.right.corner[kUL], strip.left.corner[kLR], strip.right.corner[kLL]);
    // Both cuts meet at 0.5, so this quad has no width and the sprite's centre column is repeated
    // across the gap.
    strip.middleUV = Corners(strip.leftUV.corner[kUR], strip.rightUV.corner[kUL], strip.leftUV.corner[kLR],
                             strip.rightUV.corner[kLL]);
    return strip;
}

// Used on texture quads: the picture flips while the place it is drawn at stays the same.
QuadT<KespPoint> UpsideDown(const QuadT<KespPoint>& q) { return Reorder(q, kLL, kLR, kUL, kUR); }
QuadT<KespPoint> LeftRight(const QuadT<KespPoint>& q) { return Reorder(q, kUR, kUL, kLR, kLL); }

}  // namespace

// Each corner is the whole sprite, so w must be at least two widths and h two heights, or the side
// boxes turn inside out. With a width of 20, x 0 and w 100, the corner centres lie at 10 and 90
// and the upper side runs from 20 to 80.
void Sprite::DrawMagicBorder(float x, float y, float w, float h, bool fill) {
    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    // Upper-left: the sprite itself.
    if (GoLive(true)) {
        SpriteGraphics& g = GetSpriteGraphics();
        const float dx = x + width * 0.5f;
        const float dy = y + height * 0.5f;
        Move(g, dx, dy);
        DrawCore(mDrawQuad, mTextureQuad);
        // Takes the move back, because the pieces that follow are placed in absolute coordinates.
        Move(g, -dx, -dy);
    }
    Mirrored(*this, -1.0f, 1.0f, x + w - width * 0.5f, y + height * 0.5f);
    Mirrored(*this, 1.0f, -1.0f, x + width * 0.5f, y + h - height * 0.5f);
    Mirrored(*this, -1.0f, -1.0f, x + w - width * 0.5f, y + h - height * 0.5f);
    // Sides: the last 5 % column and row stretched.
    const QuadT<KespPoint> upperUV = Cut(mTextureQuad, kEdge, 0.0f, 1.0f, 1.0f);
    // The mirrored right corner has the same column on its inner edge, so the stretched side meets
    // both corners.
    Piece(*this, Box(x + width, y, x + w - width, y + height), upperUV);
    Piece(*this, Box(x + width, y + h - height, x + w - width, y + h), UpsideDown(upperUV));
    const QuadT<KespPoint> leftUV = Cut(mTextureQuad, 0.0f, kEdge, 1.0f, 1.0f);
    Piece(*this, Box(x, y + height, x + width, y + h - height), leftUV);
    Piece(*this, Box(x + w - width, y + height, x + w, y + h - height), LeftRight(leftUV));
    if (fill)
        Piece(*this, Box(x + width, y + height, x + w - width, y + h - height),
              Cut(mTextureQuad, kEdge, kEdge, 1.0f, 1.0f));
}

void Sprite::DrawMagicBorderH(float x, float y, float w) {
    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    if (GoLive(true)) {
        SpriteGraphics& g = GetSpriteGraphics();
        const float dx = x + width * 0.5f;
        const float dy = y + height * 0.5f;
        Move(g, dx, dy);
        DrawCore(mDrawQuad, mTextureQuad);
        Move(g, -dx, -dy);
    }
    Mirrored(*this, -1.0f, 1.0f, x + w - width * 0.5f, y + height * 0.5f);
    // The middle joins the ends where they are drawn: a trimmed sprite's
    // picture lies within its size.
    const QuadT<KespPoint>& q = mDrawQuad;
    // Extents are taken from the sprite's origin over all four corners, so no corner order is
    // assumed. With width 40, x 0, w 200 and right 15, the ends are centred on 20 and 180 and the
    // middle runs from 35 to 165.
    const float right =
        std::max(std::max(q.corner[kUL].x, q.corner[kUR].x), std::max(q.corner[kLL].x, q.corner[kLR].x));
    const float top = std::min(std::min(q.corner[kUL].y, q.corner[kUR].y), std::min(q.corner[kLL].y, q.corner[kLR].y));
    const float bottom =
        std::max(std::max(q.corner[kUL].y, q.corner[kUR].y), std::max(q.corner[kLL].y, q.corner[kLR].y));
    const float midY = y + height * 0.5f;
    Piece(*this, Box(x + width * 0.5f + right, midY + top, x + w - width * 0.5f - right, midY + bottom),
          Cut(mTextureQuad, kEdge, 0.0f, 1.0f, 1.0f));
}

void Sprite::DrawMagicBorderV(float x, float y, float h) {
    const float dw = mDrawSize.x;
    const float dh = mDrawSize.y;
    Piece(*this, Box(x, y, x + dw, y + dh), mTextureQuad);
    // The edges are given in reverse, so the sprite's top row lies on y + h and its bottom row
    // faces the middle. With y 0, h 100 and dh 10, the middle piece fills 10..90.
    Piece(*this, Box(x, y + h, x + dw, y + h - dh), mTextureQuad);
    Piece(*this, Box(x, y + dh, x + dw, y + h - dh), Cut(mTextureQuad, 0.0f, kEdge, 1.0f, 1.0f));
}

void Sprite::DrawMagicBorderH2(float x, float y, float w) {
    const Strip s = HalvesStrip(*this, x, y, w);
    Piece(*this, s.left, s.leftUV);
    Piece(*this, s.right, s.rightUV);
    Piece(*this, s.middle, s.middleUV);
}

// The pieces lie where DrawMagicBorderH2 puts them; only the texture quads are turned, so the
// strip shows upside down.
void Sprite::DrawMagicBorderEX_LeftRight(float x, float y, float w, float h, bool flag) {
    const Strip s = HalvesStrip(*this, x, y, w);
    Piece(*this, s.left, UpsideDown(s.leftUV));
    Piece(*this, s.right, UpsideDown(s.rightUV));
    Piece(*this, s.middle, UpsideDown(s.middleUV));
}

void Sprite::DrawMagicBorderEX_LeftRight_TopOnly(float x, float y, float w, float h, bool fill) {
    const float W = mDrawQuad.corner[kUR].x - mDrawQuad.corner[kUL].x;
    const float H = mDrawQuad.corner[kLL].y - mDrawQuad.corner[kUL].y;
    const float rightX = x + w - static_cast<float>(mWidth) * 0.5f;
    DrawMagicBorderH2(x, y, w);
    // A cut from 1.0 to 1.0 has no height, so the sprite's bottom row is carried down to y + h.
    // With H 20 and h 100, the strip takes the first 20 and this piece the other 80.
    Piece(*this, Box(x, y + H, x + W / 2.0f, y + h), Cut(mTextureQuad, 0.0f, 1.0f, 0.5f, 1.0f));
    Piece(*this, Box(rightX, y + H, rightX + W / 2.0f, y + h), Cut(mTextureQuad, 0.5f, 1.0f, 1.0f, 1.0f));
    if (fill) Piece(*this, Box(x + W / 2.0f, y + H, rightX, y + h), Cut(mTextureQuad, 0.5f, 1.0f, 0.5f, 1.0f));
}

void Sprite::DrawMagicBorderEX_LeftRight_BottomOnly(float x, float y, float w, float h, bool fill) {
    const float W = mDrawQuad.corner[kUR].x - mDrawQuad.corner[kUL].x;
    const float H = mDrawQuad.corner[kLL].y - mDrawQuad.corner[kUL].y;
    const float rightX = x + w - static_cast<float>(mWidth) * 0.5f;
    const float top = y + h;        // where the sprite's top row lies
    const float inner = y + h - H;  // the halves' other edge
    // top is the larger value, so the halves stand upside down. With y 0, h 100 and H 20 they run
    // from 100 up to 80, where the sprite's bottom row meets the side pieces that repeat it.
    Piece(*this, Box(x, top, x + W / 2.0f, inner), Cut(mTextureQuad, 0.0f, 0.0f, 0.5f, 1.0f));
    Piece(*this, Box(rightX, top, rightX + W / 2.0f, inner), Cut(mTextureQuad, 0.5f, 0.0f, 1.0f, 1.0f));
    Piece(*this, Box(x + W / 2.0f, top, rightX, inner), Cut(mTextureQuad, 0.5f, 0.0f, 0.5f, 1.0f));
    Piece(*this, Box(x, y, x + W / 2.0f, inner), Cut(mTextureQuad, 0.0f, 1.0f, 0.5f, 1.0f));
    Piece(*this, Box(rightX, y, rightX + W / 2.0f, inner), Cut(mTextureQuad, 0.5f, 1.0f, 1.0f, 1.0f));
    if (fill) Piece(*this, Box(x + W / 2.0f, y, rightX, inner), Cut(mTextureQuad, 0.5f, 1.0f, 0.5f, 1.0f));
}

void Sprite::DrawMagicBorderEX_AllCorners(float x, float y, float w, float h, bool fill) {
    const float W = mDrawQuad.corner[kUR].x - mDrawQuad.corner[kUL].x;
    const float H = mDrawQuad.corner[kLL].y - mDrawQuad.corner[kUL].y;
    const float rightX = x + w - static_cast<float>(mWidth) * 0.5f;
    const float bottomY = y + h - static_cast<float>(mHeight) * 0.5f;
    struct Quarter {
        float l, t, r, b, x, y;
    };
    // Each row holds the cut's fractions, then the place of its upper-left corner. For a 40 by 40
    // sprite in a 100 by 80 frame at (0, 0), rightX is 80 and bottomY is 60.
    const Quarter quarters[4] = {{0.0f, 0.0f, 0.5f, 0.5f, x, y},
                                 {0.5f, 0.0f, 1.0f, 0.5f, rightX, y},
                                 {0.0f, 0.5f, 0.5f, 1.0f, x, bottomY},
                                 {0.5f, 0.5f, 1.0f, 1.0f, rightX, bottomY}};
    for (const Quarter& q : quarters)
        Piece(*this, MovedTo(Cut(mDrawQuad, q.l, q.t, q.r, q.b), q.x, q.y), Cut(mTextureQuad, q.l, q.t, q.r, q.b));
    Piece(*this, Box(x + W / 2.0f, y, rightX, y + H / 2.0f), Cut(mTextureQuad, 0.5f, 0.0f, 0.5f, 0.5f));
    Piece(*this, Box(x + W / 2.0f, bottomY, rightX, bottomY + H / 2.0f), Cut(mTextureQuad, 0.5f, 0.5f, 0.5f, 1.0f));
    // The sides run across the middle row: their quads' upper and lower
    // corners lie along the side.
    const QuadT<KespPoint> leftUV = Cut(mTextureQuad, 0.0f, 0.5f, 0.5f, 0.5f);
    // Positions and texture corners are transposed together: (x, bottomY) comes second, and so
    // does the texture's lower left. Reordering only one of the two would run the picture along
    // the side instead of across it.
    Piece(*this,
          Corners(KespPoint(x, y + H / 2.0f), KespPoint(x, bottomY), KespPoint(x + W / 2.0f, y + H / 2.0f),
                  KespPoint(x + W / 2.0f, bottomY)),
          Reorder(leftUV, kUL, kLL, kUR, kLR));
    const QuadT<KespPoint> rightUV = Cut(mTextureQuad, 0.5f, 0.5f, 1.0f, 0.5f);
    Piece(*this,
          Corners(KespPoint(rightX, y + H / 2.0f), KespPoint(rightX, bottomY),
                  KespPoint(rightX + W / 2.0f, y + H / 2.0f), KespPoint(rightX + W / 2.0f, bottomY)),
          Reorder(rightUV, kUL, kLL, kUR, kLR));
    // The cut shrinks to the sprite's centre point, which is spread over the whole inside.
    if (fill) Piece(*this, Box(x + W / 2.0f, y + H / 2.0f, rightX, bottomY), Cut(mTextureQuad, 0.5f, 0.5f, 0.5f, 0.5f));
}
