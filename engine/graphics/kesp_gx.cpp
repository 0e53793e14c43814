// GX: the debug-geometry overlay, its primitives and their drawing.

#include "engine/graphics/kesp_gx.h"

#include "engine/app/kesp_cpu.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_plane.h"

namespace {

// A 3D point on the page, as Graphics::ManualTransform places it through the
// combined matrix and the 3D viewport.
Vector GxProject(Graphics& g, Vector p) { return g.ManualTransform(p, g.GetDrawMatrix(), g.m3DViewport); }

// Projection yields a Vector; the conversion to KespPoint leaves a flat position for the 2D draw
// calls.
KespPoint ProjectXY(Graphics& g, Vector p) { return KespPoint(GxProject(g, p)); }

// A zero-length vector comes back unchanged, which avoids a division by zero, so callers cannot
// count on length 1 for such input. (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
Vector Unit(Vector v) {
    const float length = v.Length();
    return length > 0.0f ? v / length : v;
}

KespPoint Flat(Vector v) { return KespPoint(v.x, v.y); }

void GxSetColor(Graphics& g, const Color& c) { g.SetColor(c.r, c.g, c.b, c.a); }

// The label's background: the text's bounding rectangle in the temporary
// font (at (0, 0), left-justified) grown by 5 on every side and centred on
// (x, y).
KespRect Background(Graphics* g, String text, float x, float y) {
    // Stands in when there is no Graphics, so a label can still be added and gets a rectangle
    // before anything can be drawn.
    static Font aNoFont;
    Font& font = g ? g->TempFont() : aNoFont;
    KespRect r = font.GetBoundingRect(StringUTF8(text), 0.0f, 0.0f, 1);
    // For a measured rectangle of 40 by 12 the grown size is 50 by 22. Centred on (100, 50), it
    // then starts at (75, 39). The x and y computed here are replaced by the next two lines; only
    // w and h carry over.
    r = KespRect(r.x - 5.0f, r.y - 5.0f, r.w + 10.0f, r.h + 10.0f);
    r.x = x - r.w * 0.5f;
    r.y = y - r.h * 0.5f;
    return r;
}

// The temporary font is reached by reference and shared with other users, so its justification is
// saved, changed for this one draw and put back.
void DrawCentredText(Graphics& g, const String& text, float x, float y) {
    Font& font = g.TempFont();
    const int justify = font.mJustify;
    font.mJustify = 0;
    font.Draw(StringUTF8(text), x, y);
    font.mJustify = justify;
}

}  // namespace

// ---------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------

void GXPoint::Draw() {
    // Looked up at each draw instead of being stored in the primitive, so a primitive may be
    // created before a Graphics exists; until then its Draw does nothing.
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    // mPosition is the centre of the square: size 4 at (10, 10) fills from (8, 8) to (12, 12).
    g->FillRect(mPosition.x - mSize * 0.5f, mPosition.y - mSize * 0.5f, mSize, mSize);
}

void GXPoint3D::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    const Vector at = GxProject(*g, mPosition);
    // Only the centre is projected. mSize is applied afterwards in page units, so the marker keeps
    // its size however far away the point lies.
    g->FillRect(at.x - mSize * 0.5f, at.y - mSize * 0.5f, mSize, mSize);
}

void GXLine::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    g->DrawLine(mFrom, mTo, mThickness);
}

void GXLine3D::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    // The two ends are projected separately and joined by a flat page line, so the thickness does
    // not change with distance.
    g->DrawLine(ProjectXY(*g, mFrom), ProjectXY(*g, mTo), mThickness);
}

void GXDirLine3D::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    // White has to be set before the tint is read below; otherwise the colour left by the
    // previously drawn primitive would mix into both ends.
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Each colour tinted by the draw colour and packed, alpha not clamped.
    const Color& d = g->mColor;
    const uint32_t from = PackColor(mFromColor.r * d.r, mFromColor.g * d.g, mFromColor.b * d.b, mFromColor.a * d.a);
    const uint32_t to = PackColor(mToColor.r * d.r, mToColor.g * d.g, mToColor.b * d.b, mToColor.a * d.a);
    // The packed end colours go in as int because this DrawLine overload takes them so; the casts
    // change the type only.
    g->DrawLine(ProjectXY(*g, mFrom), ProjectXY(*g, mTo), mThickness, static_cast<int>(from), static_cast<int>(to));
}

