// Shader texts and model headers from hostile bytes. Byte 0 picks the input
// (even: the rest is meta-language text, read as a combined text, as two
// stage texts and by both translators; odd: the rest is a model header).
// Checked: every translation ends its last line, every pending reference
// points into the shader's own records, and a model header never reads past
// its stream or grows a key list beyond it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_shader.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckTranslation(const String& out) {
    const int n = out.TerminatedLength();
    Check(n > 0 && out.c()[n - 1] == '\n');
}

// Every pending target lies in a stage record, the sampler list or a variable.
void CheckPending(Shader& shader) {
    for (int i = 0; i < shader.mPending.mSize; ++i) {
        const int32_t* target = shader.mPending[i].mTarget;
        bool inside = false;
        for (const Shader::Stage& stage : shader.mStages)
            inside = inside || (target >= stage.mSlot && target < stage.mSlot + 20);
        inside =
            inside || (target >= shader.mSamplers.mData && target < shader.mSamplers.mData + shader.mSamplers.mSize);
        for (int v = 0; v < shader.mVariables.mCount && !inside; ++v)
            inside = target == &shader.mVariables[v]->mReference;
        Check(inside);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0) {
        String text;
        text.SetBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));

        Shader combined;
        combined.Load(text);
        Check(combined.mLoaded);
        CheckPending(combined);

        Shader stages;
        stages.Load(String("#KLSL") + text, String("#klsl") + text);
        CheckPending(stages);

        for (int stage = 0; stage < 2; ++stage) {
            Shader glsl, hlsl;
            glsl.mStage = static_cast<int8_t>(stage);
            hlsl.mStage = static_cast<int8_t>(stage);
            CheckTranslation(glsl.MakeGLSL(text));
            CheckTranslation(hlsl.MakeHLSL(text));
            CheckPending(glsl);
        }
        String code = text;
        Shader::FixGLSLCodeBlock(code);
        code = text;
        Shader::FixHLSLCodeBlock(code, data[0] & 2);
    } else {
        IOBuffer stream;
        stream.SetMemorySource(data + 1, static_cast<int>(size - 1));
        Shader shader;
        CubeT<float>* noBounds = nullptr;
        Array<Key3D> keys;
        Check(shader.LoadModel(stream, nullptr, noBounds, &keys) == -1);
        Check(keys.mSize * 24 <= static_cast<int>(size));
    }
    return 0;
}
