// Graphics: render matrices and their cached products, the 3D view and
// projection to the page, depth, culling and fog.

#include <cmath>

#include "engine/app/kesp_console.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"

namespace {
// Keeps the world, view, projection and texture matrices in step with the renderer and derives
// products, page positions and depth state from them. A matrix setter flushes queued vertices,
// stores the matrix, passes it to Core() and raises bits in mStaleMask; a getter that finds its
// bit raised re-reads or rebuilds the value and clears the bit. Go3D copies the resulting matrices
// and viewport into the m3D members, which ScreenPosToRay and the array projections without a
// matrix argument read later, so it has to run before them. The depth, cull and fog calls pass
// switches on to Core(), largely after a flush.
float* Graphics3dFloats(Matrix& m) { return &m.mData.m[0][0]; }

// a x b x c.
Matrix Product(const Matrix& a, const Matrix& b, const Matrix* c) {
    // Works on a copy, because a may refer to a cached matrix that must survive the
    // multiplication. A null c stops after a x b.
    Matrix result = a;
    result.Multiply(&b);
    if (c) result.Multiply(c);
    return result;
}
}  // namespace

// Fills n with the directions of m: the translation row is cleared and each of the first three
// columns is divided by its own length. A column (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8),
// so a uniform scale drops out of a rotation.
void Graphics::RebuildCompanion(const Matrix& m, Matrix& n) {
    n = m;
    n.mData.m[3][0] = 0.0f;
    n.mData.m[3][1] = 0.0f;
    n.mData.m[3][2] = 0.0f;
    n.mData.m[3][3] = 1.0f;
    for (int c = 0; c < 3; ++c) {
        float x = n.mData.m[0][c], y = n.mData.m[1][c], z = n.mData.m[2][c];
        float squared = (x * x + y * y) + z * z;
        // A zero column has no direction and would lead to a division by zero; written as a
        // negated test, this also skips a NaN sum.
        if (!(squared > 0.0f)) continue;
        float length = std::sqrt(squared);
        for (int r = 0; r < 3; ++r) n.mData.m[r][c] /= length;
    }
}

// ---- setters ----

void Graphics::SetViewMatrix(Matrix& m) {
    // Queued vertices belong to the old view, so they have to go out before Core() receives the
    // new one.
    FlushIfNeeded();
    mViewMatrix = m;
    RebuildCompanion(mViewMatrix, mViewMatrixN);
    Core().SetMatrix(1, Graphics3dFloats(mViewMatrix));
    // Bits 0x10, 0x20 and 0x40 stand for the draw, world-view and billboard matrices, all three of
    // which contain the view.
    mStaleMask |= 0x70;
    // 0x272 joins 0x202, the bits GetViewMatrix tests, with the product bits 0x70.
    MarkShader(0x272);
    // The clip box is refreshed for the new view; if that fails, clipping is pinned to the scissor
    // instead.
    if (mCpuClip && !RefreshClipBox()) PinClipToScissor();
}

void Graphics::SetViewMatrix() {
    Matrix identity;
    SetViewMatrix(identity);
}

void Graphics::SetWorldMatrix(Matrix& m) {
    FlushIfNeeded();
    mWorldMatrix = m;
    RebuildCompanion(mWorldMatrix, mWorldMatrixN);
    Core().SetMatrix(0, Graphics3dFloats(mWorldMatrix));
    mStaleMask |= 0x70;
    // 0x171 is 0x101, the bits GetWorldMatrix tests, plus the product bits 0x70.
    MarkShader(0x171);
    if (mCpuClip && !RefreshClipBox()) PinClipToScissor();
}

void Graphics::SetWorldMatrix() {
    Matrix identity;
    SetWorldMatrix(identity);
}

void Graphics::SetProjectionMatrix(Matrix& m) {
    FlushIfNeeded();
    mProjectionMatrix = m;
    RebuildCompanion(mProjectionMatrix, mProjectionMatrixN);
    Core().SetMatrix(2, Graphics3dFloats(mProjectionMatrix));
    mStaleMask |= 0x70;
    // 0x454 leaves out bit 0x20, since the world-view product does not contain the projection.
    MarkShader(0x454);
}