void GXTri::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    g->DrawLine(mCorner[0], mCorner[1], mThickness);
    g->DrawLine(mCorner[1], mCorner[2], mThickness);
    g->DrawLine(mCorner[2], mCorner[0], mThickness);
}

void GXTri3D::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    // Each corner belongs to two edges, so projecting all three first saves repeating the work and
    // makes the edges meet exactly.
    const KespPoint a = ProjectXY(*g, mCorner[0]), b = ProjectXY(*g, mCorner[1]), c = ProjectXY(*g, mCorner[2]);
    g->DrawLine(a, b, mThickness);
    g->DrawLine(b, c, mThickness);
    g->DrawLine(c, a, mThickness);
}

void GXFilledTri::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    g->FillTriangle(mCorner[0], mCorner[1], mCorner[2]);
}

void GXFilledTri3D::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    g->FillTriangle(ProjectXY(*g, mCorner[0]), ProjectXY(*g, mCorner[1]), ProjectXY(*g, mCorner[2]));
}

void GXText::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    // The background goes first, since the text is painted over it.
    GxSetColor(*g, mBackgroundColor);
    g->FillRect(mBackground);
    GxSetColor(*g, mTextColor);
    DrawCentredText(*g, mText, mPosition.x, mPosition.y);
}

void GXText3D::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    const Vector at = GxProject(*g, mPosition);
    GxSetColor(*g, mBackgroundColor);
    // Only the stored width and height are used here. The stored x and y were computed from the
    // unprojected position and mean nothing on the page.
    g->FillRect(at.x - mBackground.w * 0.5f, at.y - mBackground.h * 0.5f, mBackground.w, mBackground.h);
    GxSetColor(*g, mTextColor);
    DrawCentredText(*g, mText, at.x, at.y + 5.0f);
}

void GXPlane3D::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    GxSetColor(*g, mColor);
    // mNormal has length 1 for any nonzero normal given, so this line spans one world unit from
    // mPoint, projected like everything else.
    g->DrawLine(ProjectXY(*g, mPoint), ProjectXY(*g, mPoint + mNormal), mThickness);
    // Corners in first and second axis: --, +-, -+, ++.
    const Vector h1 = mAxis1 * 0.5f, h2 = mAxis2 * 0.5f;
    QuadT<Vector> quad(GxProject(*g, mPoint - h1 - h2), GxProject(*g, mPoint + h1 - h2),
                       GxProject(*g, mPoint - h1 + h2), GxProject(*g, mPoint + h1 + h2));
    // Half opacity applies to the fill and to the four outline lines after it; the normal line
    // above was already drawn with the colour's own alpha.
    g->SetColor(mColor.r, mColor.g, mColor.b, 0.5f);
    g->FillQuad(quad);
    // With corners ordered --, +-, -+, ++, the sides join indices that differ in one axis: 0-1,
    // 0-2, 2-3 and 1-3. Joining 1-2 or 0-3 would draw a diagonal.
    g->DrawLine(Flat(quad[0]), Flat(quad[1]), mThickness);
    g->DrawLine(Flat(quad[0]), Flat(quad[2]), mThickness);
    g->DrawLine(Flat(quad[2]), Flat(quad[3]), mThickness);
    g->DrawLine(Flat(quad[1]), Flat(quad[3]), mThickness);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// The overlay
// ---------------------------------------------------------------------------

GX& GetGX() {
    // The static is a pointer and nothing deletes its target, so code that still runs while the
    // program shuts down can use the overlay.
    static GX* aGX = new GX;
    return *aGX;
}

SmartPointer<GXPoint> GX::AddPoint(KespPoint at, Color color, float size) {
    GXPoint* p = new GXPoint;
    // The offset is added once, when the point is made. Changing mOffset later affects new
    // primitives only: (10, 20) with offset (5, 0, 0) is stored as (15, 20, 0) and stays there.
    p->mPosition = Vector(at.x + mOffset.x, at.y + mOffset.y, 0.0f);
    p->mColor = color;
    p->mSize = size;
    // Keep wraps the raw pointer in a SmartPointer, which owns it from here on; no add function
    // deletes its object itself.
    return Keep(p);
}

