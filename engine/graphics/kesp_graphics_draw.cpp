// Graphics: fills, gradients, textured quads and lines.

#include <cmath>

#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"

// Turns rectangles, quads and lines into coloured vertices and sends them to the renderer. Batched
// shapes go through BeginShape, PutVertex and a finishing call, while DrawStaticQuad and the thin
// 3D lines hand their vertices directly to Core(). Untextured shapes first select texture -1; the
// textured ones draw with whatever texture the caller has bound. Colours come from the packed
// current colour, from integers that are already packed, or from Color arguments, which TintColor
// multiplies by mColor channel by channel. The two-colour thin line is the exception and packs its
// colours untinted.
uint32_t Graphics::TintColor(const Color& c) const {
    return PackColor(c.r * mColor.r, c.g * mColor.g, c.b * mColor.b, c.a * mColor.a);
}

// Corners run in a zigzag, not around the edge: c0 top left, c1 top right, c2 bottom left, c3
// bottom right. The gradient functions rely on this order when they hand out colours.
void Graphics::FillRectCorners(float x, float y, float w, float h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
    SetTexture(-1, false);
    BeginShape(6, true);
    PutVertex(x, y, mDrawZ, c0, 0.0f, 0.0f);
    PutVertex(x + w, y, mDrawZ, c1, 0.0f, 0.0f);
    PutVertex(x, y + h, mDrawZ, c2, 0.0f, 0.0f);
    PutVertex(x + w, y + h, mDrawZ, c3, 0.0f, 0.0f);
    FinishQuad();
}

void Graphics::FillRect(float x, float y, float w, float h) {
    // mPackedColor already has the clip colour multiplied in by SetColor, so it is passed without
    // another tint.
    FillRectCorners(x, y, w, h, mPackedColor, mPackedColor, mPackedColor, mPackedColor);
}

void Graphics::FillRectGradientV(float x, float y, float w, float h, Color top, Color bottom) {
    const uint32_t ct = TintColor(top), cb = TintColor(bottom);
    // The first two corners form the top edge and the last two the bottom edge, so the blend runs
    // downwards.
    FillRectCorners(x, y, w, h, ct, ct, cb, cb);
}

void Graphics::FillRectGradientH(float x, float y, float w, float h, Color left, Color right) {
    const uint32_t cl = TintColor(left), cr = TintColor(right);
    // Alternating the colours puts the left one on corners 0 and 2, which share the left edge.
    FillRectCorners(x, y, w, h, cl, cr, cl, cr);
}

// Draws a frame of width s around the rectangle, fading from inner at the rectangle's edge to
// outer at the far edge. With x = 10, w = 20 and s = 5 the frame spans 5 to 35 horizontally. The
// rectangle itself stays unpainted, so a caller who wants it filled draws it separately.
void Graphics::FillRectGradientBurst(float x, float y, float w, float h, Color inner, Color outer, float s) {
    SetTexture(-1, false);
    uint32_t ci = TintColor(inner), co = TintColor(outer);
    BeginShape(18);
    PutVertex(x - s, y - s, mDrawZ, co, 0.0f, 0.0f);
    PutVertex(x + w + s, y - s, mDrawZ, co, 0.0f, 0.0f);
    PutVertex(x, y, mDrawZ, ci, 0.0f, 0.0f);
    PutVertex(x + w, y, mDrawZ, ci, 0.0f, 0.0f);
    PutVertex(x - s, y + h + s, mDrawZ, co, 0.0f, 0.0f);
    PutVertex(x, y + h, mDrawZ, ci, 0.0f, 0.0f);
    PutVertex(x + w + s, y + h + s, mDrawZ, co, 0.0f, 0.0f);
    PutVertex(x + w, y + h, mDrawZ, ci, 0.0f, 0.0f);
    // Eight triangles, two for each side in the order top, left, bottom, right. Vertices 0, 1, 4
    // and 6 are the outer corners and 2, 3, 5 and 7 the inner ones, so reordering the PutVertex
    // calls above means rewriting this list.
    FinishIndexedShape(24, 0, 1, 2, 2, 1, 3, 0, 2, 4, 4, 2, 5, 4, 5, 6, 5, 6, 7, 1, 3, 6, 6, 3, 7);
}

void Graphics::FillQuad(QuadT<KespPoint>& q) {
    SetTexture(-1, false);
    uint32_t c = mPackedColor;
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, mDrawZ, c, 0.0f, 0.0f);
    FinishQuad();
}

void Graphics::FillQuad(QuadT<Vector>& q) {
    SetTexture(-1, false);
    uint32_t c = mPackedColor;
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, q[i].z, c, 0.0f, 0.0f);
    FinishQuad();
}

