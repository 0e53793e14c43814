// Graphics: the vertex and index batch, texture binding with the fill-rect
// shortcut, and the draws that bypass the batch.

#include "engine/app/kesp_cpu.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"

namespace {
const short kQuadPattern[6] = {0, 1, 2, 2, 1, 3};
}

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
    if (indices == -1) indices = 4 * vertices;
    mMaxVertices = vertices;
    mVertices.GuaranteeSize(vertices, false);
    mIndices.GuaranteeSize(indices, false);
    mVertexCursor = mVertices.mData + mVertexCount;
}

void Graphics::FlushDrawBuffer() {
    if (mVertexCount > 0) {
        if (mPreFlushCallback) mPreFlushCallback(mPreFlushData);
        if (mBatchMode == 0)
            Core().DrawShape(mVertices.mData, mVertexCount / 3, 24);
        else if (mBatchMode == 1)
            Core().DrawIndexedShape(mVertices.mData, mIndices.mData, mVertexCount, mIndexCount / 3, 24);
    }
    mVertexCount = 0;
    mIndexCount = 0;
    mVertexCursor = mVertices.mData;
}

void Graphics::BeginShape(int reserve) {
    if (mBatchMode != 1) FlushDrawBuffer();
    FreshenRenderMode();
    if (mVertexCount + reserve >= mMaxVertices) FlushDrawBuffer();
    mShapeBase = mVertexCount;
    mBatchMode = 1;
}

void Graphics::PutVertex(float x, float y, float z, uint32_t color, float u, float v) {
    Vertex2D* out = mVertexCursor++;
    out->x = x + mTranslation.x;
    out->y = y + mTranslation.y;
    out->z = z;
    out->color = color;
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
    if (mIndexCount + 6 > mIndices.mSize) mIndices.Element(mIndexCount + 5);
    short* out = mIndices.mData + mIndexCount;
    for (int i = 0; i < 6; ++i) out[i] = static_cast<short>(kQuadPattern[i] + mShapeBase);
    mIndexCount += 6;
}

void Graphics::FinishIndexedShape(int count, ...) {
    va_list arguments;
    va_start(arguments, count);
    FinishIndexedShape(count, arguments);
    va_end(arguments);
}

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

bool Graphics::FillRectUV(int texture, KespPoint& uv) {
    Sprite* sprite = *mFillRectSprites.Element(texture);
    if (!sprite) return false;
    const QuadT<KespPoint>& q = SpriteUV(*sprite);
    uv.x = (q[0].x + q[1].x + q[2].x + q[3].x) / 4.0f;
    uv.y = (q[0].y + q[1].y + q[2].y + q[3].y) / 4.0f;
    return true;
}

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
        FlushIfNeeded();
        Core().SetTexture(texture, nullptr);
        KespPoint uv;
        mFillUV = (texture >= 0 && FillRectUV(texture, uv)) ? uv : KespPoint();
    }
    mTexture = texture;
}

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
    mFillUV = KespPoint();
    mTexture = -1;
}

void Graphics::DrawIndexedShape(int triangles, int vertexCount, int indexCount, Vertex2D* vertices, short* indices) {
    if (!vertices || vertexCount < 0 || indexCount < 0 || (indexCount > 0 && !indices)) return;
    // A shape that could never fit the batch is refused rather than written past its end.
    if (vertexCount >= mMaxVertices) return;
    long long wanted = 3LL * triangles;
    if (wanted < vertexCount) wanted = vertexCount;
    int reserve = wanted > mMaxVertices ? mMaxVertices : static_cast<int>(wanted);
    BeginShape(reserve);
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex2D& in = vertices[i];
        PutVertex(in.x, in.y, in.z, in.color, in.u, in.v);
    }
    for (int i = 0; i < indexCount; ++i) *mIndices.Element(mIndexCount++) = static_cast<short>(indices[i] + mShapeBase);
}

void Graphics::DrawIndexedShapeTranslated(int triangles, int ignored, int vertexCount, Vertex2D* vertices,
                                          short* indices) {
    if (mBatchMode != 255) FlushIfNeeded();
    Core().DrawIndexedShape(vertices, indices, vertexCount, triangles, 24);
    mBatchMode = 255;
}

void Graphics::FillTriangle(KespPoint a, KespPoint b, KespPoint c) {
    SetTexture(-1, false);
    uint32_t color = mPackedColor;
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
    FlushIfNeeded();
    FreshenRenderMode();
    Core().DrawShape(vertices, triangles, 24);
}

void Graphics::PumpShape(Vertex2DMT* vertices, int triangles) {
    FlushIfNeeded();
    FreshenRenderMode();
    Core().DrawShapeMT(vertices, triangles, 32);
}

void Graphics::PumpShape(Vertex2DN* vertices, int triangles) {
    FlushIfNeeded();
    FreshenRenderMode();
}

void Graphics::PumpIndexedShape(Array<Vertex2D>& vertices, Array<short>& indices) {
    PumpIndexedShape(vertices.mData, vertices.mSize, indices.mData, indices.mSize);
}

void Graphics::PumpIndexedShape(Vertex2D* vertices, int vertexCount, short* indices, int indexCount) {
    FlushIfNeeded();
    FreshenRenderMode();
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
    FreshenRenderMode();
    Core().DrawIndexedShapeMT(vertices, indices, vertexCount, indexCount / 3);
}

void Graphics::PumpIndexedShape(Array<Vertex2DMT>& vertices, int vertexCount, Array<short>& indices, int indexCount) {
    PumpIndexedShape(vertices.mData, vertexCount, indices.mData, indexCount);
}

void Graphics::PumpCustomShape(void* vertices, int vertexCount, int stride, Array<short>& indices) {
    FlushIfNeeded();
    FreshenRenderMode();
    Core().DrawIndexedShape(vertices, indices.mData, vertexCount, indices.mSize / 3, stride);
}

// ---- stored shapes ----

int Graphics::CreateShape(Vertex2D* vertices, int vertexCount, short* indices, int indexCount) {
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
    if (mShader) {
        mShader->DrawShape(shape);
        return;
    }
    FreshenRenderMode();
    Core().DrawShape(shape);
}

void Graphics::DrawShape(void* vertices, int triangles) {
    if (mShader) {
        mShader->DrawShape(vertices, triangles);
        return;
    }
    FlushIfNeeded();
    FreshenRenderMode();
    Core().DrawShape(vertices, triangles, 24);
}

void Graphics::DrawShape(void* vertices, int vertexCount, short* indices, int indexCount) {
    if (mShader) {
        mShader->DrawShape(vertices, vertexCount, indices, indexCount);
        return;
    }
    FlushIfNeeded();
    FreshenRenderMode();
    // The renderer reads vertexCount vertices: the index count says nothing
    // about the size of the vertex buffer.
    Core().DrawIndexedShape(vertices, indices, vertexCount, indexCount / 3, 24);
}
