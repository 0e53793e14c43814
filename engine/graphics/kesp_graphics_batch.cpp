// Graphics: the vertex and index batch, texture binding with the fill-rect
// shortcut, and the draws that bypass the batch.

#include "engine/app/kesp_cpu.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"

namespace {
// Collects triangles and quads in one vertex batch and hands them to the renderer when state
// changes or space runs out. A shape opens with BeginShape, adds corners through PutVertex and
// closes with FinishQuad or FinishIndexedShape, whose indices are offset by mShapeBase. Texture
// changes go through SetTexture, which may keep the bound texture and sample a registered patch of
// it for plain fills, or assign another sheet slot so that the batch can go on. The Pump and
// DrawShape calls skip the batch, and PrepareImmediate first settles the scissor and texture for
// them.
const short kQuadPattern[6] = {0, 1, 2, 2, 1, 3};
}

// The array is shared and filled on the first call. It is returned by mutable reference, so a
// caller's edits are seen by later callers.
Array<short>& Graphics::Index4Array() {
    static Array<short> aIndex;
    if (aIndex.mSize == 0)
        for (int i = 0; i < 6; ++i) aIndex[i] = kQuadPattern[i];
    return aIndex;
}

void SetVertex(Vertex2D& v, float x, float y, int color, float u, float v2) {
    v.x = x;
    v.y = y;
    v.z = 1.0f;
    v.color = static_cast<uint32_t>(color);
    v.u = u;
    v.v = v2;
}

void SetVertex(Vertex2D& v, KespPoint p, int color, float u, float v2) { SetVertex(v, p.x, p.y, color, u, v2); }

void SetVertex(Vertex2D& v, KespPoint p, int color, KespPoint uv) { SetVertex(v, p.x, p.y, color, uv.x, uv.y); }

void SetVertex(Vertex2D& v, KespPoint p, int color) {
    Graphics* g = CPU::G();
    // Takes the fill patch of the current Graphics, so a vertex without its own coordinates still
    // samples that patch; without a Graphics it falls back to a default point.
    KespPoint uv = g ? g->mFillUV : KespPoint();
    SetVertex(v, p.x, p.y, color, uv.x, uv.y);
}

Vertex2D MakeVertex2D(Vector position, int color, KespPoint uv) {
    Vertex2D v;
    v.x = position.x;
    v.y = position.y;
    v.z = position.z;
    v.color = static_cast<uint32_t>(color);
    v.u = uv.x;
    v.v = uv.y;
    return v;
}

Vertex2DMT MakeVertex2DMT(Vector position, int color, KespPoint uv, KespPoint uv2) {
    Vertex2DMT v;
    v.x = position.x;
    v.y = position.y;
    v.z = position.z;
    v.color = static_cast<uint32_t>(color);
    v.u = uv.x;
    v.v = uv.y;
    v.u2 = uv2.x;
    v.v2 = uv2.y;
    return v;
}

void Graphics::RequestMaxVertices(int vertices, int indices) {
    if (vertices < 1) return;
    // With -1, four indices are set aside per vertex: 1000 vertices give 4000 indices.
    if (indices == -1) indices = 4 * vertices;
    mMaxVertices = vertices;
    mVertices.GuaranteeSize(vertices, false);
    mVertexSheets.GuaranteeSize(vertices, false);
    mIndices.GuaranteeSize(indices, false);
    // Growing may move the vertex storage, so the cursor is worked out again from the count.
    mVertexCursor = mVertices.mData + mVertexCount;
}

// Sends the batch as plain triangles in mode 0 or indexed triangles in mode 1, then empties it
// whatever the mode. The callback runs while the vertices are still queued. 24 is the byte size of
// a Vertex2D: six fields of four bytes.
void Graphics::FlushDrawBuffer() {
    if (mVertexCount > 0) {
        if (mPreFlushCallback) mPreFlushCallback(mPreFlushData);
        if (mBatchMode == 0)
            Core().DrawSheets(mVertices.mData, mVertexSheets.mData, nullptr, mVertexCount, mVertexCount / 3, 24);
        else if (mBatchMode == 1)
            Core().DrawSheets(mVertices.mData, mVertexSheets.mData, mIndices.mData, mVertexCount, mIndexCount / 3, 24);
    }
    mVertexCount = 0;
    mIndexCount = 0;
    mVertexCursor = mVertices.mData;
}

