// Shader: loading into the platform, global references, the upload of
// built-in values, drawing with the program and the model header.

#include "engine/graphics/kesp_shader.h"

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/shader_text.h"
#include "engine/math/kesp_cube.h"

namespace {

// The target language of the translation.
const char* const kTarget = "GLSL";

// Bytes of one key in a model header.
constexpr int kKeyBytes = 24;

// Points into the matrix's own storage, so it is valid only as long as the matrix is.
float* ShaderFloats(Matrix& m) { return &m.mData.m[0][0]; }

}  // namespace

Graphics* ShaderGraphics() { return CPU::G(); }

// Falling back to the default backend means creation and uploads have somewhere to go even before
// the application has a Graphics.
GraphicsBackend& ShaderCore() {
    Graphics* g = ShaderGraphics();
    return g ? g->Core() : DefaultGraphicsBackend();
}

// The target is not owned and is written only later, when the program exists, so it must stay
// valid until then. Load skips a null target.
void Shader::AddPending(const String& name, int32_t* target) {
    ResolveGlobal pending;
    pending.mName = name;
    pending.mTarget = target;
    mPending.Add(pending);
}

void Shader::GrowSamplers(int n) {
    // Growing moves the list: earlier pending targets inside it move along.
    int* before = mSamplers.mData;
    const int oldSize = mSamplers.mSize;
    mSamplers.GuaranteeSize(n, false);
    if (mSamplers.mData == before || !before) return;
    for (int i = 0; i < mPending.mSize; ++i) {
        int32_t*& target = mPending[i].mTarget;
        // A target keeps its index: one at before + 2 becomes the new data + 2. The old address
        // serves only for comparison and is not read. Targets outside the old list are left alone.
        if (target >= before && target < before + oldSize) target = mSamplers.mData + (target - before);
    }
}

SmartPointer<Shader::ShaderVariable> Shader::AddShaderVariable(String name, int reference) {
    SmartPointer<ShaderVariable> variable(new ShaderVariable);
    variable->mName = name;
    variable->mReference = reference;
    // Takes the stage being translated at this moment, which is why Load sets mStage before each
    // translation.
    variable->mStage = mStage;
    // The list and the caller share one object, so a reference filled in later is seen by
    // GetGlobalRef too.
    mVariables.Add(variable);
    return variable;
}

void Shader::Load(String vertex, String pixel) {
    const String target = kTarget;
    // The marker is matched without regard to case and removed before translation. A text without
    // it goes to the backend as it is.
    if (vertex.TerminatedLength() >= 5 && vertex.CompareI("#KLSL", 5) == 0) {
        vertex.Delete(0, 5);
        mStage = 0;
        if (target == "HLSL")
            vertex = MakeHLSL(vertex);
        else if (target == "GLSL")
            vertex = MakeGLSL(vertex);
    }
    if (pixel.TerminatedLength() >= 5 && pixel.CompareI("#KLSL", 5) == 0) {
        pixel.Delete(0, 5);
        mStage = 1;
        if (target == "HLSL")
            pixel = MakeHLSL(pixel);
        else if (target == "GLSL")
            pixel = MakeGLSL(pixel);
    }
    GraphicsBackend& core = ShaderCore();
    mHandle = core.CreateShader(vertex.c(), pixel.c(), mVertexFormats);
    // After a failed creation the pending targets keep the values they had.
    if (mHandle >= 0) {
        for (int i = 0; i < mPending.mSize; ++i) {
            ResolveGlobal& pending = mPending[i];
            // A pending entry records no stage, so each name is looked up with stage 0.
            if (pending.mTarget) *pending.mTarget = core.GetShaderGlobalRef(mHandle, 0, pending.mName.c());
        }
    }
    // Set even when creation failed, so GoLive and CreateShape do not try to build the same
    // program again each time.
    mLoaded = true;
}

void Shader::GoLive() {
    if (!mLoaded) Load();
    // Graphics state may have changed while another shader was current, so every built-in counts
    // as stale.
    mDirty = 0xFFFFFFFFu;
    if (mStages[0].mMask != 0) Rehup(0);
    if (mStages[1].mMask != 0) Rehup(1);
    // Cleared before the callback, so a draw made inside it does not upload everything a second
    // time. The callback also runs after the uploads and can override their values.
    mDirty = 0;
    if (mGoLiveCallback) mGoLiveCallback(this);
}

