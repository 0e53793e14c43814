// Sprite draws that leave the rectangle: radial wipes from pie slices, the
// warped mesh and the tweaked quad.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"
#include "engine/sprites/sprite_pieces.h"

using sprite_pieces::Move;

namespace {

// The point of the unit square p on a quad: UL + (LR - UL) p.
KespPoint OnSquare(const QuadT<KespPoint>& q, KespPoint p) {
    // Corners 0 and 3 alone define the mapping, so the quad is taken as an upright rectangle and
    // the other two corners are ignored.
    const KespPoint& ul = q.corner[0];
    const KespPoint& lr = q.corner[3];
    return KespPoint(ul.x + (lr.x - ul.x) * p.x, ul.y + (lr.y - ul.y) * p.y);
}

// Where the ray from the centre at angle a leaves the unit square (a point
// just inside the corner near a diagonal).
KespPoint EdgePoint(float degrees) {
    const KespPoint d = gMath.AngleToVector(degrees);
    // At 0.7 of its length a diagonal direction has both parts near 0.495, so it passes none of
    // the side tests and reaches the last return.
    const KespPoint v(d.x * 0.7f, d.y * 0.7f);
    // The division stretches the ray to the side it hits, and the minus offsets the negative
    // divisor. For a direction of (0.6, -0.8), v is (0.42, -0.56) and the point is (0.875, 0) on
    // the top side.
    if (v.y < -0.5f) return KespPoint(0.5f - 0.5f * v.x / v.y, 0.0f);
    if (v.y > 0.5f) return KespPoint(0.5f + 0.5f * v.x / v.y, 1.0f);
    if (v.x < -0.5f) return KespPoint(0.0f, 0.5f - 0.5f * v.y / v.x);
    if (v.x > 0.5f) return KespPoint(1.0f, 0.5f + 0.5f * v.y / v.x);
    return KespPoint(v.x + 0.5f, v.y + 0.5f);
}

// Low 8 bits of c x 255 truncated toward zero; 0 beyond the int range.
uint32_t Channel(float c) {
    // Values outside 0 to 1 wrap instead of being clamped: 1.5 gives 382, whose low byte is 126.
    const double d = static_cast<double>(c) * 255.0;
    if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(d)) & 0xFFu;
}

// Red takes the lowest byte and alpha the highest, so opaque red packs to 0xFF0000FF.
uint32_t Pack(const Color& c) { return Channel(c.r) | Channel(c.g) << 8 | Channel(c.b) << 16 | Channel(c.a) << 24; }

void Radial(Sprite& s, float x, float y, float a1, float a2, float scale, bool scaled) {
    // Angles that are not finite would never end the walk.
    if (!std::isfinite(a1) || !std::isfinite(a2)) return;
    // The range is one step wider at both ends because trunc rounds toward zero: -50 / 45
    // truncates to -1, yet -50 lies in the step from -90 to -45.
    const float k0 = std::trunc(a1 / 45.0f) - 1.0f;
    const float k1 = std::trunc(a2 / 45.0f) + 1.0f;
    if (k0 > k1) return;
    for (float k = k0; k <= k1; k += 1.0f) {
        const float lo = 45.0f * k;
        const float hi = 45.0f * (k + 1.0f);
        // Drops the extra steps that the widened range brought in. A wipe from 100 to 200 becomes
        // slices 100 to 135, 135 to 180 and 180 to 200.
        if (!Math::RangeIntersect(KespPoint(a1, a2), KespPoint(lo, hi))) continue;
        if (scaled)
            s.DrawPieSlice45Scaled(x, y, std::max(a1, lo), std::min(a2, hi), scale);
        else
            s.DrawPieSlice45(x, y, std::max(a1, lo), std::min(a2, hi));
    }
}

// One triangle from the centre to two edge points. Its outer edge is straight, so it follows the
// outline only while both points lie on one side of the square, which is why Radial splits a wipe
// at multiples of 45 degrees.
void PieSlice(Sprite& s, float x, float y, float a1, float a2, float scale) {
    if (!s.GoLive(true)) return;
    const KespPoint points[3] = {KespPoint(0.5f, 0.5f), EdgePoint(a1), EdgePoint(a2)};
    SpriteGraphics& g = GetSpriteGraphics();
    // x and y place the origin of the draw quad here, with no half size added as DrawSegment does.
    Move(g, x, y);
    if (g.BeginShape(0, 3, 3)) {
        for (const KespPoint& p : points) {
            const KespPoint at = OnSquare(s.mDrawQuad, p);
            // The same unit point is mapped onto both quads, and scale touches the position alone,
            // so the picture grows with the slice.
            g.PutVertex(KespPoint(at.x * scale, at.y * scale), OnSquare(s.mTextureQuad, p), nullptr);
        }
        const int indices[3] = {0, 1, 2};
        g.FinishShape(indices, 3);
    }
    Move(g, -x, -y);
}

}  // namespace