void Graphics::BeginShape(int reserve, bool quad) {
    // A quad leaves the scissor to FinishQuad, which may manage without one by cutting the corners
    // itself.
    if (!quad) SettleScissor(mClipWanted);
    if (mBatchMode != 1) FlushDrawBuffer();
    FreshenRenderMode();
    // The test flushes already when the batch would become exactly full: with a maximum of 1000,
    // 996 queued and 4 wanted, 1000 >= 1000 holds.
    if (mVertexCount + reserve >= mMaxVertices) FlushDrawBuffer();
    // The bases are taken after the possible flushes; taken earlier, they would point past
    // vertices that are already gone.
    mShapeBase = mVertexCount;
    mShapeIndexBase = mIndexCount;
    mBatchMode = 1;
}

// Expects the four corners at mShapeBase in the order top-left, top-right, bottom-left,
// bottom-right. With CPU clipping on, the result of ClipQuad decides whether the quad is dropped,
// kept without a scissor or left to the scissor.
void Graphics::FinishQuad() {
    bool scissor = mClipWanted;
    if (mCpuClip) {
        const int kept = ClipQuad(mVertices.mData + mShapeBase);
        if (kept == 0) {
            // Rewinding count and cursor is enough to drop the quad, because its indices have not
            // been added yet.
            mVertexCount = mShapeBase;
            mVertexCursor = mVertices.mData + mVertexCount;
            return;
        }
        scissor = kept < 0;
    }
    // The indices go in before SettleShape, which may move the shape's vertices and indices
    // together to the front of the batch.
    PutQuadIndices();
    SettleShape(scissor);
}

namespace {
// The packed colour at (s, t) of a rectangle whose colours vary linearly from
// c0 (s along to c1, t down to c2), each channel rounded to the nearest step.
uint32_t LinearColor(uint32_t c0, uint32_t c1, uint32_t c2, float s, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((c0 >> shift) & 0xFFu);
        const float b = static_cast<float>((c1 >> shift) & 0xFFu);
        const float c = static_cast<float>((c2 >> shift) & 0xFFu);
        // Adding 0.5 before the cast rounds to nearest: a = 0, b = 200, c = 100 with s = t = 0.5
        // gives 150.5, stored as 150.
        float value = a + (b - a) * s + (c - a) * t + 0.5f;
        // The clamp keeps the value within one byte, so it cannot spill into the next channel.
        value = value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value);
        out |= static_cast<uint32_t>(value) << shift;
    }
    return out;
}

// Whether the four packed corner colours vary linearly over the rectangle
// (corner 0 + corner 3 = corner 1 + corner 2 in every channel).
bool LinearColors(const Vertex2D* v) {
    if (v[0].color == v[1].color && v[0].color == v[2].color && v[0].color == v[3].color) return true;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c[4] = {
            static_cast<int>((v[0].color >> shift) & 0xFFu), static_cast<int>((v[1].color >> shift) & 0xFFu),
            static_cast<int>((v[2].color >> shift) & 0xFFu), static_cast<int>((v[3].color >> shift) & 0xFFu)};
        // Corners 10, 20, 30, 40 pass, as 10 + 40 = 20 + 30; with 50 as the last corner they would
        // not.
        if (c[0] + c[3] != c[1] + c[2]) return false;
    }
    return true;
}
}  // namespace