void Graphics::SetProjectionMatrix() {
    Matrix identity;
    SetProjectionMatrix(identity);
}

void Graphics::SetTextureMatrix() {
    FlushIfNeeded();
    mTextureMatrix.Reset();
    // Core() is handed a null pointer for this slot rather than the reset matrix.
    Core().SetMatrix(3, nullptr);
}

void Graphics::SetTextureMatrix(Matrix& m) {
    FlushIfNeeded();
    mTextureMatrix = m;
    Core().SetMatrix(3, Graphics3dFloats(mTextureMatrix));
}

void Graphics::SetMultiTextureMatrix() {
    FlushIfNeeded();
    mMultiTextureMatrix.Reset();
    Core().SetMatrix(4, nullptr);
}

void Graphics::SetMultiTextureMatrix(Matrix& m) {
    FlushIfNeeded();
    mMultiTextureMatrix = m;
    Core().SetMatrix(4, Graphics3dFloats(mMultiTextureMatrix));
}

// Replaces the whole view with m; no scale is worked out here.
void Graphics::ScaleView(Matrix& m) {
    FlushIfNeeded();
    SetViewMatrix(m);
}

// Moves centre to the origin, scales and moves it back, so centre stays fixed: with scale 2 and
// centre.x 100, x = 110 becomes 10, then 20, then 120. The result replaces the current view
// instead of adding to it.
void Graphics::ScaleView(float scale, KespPoint centre) {
    FlushIfNeeded();
    Matrix m;
    m.SetTranslate(-centre.x, -centre.y, 0.0f);
    m.Scale(scale, scale, 1.0f);
    Matrix back;
    back.SetTranslate(centre.x, centre.y, 0.0f);
    m.Multiply(&back);
    SetViewMatrix(m);
}

void Graphics::RotateView(float degrees, KespPoint centre) {
    FlushIfNeeded();
    Matrix m;
    // The rotation turns about the origin, so centre is moved there first and back afterwards.
    m.SetTranslate(-centre.x, -centre.y, 0.0f);
    m.RotateZ(degrees);
    Matrix back;
    back.SetTranslate(centre.x, centre.y, 0.0f);
    m.Multiply(&back);
    SetViewMatrix(m);
}

// ---- getters ----

Matrix& Graphics::GetWorldMatrix() {
    // After Go3D or Go2D the cache may lag behind Core(), so matrix and companion are re-read
    // together. The reference returned is to the cache itself: a write through it reaches neither
    // Core() nor the products.
    if (mStaleMask & 0x101) {
        Core().GetMatrix(0, Graphics3dFloats(mWorldMatrix));
        RebuildCompanion(mWorldMatrix, mWorldMatrixN);
        mStaleMask &= ~0x101;
    }
    return mWorldMatrix;
}

Matrix& Graphics::GetViewMatrix() {
    if (mStaleMask & 0x202) {
        Core().GetMatrix(1, Graphics3dFloats(mViewMatrix));
        RebuildCompanion(mViewMatrix, mViewMatrixN);
        mStaleMask &= ~0x202;
    }
    return mViewMatrix;
}

Matrix& Graphics::GetProjectionMatrix() {
    if (mStaleMask & 0x404) {
        Core().GetMatrix(2, Graphics3dFloats(mProjectionMatrix));
        RebuildCompanion(mProjectionMatrix, mProjectionMatrixN);
        mStaleMask &= ~0x404;
    }
    return mProjectionMatrix;
}

Matrix& Graphics::GetWorldMatrixN() {
    // Called for its side effect: when the world matrix is stale, the companion is rebuilt along
    // with it.
    GetWorldMatrix();
    return mWorldMatrixN;
}

Matrix& Graphics::GetViewMatrixN() {
    GetViewMatrix();
    return mViewMatrixN;
}

Matrix& Graphics::GetProjectionMatrixN() {
    GetProjectionMatrix();
    return mProjectionMatrixN;
}