void Shader::Rehup(int stageIndex) {
    if (stageIndex < 0 || stageIndex > 1) return;
    GraphicsBackend& core = ShaderCore();
    // The program is made current before any upload. This happens even without a Graphics, when no
    // values can be read.
    core.SetShader(mHandle);
    Graphics* g = ShaderGraphics();
    if (!g) return;
    const Stage& stage = mStages[stageIndex];
    // Only built-ins that are both dirty and used by this stage are sent: dirty 0x12 with mask
    // 0x11 leaves 0x10, so just the draw matrix goes up, to slot 6.
    const uint32_t m = mDirty & stage.mMask;
    const int32_t* slot = stage.mSlot;

    if (m & 0x1) core.SetShaderGlobal_Matrix(slot[0], ShaderFloats(g->GetWorldMatrix()));
    // Bit order and slot order differ, so each pair here has to agree with ShaderBuiltin. Slots 0
    // to 19 are all taken; another built-in with a slot needs a larger mSlot.
    if (m & 0x100) core.SetShaderGlobal_Matrix(slot[3], ShaderFloats(g->GetWorldMatrixN()));
    if (m & 0x2) core.SetShaderGlobal_Matrix(slot[1], ShaderFloats(g->GetViewMatrix()));
    if (m & 0x200) core.SetShaderGlobal_Matrix(slot[4], ShaderFloats(g->GetViewMatrixN()));
    if (m & 0x4) core.SetShaderGlobal_Matrix(slot[2], ShaderFloats(g->GetProjectionMatrix()));
    if (m & 0x400) core.SetShaderGlobal_Matrix(slot[5], ShaderFloats(g->GetProjectionMatrixN()));
    if (m & 0x10) core.SetShaderGlobal_Matrix(slot[6], ShaderFloats(g->GetDrawMatrix()));
    if (m & 0x40) core.SetShaderGlobal_Matrix(slot[7], ShaderFloats(g->GetBillboardMatrix()));
    if (m & 0x20) core.SetShaderGlobal_Matrix(slot[8], ShaderFloats(g->GetWorldViewMatrix()));

    if (m & 0x800) {
        float color[4] = {g->mEffectiveColor.r, g->mEffectiveColor.g, g->mEffectiveColor.b, g->mEffectiveColor.a};
        core.SetShaderGlobal_Float(slot[9], color, 4);
    }
    if (m & 0x1000) core.SetShaderGlobal_Float(slot[10], &g->mZBias, 1);
    if (m & 0x4000) core.SetShaderGlobal_Float(slot[12], g->mShaderData[0], 4);
    if (m & 0x20000) core.SetShaderGlobal_Float(slot[13], g->mShaderData[1], 4);
    if (m & 0x40000) core.SetShaderGlobal_Float(slot[14], g->mShaderData[2], 4);
    if (m & 0x8000) {
        float lookAt[3] = {g->mLookAt.x, g->mLookAt.y, g->mLookAt.z};
        core.SetShaderGlobal_Float(slot[15], lookAt, 3);
    }
    if (m & 0x2000) core.SetShaderGlobal_Float(slot[11], &g->mAlphaThreshold, 1);
    if (m & 0x100000) {
        int flags = g->mRenderFlags;
        core.SetShaderGlobal_Int(slot[18], &flags, 1);
    }
    if (m & 0x200000) core.SetShaderGlobal_Float(slot[19], &g->mSaturation, 1);

    // Nothing marks time and resolution: a stage that uses them refreshes
    // them every time.
    if (stage.mMask & 0x10000) {
        float time = static_cast<float>(g->Time());
        core.SetShaderGlobal_Float(slot[16], &time, 1);
    }
    if (stage.mMask & 0x80000) {
        // Bit 0 of the render flags selects the render target's size over the page's. The halves
        // use integer division: 1281 by 720 gives 1281, 720, 640, 360.
        const Graphics::IntSize size = (g->mRenderFlags & 1) ? g->mRenderTargetSize : g->mPageSize;
        float resolution[4] = {static_cast<float>(size.width), static_cast<float>(size.height),
                               static_cast<float>(size.width / 2), static_cast<float>(size.height / 2)};
        core.SetShaderGlobal_Float(slot[17], resolution, 4);
    }

    if (m & 0x80) {
        for (int i = 0; i < mSamplers.mSize; ++i) {
            // A sampler's position in the list is its texture unit, so reordering mSamplers
            // changes which texture each one reads.
            int unit = i;
            core.SetShaderGlobal_Int(mSamplers[i], &unit, 1);
        }
    }
}

void Shader::Rehup() {
    if (mDirty & mStages[0].mMask) Rehup(0);
    if (mDirty & mStages[1].mMask) Rehup(1);
    // Both stages test the same mask, so it is cleared only after the second; clearing it earlier
    // would leave the pixel stage with old values.
    mDirty = 0;
}