void Graphics::FillQuad(QuadT<KespPoint>& q, Color c0, Color c1, Color c2, Color c3) {
    SetTexture(-1, false);
    uint32_t c[4] = {TintColor(c0), TintColor(c1), TintColor(c2), TintColor(c3)};
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, mDrawZ, c[i], 0.0f, 0.0f);
    FinishQuad();
}

// uv[i] belongs to q[i], so both quads must list their corners in the same order.
void Graphics::DrawTexturedQuad(QuadT<KespPoint>& q, QuadT<KespPoint>& uv) {
    uint32_t c = mPackedColor;
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, mDrawZ, c, uv[i].x, uv[i].y);
    FinishQuad();
}

void Graphics::DrawTexturedQuad(QuadT<Vector>& q, QuadT<KespPoint>& uv) {
    uint32_t c = mPackedColor;
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, q[i].z, c, uv[i].x, uv[i].y);
    FinishQuad();
}

void Graphics::DrawTexturedQuadGradient(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, int c0, int c1, int c2, int c3) {
    // The integers are packed colours and the cast keeps their bits. An opaque colour has its top
    // bit set and is negative as an int: -16777216 becomes 0xFF000000 again. mColor has no effect
    // on them.
    uint32_t c[4] = {static_cast<uint32_t>(c0), static_cast<uint32_t>(c1), static_cast<uint32_t>(c2),
                     static_cast<uint32_t>(c3)};
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, mDrawZ, c[i], uv[i].x, uv[i].y);
    FinishQuad();
}

void Graphics::DrawTexturedQuadGradientV(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, Color top, Color bottom) {
    uint32_t ct = TintColor(top), cb = TintColor(bottom);
    uint32_t c[4] = {ct, ct, cb, cb};
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, mDrawZ, c[i], uv[i].x, uv[i].y);
    FinishQuad();
}

void Graphics::DrawTexturedQuadGradientH(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, Color left, Color right) {
    uint32_t cl = TintColor(left), cr = TintColor(right);
    uint32_t c[4] = {cl, cr, cl, cr};
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(q[i].x, q[i].y, mDrawZ, c[i], uv[i].x, uv[i].y);
    FinishQuad();
}

namespace {
// Half the thickness across the segment from b to a.
KespPoint LineOffset(KespPoint a, KespPoint b, float thickness) {
    // The offset is this direction turned a quarter turn and scaled to half the thickness. For a =
    // (0, 0), b = (10, 0) and thickness 4, d is (-10, 0) and the result is (0, 2), so the line
    // covers y from -2 to 2.
    KespPoint d = a - b;
    float lengthSquared = d.x * d.x + d.y * d.y;
    float length = lengthSquared > 0.0f ? std::sqrt(lengthSquared) : 0.0f;
    // When both ends coincide the inverse stays 0, which avoids a division by zero and gives a
    // zero offset; the quad then collapses to a point.
    float inv = length > 0.0f ? 1.0f / length : 0.0f;
    float half = thickness * 0.5f;
    return KespPoint(d.y * inv * half, -d.x * inv * half);
}
}  // namespace

// Shared by the 2D thick lines. It leaves the texture alone, so untextured callers must clear it
// first. A null uv gives texture coordinates of 0 at each corner.
void Graphics::AddThickLine(KespPoint a, KespPoint b, float thickness, uint32_t ca, uint32_t cb,
                            const QuadT<KespPoint>* uv) {
    KespPoint o = LineOffset(a, b, thickness);
    // Corners 0 and 1 lie at a, 2 and 3 at b. The colours therefore blend along the line, and a uv
    // quad has to follow the same order.
    KespPoint p[4] = {a - o, a + o, b - o, b + o};
    uint32_t c[4] = {ca, ca, cb, cb};
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(p[i].x, p[i].y, mDrawZ, c[i], uv ? (*uv)[i].x : 0.0f, uv ? (*uv)[i].y : 0.0f);
    FinishQuad();
}

void Graphics::DrawLine(KespPoint a, KespPoint b, float thickness) {
    SetTexture(-1, false);
    AddThickLine(a, b, thickness, mPackedColor, mPackedColor, nullptr);
}

void Graphics::DrawLine(KespPoint a, KespPoint b, float thickness, int ca, int cb) {
    SetTexture(-1, false);
    AddThickLine(a, b, thickness, static_cast<uint32_t>(ca), static_cast<uint32_t>(cb), nullptr);
}

void Graphics::DrawTexturedLine(KespPoint a, KespPoint b, QuadT<KespPoint>& uv, float thickness) {
    AddThickLine(a, b, thickness, mPackedColor, mPackedColor, &uv);
}

void Graphics::DrawTexturedLine(KespPoint a, KespPoint b, QuadT<KespPoint>& uv, Color ca, Color cb, float thickness) {
    AddThickLine(a, b, thickness, TintColor(ca), TintColor(cb), &uv);
}