Matrix& Graphics::GetDrawMatrix() {
    if (mStaleMask & 0x10) {
        // The getters bring stale factors up to date before they are multiplied, in the order
        // world, view, projection.
        mComboMatrix = Product(GetWorldMatrix(), GetViewMatrix(), &GetProjectionMatrix());
        mStaleMask &= ~0x10;
    }
    return mComboMatrix;
}

Matrix& Graphics::GetWorldViewMatrix() {
    if (mStaleMask & 0x20) {
        mWorldViewMatrix = Product(GetWorldMatrix(), GetViewMatrix(), nullptr);
        mStaleMask &= ~0x20;
    }
    return mWorldViewMatrix;
}

Matrix& Graphics::GetBillboardMatrix() {
    if (mStaleMask & 0x40) {
        // Refreshes the member that the next line reads directly.
        GetWorldViewMatrix();
        mBillboardMatrix = mWorldViewMatrix.Billboard();
        mStaleMask &= ~0x40;
    }
    return mBillboardMatrix;
}

// Reads back what Core() holds and returns a copy, without touching mTextureMatrix.
Matrix Graphics::GetTextureMatrix() {
    Matrix m;
    Core().GetMatrix(3, Graphics3dFloats(m));
    return m;
}

Viewport Graphics::GetViewport() {
    if (mStaleMask & 0x8) {
        float vp[6] = {mViewport.x,      mViewport.y,         mViewport.width,
                       mViewport.height, mViewport.nearDepth, mViewport.farDepth};
        Core().GetViewport(vp);
        // Of the values from Core() just the two depths are kept. The rectangle is rebuilt from
        // the page less the letterbox: a page 800 wide with a letterbox of 40 gives 760.
        mViewport.x = 0.0f;
        mViewport.y = 0.0f;
        mViewport.width = static_cast<float>(mPageSize.width) - mLetterbox.x;
        mViewport.height = static_cast<float>(mPageSize.height) - mLetterbox.y;
        mViewport.nearDepth = vp[4];
        mViewport.farDepth = vp[5];
        mStaleMask &= ~0x8;
    }
    return mViewport;
}

// ---- 2D and 3D set-ups ----

void Graphics::Go3D(Vector eye, Vector target, Vector up, float angle) {
    PinClipToScissor();
    m3D = true;
    mLookAt = target;
    Core().SetMatrix(0, Graphics3dFloats(mWorldMatrix));
    EndRender();
    ZEnable();
    // With bit 0 set, the camera also gets the size of the target texture; w and h stay 0 when
    // mRenderToSprite is null.
    if (mRenderFlags & 1) {
        int w = 0, h = 0;
        if (mRenderToSprite) Core().GetTextureDimensions(RenderTargetTexture(*mRenderToSprite), &w, &h);
        Core().Set3DRenderToCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, angle, w, h, w,
                                   h);
    } else {
        Core().Set3DCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, angle);
    }
    // The camera call changes matrices inside Core(), so the caches are declared stale first and
    // the getters below fetch the new values. Without this the snapshots would keep the previous
    // camera.
    mStaleMask = -1;
    m3DProjectionMatrix = GetProjectionMatrix();
    m3DViewMatrix = GetViewMatrix();
    m3DWorldMatrix = GetWorldMatrix();
    m3DViewport = GetViewport();
    m3DComboMatrix = GetDrawMatrix();
    mStaleMask = -1;
}

void Graphics::Go2D() {
    m3D = false;
    Core().SetMatrix(0, Graphics3dFloats(mWorldMatrix));
    EndRender();
    BeginRender();
    FlushIfNeeded();
    Core().DisableFog();
    FlushIfNeeded();
    Core().DisableZBuffer();
    FlushIfNeeded();
    Core().DisableFog();
    CullNone();
    UnbindTexture();
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    mClipColor = Color();
    SetColor(mColor);
    mShader = nullptr;
    Core().SetShader(-1);
    // Forces later getters to ask Core() again instead of returning matrices from the 3D set-up.
    mStaleMask = -1;
}