void Sprite::DrawRadial(float x, float y, float a1, float a2) { Radial(*this, x, y, a1, a2, 1.0f, false); }

void Sprite::DrawRadialScaled(float x, float y, float a1, float a2, float scale) {
    Radial(*this, x, y, a1, a2, scale, true);
}

void Sprite::DrawPieSlice45(float x, float y, float a1, float a2) { PieSlice(*this, x, y, a1, a2, 1.0f); }

void Sprite::DrawPieSlice45Scaled(float x, float y, float a1, float a2, float scale) {
    PieSlice(*this, x, y, a1, a2, scale);
}

void Sprite::MakeWarpArray(IPoint grid, Array<KespPoint>& points, Array<KespPoint>& uvs) {
    // At least two points per axis keep the divisors nx - 1 and ny - 1 above zero.
    const int nx = std::max(grid.x, 2);
    const int ny = std::max(grid.y, 2);
    // Multiplied in 64 bits, so a huge grid is detected instead of overflowing int. Both arrays
    // are then left untouched.
    const int64_t count = static_cast<int64_t>(nx) * ny;
    if (count > 0x7FFFFFFF) return;
    *points.Element(static_cast<int>(count) - 1) = KespPoint(0.0f, 0.0f);
    *uvs.Element(static_cast<int>(count) - 1) = KespPoint(0.0f, 0.0f);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const KespPoint p(static_cast<float>(i) / static_cast<float>(nx - 1),
                              static_cast<float>(j) / static_cast<float>(ny - 1));
            // Points are stored row by row, the layout DrawWarped expects. In a 3 by 2 grid, index
            // 4 is the middle of the bottom row.
            points.mData[j * nx + i] = OnSquare(mDrawQuad, p);
            uvs.mData[j * nx + i] = OnSquare(mTextureQuad, p);
        }
    }
}

void Sprite::DrawWarped(IPoint grid, KespPoint* points, KespPoint* uvs, Color* colours) {
    if (!GoLive(true)) return;
    const int nx = grid.x;
    const int ny = grid.y;
    // The limit below is 32767 vertices: a 180 by 180 grid has 32400 and passes, while 182 by 182
    // has 33124 and is refused.
    const int64_t vertices = (nx >= 1 && ny >= 1) ? static_cast<int64_t>(nx) * ny : 0;
    const int64_t indices = (nx > 1 && ny > 1) ? 6 * static_cast<int64_t>(nx - 1) * (ny - 1) : 0;
    // A mesh beyond any batch is refused whole.
    if (vertices > 0x7FFF || indices > 0x7FFFFFFF) return;
    if (vertices > 0 && (!points || !uvs)) return;
    SpriteGraphics& g = GetSpriteGraphics();
    if (!g.BeginShape(1, static_cast<int>(indices), static_cast<int>(vertices))) return;
    if (ny < 1) return;
    // The points are used as given, so the caller places the mesh through them or through the
    // current translation.
    for (int k = 0; k < vertices; ++k) {
        if (colours) {
            // A packed colour stands in for the current drawing colour at this vertex.
            const uint32_t packed = Pack(colours[k]);
            g.PutVertex(points[k], uvs[k], &packed);
        } else {
            g.PutVertex(points[k], uvs[k], nullptr);
        }
    }
    if (indices == 0) return;
    for (int j = 0; j < ny - 1; ++j) {
        for (int i = 0; i < nx - 1; ++i) {
            const int k = j * nx + i;
            // Two triangles share the diagonal from k + 1 to k + nx. With nx 3, the cell at k 1
            // gives 1, 2, 4 and 2, 4, 5. These count from the shape's first vertex, so all
            // vertices go in before any cell.
            const int cell[6] = {k, k + 1, k + nx, k + 1, k + nx, k + nx + 1};
            g.FinishShape(cell, 6);
        }
    }
}

// Each offset moves one corner, in the order upper-left, upper-right, lower-left, lower-right. The
// texture corners stay put, so the picture stretches with the shape, and mDrawQuad itself is not
// changed.
void Sprite::DrawTweaked(KespPoint pos, KespPoint d0, KespPoint d1, KespPoint d2, KespPoint d3) {
    if (!GoLive(true)) return;
    const KespPoint d[4] = {d0, d1, d2, d3};
    QuadT<KespPoint> quad;
    for (int i = 0; i < 4; ++i)
        quad.corner[i] = KespPoint(mDrawQuad.corner[i].x + d[i].x, mDrawQuad.corner[i].y + d[i].y);
    SpriteGraphics& g = GetSpriteGraphics();
    Move(g, pos.x, pos.y);
    DrawCore(quad, mTextureQuad);
    Move(g, -pos.x, -pos.y);
}