SmartPointer<GXPoint3D> GX::AddPoint3D(Vector at, Color color, float size) {
    GXPoint3D* p = new GXPoint3D;
    p->mPosition = at + mOffset;
    p->mColor = color;
    p->mSize = size;
    return Keep(p);
}

SmartPointer<GXLine> GX::AddLine(KespPoint from, KespPoint to, Color color, float thickness) {
    GXLine* p = new GXLine;
    p->mFrom = KespPoint(from.x + mOffset.x, from.y + mOffset.y);
    p->mTo = KespPoint(to.x + mOffset.x, to.y + mOffset.y);
    p->mColor = color;
    p->mThickness = thickness;
    return Keep(p);
}

SmartPointer<GXLine3D> GX::AddLine3D(Vector from, Vector to, Color color, float thickness) {
    GXLine3D* p = new GXLine3D;
    p->mFrom = from + mOffset;
    p->mTo = to + mOffset;
    p->mColor = color;
    p->mThickness = thickness;
    return Keep(p);
}

SmartPointer<GXDirLine3D> GX::AddDirLine3D(Vector from, Vector to, Color fromColor, Color toColor, float thickness) {
    GXDirLine3D* p = new GXDirLine3D;
    p->mFrom = from + mOffset;
    p->mTo = to + mOffset;
    p->mFromColor = fromColor;
    p->mToColor = toColor;
    p->mThickness = thickness;
    return Keep(p);
}

SmartPointer<GXTri> GX::AddTri(KespPoint a, KespPoint b, KespPoint c, Color color, float thickness) {
    GXTri* p = new GXTri;
    // The 2D forms take only x and y of the offset; its z has no effect on them.
    const KespPoint o(mOffset.x, mOffset.y);
    p->mCorner[0] = a + o;
    p->mCorner[1] = b + o;
    p->mCorner[2] = c + o;
    p->mColor = color;
    p->mThickness = thickness;
    return Keep(p);
}

SmartPointer<GXTri3D> GX::AddTri3D(Vector a, Vector b, Vector c, Color color, float thickness) {
    GXTri3D* p = new GXTri3D;
    p->mCorner[0] = a + mOffset;
    p->mCorner[1] = b + mOffset;
    p->mCorner[2] = c + mOffset;
    p->mColor = color;
    p->mThickness = thickness;
    return Keep(p);
}

SmartPointer<GXFilledTri> GX::AddFilledTri(KespPoint a, KespPoint b, KespPoint c, Color color, float thickness) {
    GXFilledTri* p = new GXFilledTri;
    const KespPoint o(mOffset.x, mOffset.y);
    p->mCorner[0] = a + o;
    p->mCorner[1] = b + o;
    p->mCorner[2] = c + o;
    p->mColor = color;
    p->mThickness = thickness;
    return Keep(p);
}

SmartPointer<GXFilledTri3D> GX::AddFilledTri3D(Vector a, Vector b, Vector c, Color color, float thickness) {
    GXFilledTri3D* p = new GXFilledTri3D;
    p->mCorner[0] = a + mOffset;
    p->mCorner[1] = b + mOffset;
    p->mCorner[2] = c + mOffset;
    p->mColor = color;
    p->mThickness = thickness;
    return Keep(p);
}

SmartPointer<GXText> GX::AddText(KespPoint at, String text, Color textColor, Color backgroundColor) {
    GXText* p = new GXText;
    p->mPosition = Vector(at.x + mOffset.x, at.y + mOffset.y, 0.0f);
    p->mTextColor = textColor;
    p->mBackgroundColor = backgroundColor;
    p->mText = text;
    // The position must be set before this call, because the rectangle is centred on it. The size
    // is measured once, so replacing mText later leaves the old background size.
    p->mBackground = Background(CPU::G(), text, p->mPosition.x, p->mPosition.y);
    return Keep(p);
}