void Graphics::Set3DOffset(float x, float y) { Core().Set3DCameraOffset(x, y); }

// ---- projection to the page ----

namespace {
// Maps -1..1 to the page: with w = 800, q.x = 0.5 gives 800 * 0.75 = 600. Page y runs downwards,
// so with h = 600, q.y = 0.5 gives 150, or 450 when flipped. Depth goes from -1..1 to 0..depth.
Vector Graphics3dProject(const Vector& p, const Matrix& m, float w, float h, bool flipped, float depth) {
    Vector q = m.ProcessPointNormalized(p);
    Vector out;
    out.x = w * (q.x * 0.5f + 0.5f);
    out.y = flipped ? h * (0.5f + q.y * 0.5f) : h * (0.5f - q.y * 0.5f);
    out.z = (q.z * 0.5f + 0.5f) * depth;
    return out;
}
}  // namespace

// Uses the current draw matrix with y unflipped, whereas the array forms below use the matrix
// saved by Go3D and flip y when render flag bit 0 is set.
Vector Graphics::ManualTransform(Vector p) {
    return Graphics3dProject(p, GetDrawMatrix(), static_cast<float>(mPageSize.width),
                             static_cast<float>(mPageSize.height), false, mZDepth);
}

void Graphics::ManualTransform(Vector* points, int count) {
    if (!points) return;
    bool flipped = (mRenderFlags & 1) != 0;
    for (int i = 0; i < count; ++i)
        points[i] = Graphics3dProject(points[i], m3DComboMatrix, static_cast<float>(mPageSize.width),
                                      static_cast<float>(mPageSize.height), flipped, mZDepth);
}

void Graphics::ManualTransform(Array<Vector>& in, Array<Vector>& out) {
    out.GuaranteeSize(in.mSize, false);
    // Taking the smaller size keeps the loop inside both arrays; a longer out keeps its tail
    // unchanged.
    int n = in.mSize < out.mSize ? in.mSize : out.mSize;
    bool flipped = (mRenderFlags & 1) != 0;
    for (int i = 0; i < n; ++i)
        out.mData[i] = Graphics3dProject(in.mData[i], m3DComboMatrix, static_cast<float>(mPageSize.width),
                                         static_cast<float>(mPageSize.height), flipped, mZDepth);
}

Vector Graphics::ManualTransform(Vector p, Matrix& m, Viewport& vp) {
    // Width and height are what vp contributes; its origin and depth range do not enter.
    return Graphics3dProject(p, m, vp.width, vp.height, (mRenderFlags & 1) != 0, mZDepth);
}

void Graphics::ManualTransform(Vector* points, int count, Matrix& m, Viewport& vp) {
    if (!points) return;
    for (int i = 0; i < count; ++i)
        points[i] = Graphics3dProject(points[i], m, vp.width, vp.height, (mRenderFlags & 1) != 0, mZDepth);
}

void Graphics::ManualTransform(Array<Vector>& in, Array<Vector>& out, Matrix& m, Viewport& vp) {
    out.GuaranteeSize(in.mSize, false);
    int n = in.mSize < out.mSize ? in.mSize : out.mSize;
    for (int i = 0; i < n; ++i)
        out.mData[i] = Graphics3dProject(in.mData[i], m, vp.width, vp.height, (mRenderFlags & 1) != 0, mZDepth);
}