// Cuts a quad in place against mCpuClipBox. Returns 0 when nothing of it would show, 1 when it now
// lies inside the box, and -1, with the vertices untouched, when it has to be clipped by the
// scissor.
int Graphics::ClipQuad(Vertex2D* v) {
    // Only a rectangle upright in vertex units (corners top-left, top-right,
    // bottom-left, bottom-right, either way round) with attributes that vary
    // linearly is cut here; the cut keeps both triangles' interpolation.
    if (!(v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x)) return -1;
    // The cut does not interpolate z, so the corners must share one depth.
    if (!(v[0].z == v[1].z && v[0].z == v[2].z && v[0].z == v[3].z)) return -1;
    const float left = v[0].x < v[1].x ? v[0].x : v[1].x, right = v[0].x < v[1].x ? v[1].x : v[0].x;
    const float top = v[0].y < v[2].y ? v[0].y : v[2].y, bottom = v[0].y < v[2].y ? v[2].y : v[0].y;
    const float* box = mCpuClipBox;
    // Touching an edge counts as outside: a quad whose right side equals box[0] covers nothing
    // within the box.
    if (right <= box[0] || left >= box[2] || bottom <= box[1] || top >= box[3]) return 0;
    // A quad already inside needs no cut, so it is accepted before its texture coordinates and
    // colours are checked.
    if (left >= box[0] && right <= box[2] && top >= box[1] && bottom <= box[3]) return 1;
    // A flat rectangle covers no pixel.
    if (left == right || top == bottom) return 0;
    if (!(v[0].u + v[3].u == v[1].u + v[2].u && v[0].v + v[3].v == v[1].v + v[2].v) || !LinearColors(v)) return -1;
    // Each corner moves inside the box; its attributes follow in proportion
    // along the edges from corner 0.
    const float dx = v[1].x - v[0].x, dy = v[2].y - v[0].y;
    // Originals are kept because the loop overwrites the corners that later ones are still
    // measured from.
    const Vertex2D c0 = v[0], c1 = v[1], c2 = v[2];
    for (int i = 0; i < 4; ++i) {
        Vertex2D& out = v[i];
        const float x = out.x < box[0] ? box[0] : (out.x > box[2] ? box[2] : out.x);
        const float y = out.y < box[1] ? box[1] : (out.y > box[3] ? box[3] : out.y);
        // An unmoved corner keeps its exact attributes, free of rounding.
        if (x == out.x && y == out.y) continue;
        // The flat case returned earlier, so dx and dy are not zero. For a quad from x = 0 to 100
        // and a box starting at 25, s is 0.25, and u running from 0 to 1 becomes 0.25. A mirrored
        // quad has a negative dx, but s still lies in 0..1.
        const float s = (x - c0.x) / dx, t = (y - c0.y) / dy;
        out.x = x;
        out.y = y;
        out.u = c0.u + (c1.u - c0.u) * s + (c2.u - c0.u) * t;
        out.v = c0.v + (c1.v - c0.v) * s + (c2.v - c0.v) * t;
        // With three equal corners the linear check makes the fourth equal too, so a uniform
        // colour needs no work.
        if (!(c0.color == c1.color && c0.color == c2.color))
            out.color = LinearColor(c0.color, c1.color, c2.color, s, t);
    }
    return 1;
}

// Brings the renderer's scissor to the wanted state and does nothing if it is already there. While
// both are off the rectangles are not compared, as they have no effect.
void Graphics::SettleScissor(bool on) {
    if (on == mScissorOn && (!on || (mScissorRect[0] == mClipWantedRect[0] && mScissorRect[1] == mClipWantedRect[1] &&
                                     mScissorRect[2] == mClipWantedRect[2] && mScissorRect[3] == mClipWantedRect[3])))
        return;
    // Queued vertices were placed under the old scissor and must be drawn with it.
    FlushIfNeeded();
    if (on)
        Core().Clip(mClipWantedRect[0], mClipWantedRect[1], mClipWantedRect[2], mClipWantedRect[3]);
    else
        Core().Clip();
    mScissorOn = on;
    for (int i = 0; i < 4; ++i) mScissorRect[i] = mClipWantedRect[i];
}