SmartPointer<GXText3D> GX::AddText3D(Vector at, String text, Color textColor, Color backgroundColor) {
    GXText3D* p = new GXText3D;
    p->mPosition = at + mOffset;
    p->mTextColor = textColor;
    p->mBackgroundColor = backgroundColor;
    p->mText = text;
    p->mBackground = Background(CPU::G(), text, p->mPosition.x, p->mPosition.y);
    return Keep(p);
}

SmartPointer<GXPlane3D> GX::AddPlane3D(Vector point, Vector normal, Color color, float thickness) {
    GXPlane3D* p = new GXPlane3D;
    // The offset moves the point only; the normal is a direction and must not be shifted.
    point += mOffset;
    const Vector n = Unit(normal);
    p->mPoint = point;
    p->mNormal = n;
    // Points p of the plane satisfy n . p + mDistance = 0. With n = (0, 1, 0) and point (0, 3, 0)
    // the distance is -3.
    p->mDistance = -n.Dot(point);
    // The first axis: (1, 1, 1) with its normal component removed, found
    // where the line from point + (1, 1, 1) along the normal meets the plane.
    Plane plane;
    plane.point = point;
    plane.normal = n;
    plane.d = p->mDistance;
    // With normal (0, 1, 0) and point (0, 3, 0) the start is (1, 4, 1). The line along the normal
    // meets the plane at (1, 3, 1), which leaves the axis (1, 0, 1), perpendicular to the normal.
    const Vector start = point + Vector(1.0f, 1.0f, 1.0f);
    Vector hit = start;
    Math::DoesInfiniteLineIntersectPlane(start, start + n, plane, &hit);
    const Vector axis = hit - point;
    // The second axis: the first, before its scaling, turned a quarter turn
    // about the normal given.
    Matrix quarter;
    quarter.RotateAroundAxis3D(normal, 90.0f);
    Vector turned = axis;
    quarter.ProcessPoints(&turned, 1);
    p->mAxis1 = Unit(axis);
    p->mAxis2 = turned;
    p->mColor = color;
    p->mThickness = thickness;
    return Keep(p);
}

void GX::AddCube(CubeT<float> box, Color color, float thickness) {
    // Unlike the other add operations there is no object to return, so building twelve lines that
    // nobody would hold is skipped.
    if (!mEnabled) return;
    const float x0 = box.x, y0 = box.y, z0 = box.z;
    const float x1 = box.x + box.width, y1 = box.y + box.height, z1 = box.z + box.depth;
    // Corners are left without mOffset because AddLine3D adds it; adding it here too would shift
    // the box twice.
    const Vector c[8] = {Vector(x0, y0, z0), Vector(x1, y0, z0), Vector(x0, y1, z0), Vector(x1, y1, z0),
                         Vector(x0, y0, z1), Vector(x1, y0, z1), Vector(x0, y1, z1), Vector(x1, y1, z1)};
    // Four edges along each axis (corner bit 0 is x, bit 1 y, bit 2 z).
    static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // The ends of an edge differ in exactly one index bit. Corner 5 is binary 101, so x1, y0, z1;
    // edge {5, 7} changes bit 1 and runs along y.
    for (const auto& e : kEdges) AddLine3D(c[e[0]], c[e[1]], color, thickness);
}

void GX::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    g->SetTexture(-1);
    // Flushing before the shader is dropped sends out buffered geometry while its own shader is
    // still current.
    g->FlushDrawBuffer();
    g->SetShader(nullptr);
    // Primitives set colours freely and do not restore them; this push and the pop after the loop
    // keep that from leaking into later drawing.
    g->PushColor();
    // List order is paint order, so later additions cover earlier ones. Empty entries are skipped.
    for (int i = 0; i < mCount; ++i)
        if (GXObj* object = mItems[i].Get()) object->Draw();
    g->PopColor();
}

int GX::FindPtr(void* p) const {
    // The list stores GXHeld wrappers, not the primitives themselves. The base search matches a
    // wrapper's own pointer; the loop below then compares the primitive inside each wrapper, which
    // is what callers have.
    const int found = PointerList<SmartPointer<GXObj>>::FindPtr(p);
    if (found != -1) return found;
    for (int i = 0; i < mCount; ++i)
        if (const GXHolder* holder = dynamic_cast<const GXHolder*>(mItems[i].Get()))
            if (holder->Held() == p) return i;
    return -1;
}