int Shader::GetGlobalRef(String name) {
    GraphicsBackend& core = ShaderCore();
    int r = core.GetShaderGlobalRef(mHandle, 0, name.c());
    if (r != -1) return r;
    r = core.GetShaderGlobalRef(mHandle, 1, name.c());
    if (r != -1) return r;
    for (int i = 0; i < mVariables.mCount; ++i) {
        const SmartPointer<ShaderVariable>& variable = mVariables[i];
        if (variable && variable->mName == name) {
            if (variable->mReference != -1) return variable->mReference;
            // The first variable with this name decides. If its reference is still -1, later
            // duplicates are not tried and the lookup ends as not found.
            break;
        }
    }
    ConsoleOut("!GetGlobalRef(\"%s\") not found!", name);
    return -1;
}

// Uploads at once without making this shader current, unlike Rehup(int), which sets the program
// first.
void Shader::SetGlobal(int reference, float* values, int count) {
    ShaderCore().SetShaderGlobal_Float(reference, values, count);
}

void Shader::SetGlobal(int reference, int* values, int count) {
    ShaderCore().SetShaderGlobal_Int(reference, values, count);
}

void Shader::SetGlobal(int reference, Matrix* matrix) {
    // A null matrix is ignored and the global keeps its previous value.
    if (matrix) ShaderCore().SetShaderGlobal_Matrix(reference, ShaderFloats(*matrix));
}

void Shader::SetTexture(int texture) {
    if (Graphics* g = ShaderGraphics()) g->SetTexture(texture, false);
}

void Shader::SetTexture(Sprite* sprite) {
    // Goes through the virtual int overload, so a derived shader that overrides that one handles
    // sprites as well.
    if (sprite) SetTexture(SpriteTexture(*sprite));
}

namespace {

// Steps 1 and 2 of every draw: current, then fresh.
void MakeCurrent(Shader& shader) {
    Graphics* g = ShaderGraphics();
    // Skipped when this shader is already current, so a run of shapes with one shader costs only
    // the dirty test below.
    if (g && g->mShader != &shader) g->SetShader(&shader);
    if (shader.mDirty != 0) shader.Rehup();
}

}  // namespace

void Shader::DrawShape(void* vertices, int count) {
    MakeCurrent(*this);
    ShaderCore().DrawShaderShape(mHandle, vertices, count);
}

void Shader::DrawShape(void* vertices, int count, short* indices, int indexCount) {
    MakeCurrent(*this);
    ShaderCore().DrawShaderIndexedShape(mHandle, vertices, count, indices, indexCount);
}

void Shader::DrawShape(int shape) {
    MakeCurrent(*this);
    // No program handle is passed here, so the shape is drawn with whatever MakeCurrent has just
    // set.
    ShaderCore().DrawShape(shape);
}

int Shader::CreateShape(void* vertices, int count, short* indices, int indexCount) {
    // The shape is created against mHandle, so the program has to be loaded first. The shader is
    // not made current for this.
    if (!mLoaded) Load();
    return ShaderCore().CreateShaderShape(mHandle, vertices, count, indices, indexCount);
}

int Shader::LoadModel(IOBuffer& stream, Sprite* sprite, CubeT<float>* bounds, Array<Key3D>* keys) {
    if (stream.ReadShort() != 1) return -1;
    float box[6];
    // The box is read even when the caller wants no bounds; otherwise the cursor would stand at
    // the wrong place for what follows.
    for (float& f : box) f = stream.ReadFloat();
    if (bounds) {
        bounds->x = box[0];
        bounds->y = box[1];
        bounds->z = box[2];
        bounds->width = box[3];
        bounds->height = box[4];
        bounds->depth = box[5];
    }
    // A value of zero or less means there is no key block, and then no count follows either.
    if (stream.ReadInt() > 0) {
        int count = stream.ReadInt();
        // A damaged count never grows an array past what the stream holds.
        const int left = stream.mSize > stream.mCursor ? stream.mSize - stream.mCursor : 0;
        if (count < 0) count = 0;
        // With 100 bytes left, a count of 1000 is cut to 100 / 24 = 4 whole keys.
        if (count > left / kKeyBytes) count = left / kKeyBytes;
        Array<Key3D> scratch;
        // Without a caller's array the keys go into a scratch list, so the stream still ends up
        // just past them, where StreamShape begins.
        Array<Key3D>& list = keys ? *keys : scratch;
        list.GuaranteeSize(count, false);
        for (int i = 0; i < count; ++i) {
            Key3D key;
            for (float& f : key.mFirst) f = stream.ReadFloat();
            for (float& f : key.mSecond) f = stream.ReadFloat();
            // A locked list that is too short still consumes the key.
            if (i < list.mSize) list[i] = key;
        }
    }
    // Without a sprite StreamShape receives a null uv. With one it gets a pointer to the sprite's
    // own quad, not a copy, so an override that writes through it would change the sprite.
    const QuadT<KespPoint>* uv = sprite ? &SpriteUV(*sprite) : nullptr;
    return StreamShape(stream, const_cast<QuadT<KespPoint>*>(uv));
}