// Changes the scissor for the shape just added, while shapes queued before it are still drawn
// under the old one. As the current shape already sits at the end of the batch, it is lifted out,
// the rest is flushed and the shape is put back at the front.
void Graphics::SettleShape(bool scissor) {
    if (scissor == mScissorOn &&
        (!scissor || (mScissorRect[0] == mClipWantedRect[0] && mScissorRect[1] == mClipWantedRect[1] &&
                      mScissorRect[2] == mClipWantedRect[2] && mScissorRect[3] == mClipWantedRect[3])))
        return;
    if (mShapeBase == 0) {
        // Nothing waits before the shape: only the renderer state changes.
        const int vertices = mVertexCount, indices = mIndexCount;
        // A zero count hides the shape from the flush inside SettleScissor; the counts are
        // restored afterwards.
        mVertexCount = 0;
        SettleScissor(scissor);
        mVertexCount = vertices;
        mIndexCount = indices;
        return;
    }
    const int vertices = mVertexCount - mShapeBase, indices = mIndexCount - mShapeIndexBase;
    mShapeVertices.GuaranteeSize(vertices, false);
    mShapeSheets.GuaranteeSize(vertices, false);
    mShapeIndices.GuaranteeSize(indices, false);
    for (int i = 0; i < vertices; ++i) {
        mShapeVertices.mData[i] = mVertices.mData[mShapeBase + i];
        mShapeSheets.mData[i] = mVertexSheets.mData[mShapeBase + i];
    }
    // Indices are stored relative to the shape, since it will restart at vertex 0: with base 8,
    // index 10 becomes 2.
    for (int i = 0; i < indices; ++i)
        mShapeIndices.mData[i] = static_cast<short>(mIndices.mData[mShapeIndexBase + i] - mShapeBase);
    // Cuts the batch back to the earlier shapes, so that the flush draws those and not the current
    // one.
    mVertexCount = mShapeBase;
    mIndexCount = mShapeIndexBase;
    SettleScissor(scissor);
    for (int i = 0; i < vertices; ++i) {
        mVertices.mData[i] = mShapeVertices.mData[i];
        mVertexSheets.mData[i] = mShapeSheets.mData[i];
    }
    for (int i = 0; i < indices; ++i) mIndices.mData[i] = mShapeIndices.mData[i];
    mShapeBase = 0;
    mShapeIndexBase = 0;
    mVertexCount = vertices;
    mIndexCount = indices;
    mVertexCursor = mVertices.mData + mVertexCount;
}

// Adds one vertex without checking for room, so space must have been reserved by BeginShape or an
// equal test. mVertexCursor and mVertexCount advance together, and the sheet is recorded under the
// same position as the vertex. mTranslation is added here, so a later change does not move queued
// vertices.
void Graphics::PutVertex(float x, float y, float z, uint32_t color, float u, float v) {
    Vertex2D* out = mVertexCursor++;
    out->x = x + mTranslation.x;
    out->y = y + mTranslation.y;
    out->z = z;
    out->color = color;
    mVertexSheets.mData[mVertexCount] = mSheet;
    // During a plain fill on a bound texture, the patch coordinates replace those of the caller.
    if (mFillUVActive) {
        out->u = mFillUV.x;
        out->v = mFillUV.y;
    } else {
        out->u = u;
        out->v = v;
    }
    ++mVertexCount;
}

void Graphics::PutQuadIndices() {
    // Asking for the last of the six elements makes the array grow beforehand, since the loop
    // writes through a raw pointer.
    if (mIndexCount + 6 > mIndices.mSize) mIndices.Element(mIndexCount + 5);
    short* out = mIndices.mData + mIndexCount;
    // Two triangles share the edge between corners 1 and 2: with base 4 the indices are 4, 5, 6
    // and 6, 5, 7.
    for (int i = 0; i < 6; ++i) out[i] = static_cast<short>(kQuadPattern[i] + mShapeBase);
    mIndexCount += 6;
}

void Graphics::FinishIndexedShape(int count, ...) {
    va_list arguments;
    va_start(arguments, count);
    FinishIndexedShape(count, arguments);
    va_end(arguments);
}

// Reads count ints, so the caller must pass exactly that type and at least that many. They are
// numbered from the shape's first vertex.
void Graphics::FinishIndexedShape(int count, va_list& arguments) {
    for (int i = 0; i < count; ++i) {
        int local = va_arg(arguments, int);
        *mIndices.Element(mIndexCount++) = static_cast<short>(local + mShapeBase);
    }
}

void Graphics::FinishIndexedShape(Array<int>& indices) {
    for (int i = 0; i < indices.mSize; ++i)
        *mIndices.Element(mIndexCount++) = static_cast<short>(indices.mData[i] + mShapeBase);
}

