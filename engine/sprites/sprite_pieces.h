#pragma once
// Helpers shared by the sprite draws that work in pieces.

#include "engine/math/kesp_point.h"
#include "engine/sprites/sprite_graphics.h"

namespace sprite_pieces {

// The cut (l, t, r, b) of a quad: the x of the upper corners along the upper
// edge, of the lower corners along the lower edge; the y of the left corners
// along the left edge, of the right corners along the right edge.
inline QuadT<KespPoint> Cut(const QuadT<KespPoint>& q, float l, float t, float r, float b) {
    const KespPoint& ul = q.corner[0];
    const KespPoint& ur = q.corner[1];
    const KespPoint& ll = q.corner[2];
    const KespPoint& lr = q.corner[3];
    return QuadT<KespPoint>(KespPoint(ul.x + (ur.x - ul.x) * l, ul.y + (ll.y - ul.y) * t),
                            KespPoint(ul.x + (ur.x - ul.x) * r, ur.y + (lr.y - ur.y) * t),
                            KespPoint(ll.x + (lr.x - ll.x) * l, ul.y + (ll.y - ul.y) * b),
                            KespPoint(ll.x + (lr.x - ll.x) * r, ur.y + (lr.y - ur.y) * b));
}

// Moves the translation by (dx, dy), and back again.
inline void Move(SpriteGraphics& g, float dx, float dy) {
    const KespPoint t = g.GetTranslation();
    g.SetTranslation(KespPoint(t.x + dx, t.y + dy));
}

// Four corners, upper-left, upper-right, lower-left, lower-right.
inline QuadT<KespPoint> Corners(KespPoint ul, KespPoint ur, KespPoint ll, KespPoint lr) {
    return QuadT<KespPoint>(ul, ur, ll, lr);
}

// A quad's corners in another order (indices into UL, UR, LL, LR).
inline QuadT<KespPoint> Reorder(const QuadT<KespPoint>& q, int a, int b, int c, int d) {
    return QuadT<KespPoint>(q.corner[a], q.corner[b], q.corner[c], q.corner[d]);
}

// The colour times the current colour, component by component.
inline Color Tinted(SpriteGraphics& g, const Color& c) {
    const Color now = g.GetColor();
    return Color(c.r * now.r, c.g * now.g, c.b * now.b, c.a * now.a);
}

}  // namespace sprite_pieces