// Only the direction of side matters, because it is normalised: side (0, 0, 5) with thickness 2
// moves the edges by (0, 0, 1) either way. The caller chooses it, since a line in space has no
// single sideways direction.
void Graphics::DrawLine(Vector a, Vector b, Vector side, float thickness) {
    SetTexture(-1, false);
    uint32_t c = mPackedColor;
    float length = side.Length();
    Vector o = length > 0.0f ? side / length : Vector();
    o = o * (thickness * 0.5f);
    Vector p[4] = {a - o, a + o, b - o, b + o};
    BeginShape(6, true);
    for (int i = 0; i < 4; ++i) PutVertex(p[i].x, p[i].y, p[i].z, c, 0.0f, 0.0f);
    FinishQuad();
}

void Graphics::DrawLine(Vector a, Vector b) {
    SetTexture(-1, false);
    Vertex2D v[2];
    v[0].x = a.x, v[0].y = a.y, v[0].z = a.z, v[0].color = mPackedColor;
    v[1].x = b.x, v[1].y = b.y, v[1].z = b.z, v[1].color = mPackedColor;
    // The two vertices bypass BeginShape and carry no thickness.
    Core().DrawLine(v, 1, 24);
}

void Graphics::DrawLine(Vector a, Vector b, Color ca, Color cb) {
    SetTexture(-1, false);
    Vertex2D v[2];
    v[0].x = a.x, v[0].y = a.y, v[0].z = a.z, v[0].color = PackColor(ca);
    v[1].x = b.x, v[1].y = b.y, v[1].z = b.z, v[1].color = PackColor(cb);
    Core().DrawLine(v, 1, 24);
}

// Expects four vertices in the zigzag corner order. The six indices are copied once, on the first
// call, and reused after that.
void Graphics::DrawStaticQuad(Vertex2D* vertices) {
    static Array<short> aIndices;
    if (aIndices.mSize == 0)
        for (int i = 0; i < 6; ++i) aIndices[i] = Index4Array()[i];
    // Shapes waiting in the batch go out first, or they would be drawn after this quad although
    // they were issued before it. FreshenRenderMode must then run before the draw, because blend,
    // wrap and the other modes are only recorded when they are set.
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    Core().DrawIndexedShape(vertices, aIndices.mData, 4, 2, 24);
}

void Graphics::Draw2DZLine(Vector a, Vector b, float thicknessA, float thicknessB) {
    static Array<Vertex2D> aVertices;
    aVertices.GuaranteeSize(4, false);
    SetTexture(-1, false);
    // Exactly -1 means that the b end takes the thickness of the a end; other values taper the
    // line.
    if (thicknessB == -1.0f) thicknessB = thicknessA;
    // Both offsets use the direction in x and y alone, so the line is widened in the page plane
    // while each end keeps its own z.
    KespPoint oa = LineOffset(KespPoint(a), KespPoint(b), thicknessA);
    KespPoint ob = LineOffset(KespPoint(a), KespPoint(b), thicknessB);
    Vertex2D* v = aVertices.mData;
    v[0] = MakeVertex2D(Vector(a.x - oa.x, a.y - oa.y, a.z), static_cast<int>(mPackedColor), KespPoint());
    v[1] = MakeVertex2D(Vector(a.x + oa.x, a.y + oa.y, a.z), static_cast<int>(mPackedColor), KespPoint());
    v[2] = MakeVertex2D(Vector(b.x - ob.x, b.y - ob.y, b.z), static_cast<int>(mPackedColor), KespPoint());
    v[3] = MakeVertex2D(Vector(b.x + ob.x, b.y + ob.y, b.z), static_cast<int>(mPackedColor), KespPoint());
    DrawStaticQuad(v);
}

void Graphics::DrawTexturedZQuad(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, float z) {
    static Array<Vertex2D> aVertices;
    aVertices.GuaranteeSize(4, false);
    Vertex2D* v = aVertices.mData;
    for (int i = 0; i < 4; ++i)
        v[i] = MakeVertex2D(Vector(q[i].x + mTranslation.x, q[i].y + mTranslation.y, z), static_cast<int>(mPackedColor),
                            uv[i]);
    DrawStaticQuad(v);
}

void Graphics::DrawCircle(KespPoint centre, float radius, float thickness) {
    // Makes 72 separate lines of 5 degrees each; the last runs from 355 to 360 and closes the
    // ring.
    for (int angle = 0; angle < 360; angle += 5)
        DrawLine(centre + gMath.AngleToVector(angle) * radius, centre + gMath.AngleToVector(angle + 5) * radius,
                 thickness);
}

Font& Graphics::TempFont() {
    // One font, built on the first call and shared by all callers, so whatever one of them changes
    // is seen by the next.
    static Font aTempFont;
    return aTempFont;
}