// Averages the four corners to get the middle of the sprite registered for this texture: u values
// 0.25, 0.5, 0.25, 0.5 give 0.375. Returns false and leaves uv alone when none is registered.
bool Graphics::FillRectUV(int texture, KespPoint& uv) {
    Sprite* sprite = *mFillRectSprites.Element(texture);
    if (!sprite) return false;
    const QuadT<KespPoint>& q = SpriteUV(*sprite);
    uv.x = (q[0].x + q[1].x + q[2].x + q[3].x) / 4.0f;
    uv.y = (q[0].y + q[1].y + q[2].y + q[3].y) / 4.0f;
    return true;
}

// A request for no texture can be met without a switch: the bound texture stays and vertices
// sample its fill patch. mTexture then keeps its old value, so asking for that texture again costs
// no change either. With force set this shortcut is skipped.
void Graphics::SetTexture(int texture, bool force) {
    mFillUVActive = false;
    if (texture == -1 && mUseFillRects && !force && mTexture >= 0) {
        KespPoint uv;
        if (FillRectUV(mTexture, uv)) {
            mFillUVActive = true;
            mFillUV = uv;
            return;
        }
    }
    if (force || texture != mTexture) {
        SelectSheet(texture, force);
        KespPoint uv;
        mFillUV = (texture >= 0 && FillRectUV(texture, uv)) ? uv : KespPoint();
    }
    mTexture = texture;
}

// Finds a sheet slot for the texture, so that one batch can mix several. With one slot or fewer it
// flushes and binds directly; otherwise it prefers a slot that already holds the texture, then a
// free one, and flushes to reuse an occupied one.
void Graphics::SelectSheet(int texture, bool force) {
    int slots = Core().SheetSlots();
    if (slots > kMaxSheets) slots = kMaxSheets;
    if (slots <= 1) {
        FlushIfNeeded();
        Core().SetTexture(texture, nullptr);
        ForgetSheets(texture);
        return;
    }
    if (texture < 0) {
        // Untextured vertices are just tagged as such, so neither a slot nor a flush is needed.
        mSheet = kNoSheet;
        return;
    }
    for (int i = 0; i < slots; ++i) {
        if (mSheetTexture[i] != texture) continue;
        // A forced rebind must not alter what queued vertices sample, hence the flush before it.
        if (force) {
            FlushIfNeeded();
            Core().SetSheet(i, texture);
        }
        mSheet = static_cast<uint8_t>(i);
        return;
    }
    int slot = -1;
    // A negative entry marks a free slot; it can be filled without a flush, as no queued vertex
    // refers to it.
    for (int i = 0; i < slots && slot < 0; ++i)
        if (mSheetTexture[i] < 0) slot = i;
    if (slot < 0) {
        // Every sheet is in use: the batch ends and the next one takes turns.
        FlushIfNeeded();
        // Slots are reused in turn: with four slots and mNextSheet at 3, slot 3 is taken and 0
        // comes next.
        slot = mNextSheet % slots;
        mNextSheet = (slot + 1) % slots;
    }
    Core().SetSheet(slot, texture);
    mSheetTexture[slot] = texture;
    mSheet = static_cast<uint8_t>(slot);
}

// Resets the slot table after a direct bind, which leaves slot 0 as the one with known contents.
// The -2 in the others reads as free in SelectSheet.
void Graphics::ForgetSheets(int unit0) {
    for (int i = 0; i < kMaxSheets; ++i) mSheetTexture[i] = -2;
    mSheetTexture[0] = unit0;
    mSheet = unit0 >= 0 ? 0 : kNoSheet;
    mNextSheet = 0;
}

// Direct draws carry no sheet number per vertex, so the current texture has to be in slot 0 before
// them. The queued vertices are flushed first, as they may use what slot 0 held.
void Graphics::PrepareImmediate() {
    SettleScissor(mClipWanted);
    if (Core().SheetSlots() <= 1) return;
    const int wanted = mTexture >= 0 ? mTexture : -1;
    if (mSheetTexture[0] != wanted) {
        FlushIfNeeded();
        Core().SetSheet(0, wanted);
        mSheetTexture[0] = wanted;
    }
    mSheet = wanted >= 0 ? 0 : kNoSheet;
}

