#pragma once
// Shader: one shader program of the engine. It reads the engine's shader
// meta-language (a text of named blocks for the vertex and the pixel stage),
// translates each stage to GLSL ES 3.00 or HLSL, asks the platform for the
// program, remembers which globals the engine feeds from the Graphics state
// (built-ins), uploads them when they change and draws shapes with itself.
//
// A Graphics object keeps the current shader (Graphics::SetShader) and marks
// its dirty mask when the source of a built-in changes. The shader reaches
// the application's Graphics through CPU::G(); without one it uploads
// through the default backend and reads no state.

#include <cstdint>
#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"

class Graphics;
class GraphicsBackend;
class IOBuffer;
class Matrix;
class Model;
class Sprite;
template <class T>
struct CubeT;

// One key of a model: two groups of three floats.
struct Key3D {
    float mFirst[3] = {0.0f, 0.0f, 0.0f};
    float mSecond[3] = {0.0f, 0.0f, 0.0f};
};

class Shader {
public:
    // One stage (vertex, pixel): which built-ins it uses and the platform
    // reference of the global that feeds each of the 20 slots.
    struct Stage {
        uint32_t mMask = 0;
        int32_t mSlot[20] = {};
    };
    // A declared global: its name, its platform reference or HLSL register
    // (-1 until known) and the stage that declared it.
    struct ShaderVariable {
        String mName;
        int32_t mReference = -1;
        int32_t mStage = 0;
    };
    // A name whose platform reference is stored into the target once the
    // program exists.
    struct ResolveGlobal {
        String mName;
        int32_t* mTarget = nullptr;
    };

    // Kept virtual: a derived shader may be deleted through a Shader*.
    virtual ~Shader() = default;

    // ---- virtual operations ----
    // Loads the program when it is not loaded; the base does nothing.
    virtual void Load() {}
    virtual void Customize(void* data) {}
    // The platform reference of a global: stage 0, stage 1, then the
    // variable list; -1 (and a console line) when none knows the name.
    virtual int GetGlobalRef(String name);
    virtual void SetGlobal(int reference, float* values, int count);
    virtual void SetGlobal(int reference, int* values, int count);
    virtual void SetGlobal(int reference, Matrix* matrix);
    virtual void SetTexture(int texture);
    virtual void SetTexture(Sprite* sprite);
    // Make this shader current, upload what is dirty, then draw.
    virtual void DrawShape(void* vertices, int count);
    virtual void DrawShape(void* vertices, int count, short* indices, int indexCount);
    virtual void DrawShape(int shape);
    virtual void DrawModel(Model& model, Matrix* matrix) {}
    virtual int CreateShape(void* vertices, int count, short* indices, int indexCount);
    // What follows a model header; the base reads nothing and answers -1.
    virtual int StreamShape(IOBuffer& stream, QuadT<KespPoint>* uv) { return -1; }

    // ---- loading ----
    // A combined text of both stages: builds the two stage texts and loads them.
    void Load(String text);
    // The two stage texts that Load(String) builds from a combined text.
    static void BuildStageTexts(String text, String& vertex, String& pixel);
    // One text per stage; texts that open with "#KLSL" are translated.
    void Load(String vertex, String pixel);
    void DoLoad() { Load(); }
    void Preload(Model& model) {}

    // Loads when needed, marks every built-in dirty, uploads the built-ins of
    // each stage that uses any, clears the dirty mask and runs the callback.
    void GoLive();
    // Uploads the dirty built-ins of one stage (0 vertex, 1 pixel).
    void Rehup(int stage);
    // Both stages, then the dirty mask is cleared.
    void Rehup();

    SmartPointer<ShaderVariable> AddShaderVariable(String name, int reference);

    // Reads a model header (version, bounds, keys) and hands the rest of the
    // stream to StreamShape; -1 for a version other than 1.
    int LoadModel(IOBuffer& stream, Sprite* sprite = nullptr, CubeT<float>* bounds = nullptr,
                  Array<Key3D>* keys = nullptr);

    // ---- translation ----
    // One stage text (its magic removed) for the stage in mStage.
    String MakeGLSL(String text);
    String MakeHLSL(String text);

    // The type vocabulary of the meta-language.
    static void FixGLSLType(String& type);
    static void FixHLSLType(String& type);
    // The HLSL semantic of a type (": COLOR0" ...), counting the numbered ones.
    String GetHLSLTypeSuffix(String type);
    static int GetHLSLTypeSize(String hlslType);
    static const char* TypeToVertexFormat(String type);
    // The statement rewriting of each target.
    static void FixGLSLCodeBlock(String& code);
    static void FixHLSLCodeBlock(String& code, bool pixelStage);

    // ---- fields, in this order ----
    bool mLoaded = false;
    int32_t mHandle = -1;
    PointerList<SmartPointer<ShaderVariable>> mVariables;
    int8_t mStage = 0;
    int32_t mColorCounter = 0;
    int32_t mTexCoordCounter = 0;
    int32_t mDepthCounter = 0;
    Array<char*> mVertexFormats;
    Stage mStages[2];
    uint32_t mDirty = 0;
    Array<int> mSamplers;
    std::function<void(Shader*)> mGoLiveCallback;
    Array<ResolveGlobal> mPending;

private:
    // Appends a pending reference; re-points earlier entries when the sampler
    // list moved.
    void AddPending(const String& name, int32_t* target);
    // Grows the sampler list to n entries, keeping pending targets valid.
    void GrowSamplers(int n);
};

// The bit, slot and name of a built-in global type; false for other types.
bool ShaderBuiltin(const String& type, uint32_t& bit, int& slot);