// Turns a page position into a segment from the camera into the scene, using the matrices and
// viewport saved by Go3D. With a viewport 800 wide, x = 400 gives 400 * 2 / 800 - 1 = 0, the
// middle of the view.
void Graphics::ScreenPosToRay(int x, int y, Vector& start, Vector& end) {
    const auto& p = m3DProjectionMatrix.mData.m;
    float a = (2.0f * static_cast<float>(x) / m3DViewport.width - 1.0f) / p[0][0];
    float b = (2.0f * static_cast<float>(y) / m3DViewport.height - 1.0f) / p[1][1];
    // The two signs differ because page y grows downwards while view y grows upwards.
    Vector d(-p[3][2] * a, p[3][2] * b, 1.0f);
    Matrix v = m3DViewMatrix;
    v.Invert();
    const auto& m = v.mData.m;
    // The last row of the inverted view is the camera position. The direction below uses just the
    // upper three rows, since a direction must not be translated.
    start = Vector(m[3][0], m[3][1], m[3][2]);
    Vector direction((d.x * m[0][0] + d.y * m[1][0]) + d.z * m[2][0], (d.x * m[0][1] + d.y * m[1][1]) + d.z * m[2][1],
                     (d.x * m[0][2] + d.y * m[1][2]) + d.z * m[2][2]);
    // The direction is not normalised: its z was 1 in view space, so the depth counts along the
    // view axis and not along the ray.
    end = start + direction * Core().GetZDepth();
}

// ---- depth ----

void Graphics::RequestZ(float depth) { RequestZ(1.0f, depth); }

void Graphics::RequestZ(float nearZ, float depth) {
    mZNear = nearZ;
    mZDepth = depth;
    Core().WantZBuffer(nearZ, depth);
}

void Graphics::ZEnable() {
    // Without a requested depth buffer nothing is switched and a warning is printed.
    if (Core().GetZDepth() > 0.0f) {
        FlushIfNeeded();
        Core().EnableZBuffer();
        FlushIfNeeded();
        Core().SetZOrder(0);
    } else {
        gConsole.Out("Warning: You called Graphics::EnableZBuffer without requesting a ZBuffer before startup!");
    }
}

void Graphics::ZDisable() {
    FlushIfNeeded();
    Core().DisableZBuffer();
    FlushIfNeeded();
}

void Graphics::ZEnableWrite() {
    FlushIfNeeded();
    Core().EnableZWrites();
}

void Graphics::ZDisableWrite() {
    FlushIfNeeded();
    Core().DisableZWrites();
}

void Graphics::ZNormal() {
    FlushIfNeeded();
    Core().SetZOrder(0);
}

void Graphics::ZReverse() {
    FlushIfNeeded();
    Core().SetZOrder(1);
}

void Graphics::ZEqual() {
    FlushIfNeeded();
    Core().SetZOrder(2);
}

void Graphics::ZLess() {
    FlushIfNeeded();
    Core().SetZOrder(3);
}

void Graphics::ZGreaterEqual() {
    FlushIfNeeded();
    Core().SetZOrder(4);
}

void Graphics::ZLessEqual() {
    FlushIfNeeded();
    Core().SetZOrder(5);
}

float Graphics::ZDepth() { return Core().GetZDepth(); }

// Without a shader the bias is just stored; with one, the shader is marked and the batch flushed.
void Graphics::SetZBias(float bias) {
    if (bias == mZBias) return;
    mZBias = bias;
    if (mShader) {
        MarkShader(0x1000);
        FlushIfNeeded();
    }
}

void Graphics::SetAlphaThreshold(float threshold) {
    if (threshold == mAlphaThreshold) return;
    mAlphaThreshold = threshold;
    MarkShader(0x2000);
    Core().SetAlphaThreshold(threshold);
}

// ---- culling and fog ----

void Graphics::CullNone() {
    // Flushes only on a real change of mode, but tells Core() regardless, so the renderer is set
    // even when mCullMode already matches.
    if (mCullMode != 0) FlushIfNeeded();
    mCullMode = 0;
    Core().CullNone();
}

void Graphics::CullCCW() {
    if (mCullMode != 1) FlushIfNeeded();
    mCullMode = 1;
    Core().CullCCW();
}

void Graphics::CullCW() {
    if (mCullMode != 2) FlushIfNeeded();
    mCullMode = 2;
    Core().CullCW();
}

void Graphics::FogEnable(Color colour, float nearZ, float farZ) {
    FlushIfNeeded();
    Core().EnableFog(true, static_cast<int>(PackColor(colour)), nearZ, farZ);
}

void Graphics::FogDisable() {
    FlushIfNeeded();
    Core().DisableFog();
}