// Stores the pointer without taking a copy, so the sprite must stay alive while it is registered.
// A later sprite on the same texture replaces it.
void Graphics::RegisterFillrect(Sprite* sprite) {
    if (!sprite) return;
    int texture = SpriteTexture(*sprite);
    if (texture < 0) return;
    *mFillRectSprites.Element(texture) = sprite;
}

void Graphics::UnbindTexture() {
    mFillUVActive = false;
    FlushIfNeeded();
    Core().SetTexture(-1, nullptr);
    ForgetSheets(-1);
    mFillUV = KespPoint();
    // With mTexture at -1, a following plain fill cannot take the patch shortcut in SetTexture.
    mTexture = -1;
}

void Graphics::DrawIndexedShape(int triangles, int vertexCount, int indexCount, Vertex2D* vertices, short* indices) {
    if (!vertices || vertexCount < 0 || indexCount < 0 || (indexCount > 0 && !indices)) return;
    // A shape that could never fit the batch is refused rather than written past its end.
    if (vertexCount >= mMaxVertices) return;
    // The reserve is the larger of three per triangle and vertexCount, capped at the batch size:
    // 10 triangles with 12 vertices reserve 30. The 64-bit product cannot overflow for an int
    // count.
    long long wanted = 3LL * triangles;
    if (wanted < vertexCount) wanted = vertexCount;
    int reserve = wanted > mMaxVertices ? mMaxVertices : static_cast<int>(wanted);
    BeginShape(reserve);
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex2D& in = vertices[i];
        PutVertex(in.x, in.y, in.z, in.color, in.u, in.v);
    }
    // The caller's indices start at 0 and are moved up to where the shape begins in the batch.
    for (int i = 0; i < indexCount; ++i) *mIndices.Element(mIndexCount++) = static_cast<short>(indices[i] + mShapeBase);
}

void Graphics::DrawIndexedShapeTranslated(int triangles, int ignored, int vertexCount, Vertex2D* vertices,
                                          short* indices) {
    // Mode 255 marks a run of such draws, so the flush is needed just for the first one.
    if (mBatchMode != 255) FlushIfNeeded();
    PrepareImmediate();
    Core().DrawIndexedShape(vertices, indices, vertexCount, triangles, 24);
    mBatchMode = 255;
}

void Graphics::FillTriangle(KespPoint a, KespPoint b, KespPoint c) {
    // Comes before the vertices, because it may turn on the fill patch that PutVertex puts in
    // place of the zero coordinates.
    SetTexture(-1, false);
    uint32_t color = mPackedColor;
    SettleScissor(mClipWanted);
    // Triangles here have no indices, so they cannot share a batch with indexed shapes.
    if (mBatchMode != 0) FlushDrawBuffer();
    FreshenRenderMode();
    if (mVertexCount + 3 >= mMaxVertices) FlushDrawBuffer();
    mBatchMode = 0;
    PutVertex(a.x, a.y, mDrawZ, color, 0.0f, 0.0f);
    PutVertex(b.x, b.y, mDrawZ, color, 0.0f, 0.0f);
    PutVertex(c.x, c.y, mDrawZ, color, 0.0f, 0.0f);
}

// ---- the Pump family: caller-owned geometry drawn at once ----

void Graphics::PumpShape(Vertex2D* vertices, int triangles) {
    // The flush keeps drawing order, as this shape bypasses the queue. Its vertices go to Core()
    // directly, without the translation and fill patch that PutVertex applies.
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    Core().DrawShape(vertices, triangles, 24);
}

void Graphics::PumpShape(Vertex2DMT* vertices, int triangles) {
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    // 32 is the byte size of a Vertex2DMT, which has a second pair of texture coordinates.
    Core().DrawShapeMT(vertices, triangles, 32);
}

void Graphics::PumpShape(Vertex2DN* vertices, int triangles) {
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
}

void Graphics::PumpIndexedShape(Array<Vertex2D>& vertices, Array<short>& indices) {
    PumpIndexedShape(vertices.mData, vertices.mSize, indices.mData, indices.mSize);
}

void Graphics::PumpIndexedShape(Vertex2D* vertices, int vertexCount, short* indices, int indexCount) {
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    // Integer division drops an incomplete last triangle: 8 indices give 2 triangles.
    Core().DrawIndexedShape(vertices, indices, vertexCount, indexCount / 3, 24);
}

void Graphics::PumpIndexedShape(Array<Vertex2D>& vertices, int vertexCount, Array<short>& indices, int indexCount) {
    PumpIndexedShape(vertices.mData, vertexCount, indices.mData, indexCount);
}

void Graphics::PumpIndexedShape(Array<Vertex2DN>& vertices, Array<short>& indices) {
    PumpIndexedShape(vertices.mData, vertices.mSize, indices.mData, indices.mSize);
}

void Graphics::PumpIndexedShape(Vertex2DN* vertices, int vertexCount, short* indices, int indexCount) {
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    Core().DrawIndexedShapeN(vertices, indices, vertexCount, indexCount / 3);
}

void Graphics::PumpIndexedShape(Array<Vertex2DN>& vertices, int vertexCount, Array<short>& indices, int indexCount) {
    PumpIndexedShape(vertices.mData, vertexCount, indices.mData, indexCount);
}

void Graphics::PumpIndexedShape(Array<Vertex2DMT>& vertices, Array<short>& indices) {
    PumpIndexedShape(vertices.mData, vertices.mSize, indices.mData, indices.mSize);
}

void Graphics::PumpIndexedShape(Vertex2DMT* vertices, int vertexCount, short* indices, int indexCount) {
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    Core().DrawIndexedShapeMT(vertices, indices, vertexCount, indexCount / 3);
}

void Graphics::PumpIndexedShape(Array<Vertex2DMT>& vertices, int vertexCount, Array<short>& indices, int indexCount) {
    PumpIndexedShape(vertices.mData, vertexCount, indices.mData, indexCount);
}

// The caller states the byte size of a vertex through stride, since the layout is its own.
void Graphics::PumpCustomShape(void* vertices, int vertexCount, int stride, Array<short>& indices) {
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    Core().DrawIndexedShape(vertices, indices.mData, vertexCount, indices.mSize / 3, stride);
}

// ---- stored shapes ----

int Graphics::CreateShape(Vertex2D* vertices, int vertexCount, short* indices, int indexCount) {
    // The lock is held just for the renderer call, and the result waits in a local until it is
    // released. The number returned is what DrawShape and UnloadShape take.
    Core().ThreadLock();
    int shape = Core().CreateShape(vertices, vertexCount, indices, indexCount, 24);
    Core().ThreadUnlock();
    return shape;
}

int Graphics::CreateShape(Vertex2DN* vertices, int vertexCount, short* indices, int indexCount) {
    Core().ThreadLock();
    int shape = Core().CreateShapeN(vertices, vertexCount, indices, indexCount);
    Core().ThreadUnlock();
    return shape;
}

int Graphics::CreateShape(Vertex2DMT* vertices, int vertexCount, short* indices, int indexCount) {
    Core().ThreadLock();
    int shape = Core().CreateShapeMT(vertices, vertexCount, indices, indexCount);
    Core().ThreadUnlock();
    return shape;
}

void Graphics::UnloadShape(int shape) {
    Core().ThreadLock();
    Core().UnloadShape(shape);
    Core().ThreadUnlock();
}

void Graphics::DrawShape(int shape) {
    // An active shader takes over the whole draw, so the preparation below is left to it.
    if (mShader) {
        mShader->DrawShape(shape);
        return;
    }
    PrepareImmediate();
    FreshenRenderMode();
    Core().DrawShape(shape);
}

void Graphics::DrawShape(void* vertices, int triangles) {
    if (mShader) {
        mShader->DrawShape(vertices, triangles);
        return;
    }
    // Batched shapes issued earlier must reach the renderer before this direct draw.
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    Core().DrawShape(vertices, triangles, 24);
}

void Graphics::DrawShape(void* vertices, int vertexCount, short* indices, int indexCount) {
    if (mShader) {
        mShader->DrawShape(vertices, vertexCount, indices, indexCount);
        return;
    }
    FlushIfNeeded();
    PrepareImmediate();
    FreshenRenderMode();
    // The renderer reads vertexCount vertices: the index count says nothing
    // about the size of the vertex buffer.
    Core().DrawIndexedShape(vertices, indices, vertexCount, indexCount / 3, 24);
}
