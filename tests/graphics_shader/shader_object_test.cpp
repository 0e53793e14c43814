// The Shader object against a recording backend: loading, global
// references, the upload of built-ins, drawing and the model header.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"
#include "engine/math/kesp_cube.h"
#include "tests/graphics_shader/shader_backend.h"

namespace {

// Hands the fixture's Graphics to code that asks the application link for it. The pointer is
// borrowed, so the Graphics must outlive the link.
class AppLink : public CPUAppLink {
public:
    explicit AppLink(Graphics* g) : mGraphics(g) {}
    Graphics* GetGraphics() override { return mGraphics; }
    Graphics* mGraphics;
};

// Keeps console output in lines so that tests can compare whole messages. The updates field sets
// the count that a shader using gG.time uploads: 42 here arrives as "Float:116:42".
class ConsoleHost : public HostServices {
public:
    void ConsoleLine(const char* text) override { lines.emplace_back(text); }
    int AppUpdateCount() override { return updates; }
    std::vector<std::string> lines;
    int updates = 0;
};

// Wires a real Graphics to the recording backend, the CPU links and the host. The member order
// matters: each scoped object is declared after what it points to, so it is destroyed first. The
// tests then compare the text records in core.calls, the source strings the backend received, and
// the Shader's own fields.
class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g.SetBackend(&core);
        // The default page size shows up in the resolution upload as 800:600:400:300, the size
        // followed by its halves.
        g.mPageSize = Graphics::IntSize{800, 600};
        g.BeginRender();
        // Drops whatever SetBackend and BeginRender recorded, so a test starts with an empty list
        // and can compare it exactly.
        core.calls.clear();
    }
    // Members are destroyed in reverse order, core before g, so the backend is detached here while
    // it still exists.
    void TearDown() override { g.SetBackend(nullptr); }

    Graphics g;
    ShaderBackend core;
    AppLink link{&g};
    ScopedCPULinks links{&link, nullptr};
    ConsoleHost host;
    ScopedHost scopedHost{&host};
};

// Every built-in, in the vertex stage, each with its own reference.
const char* const kAllBuiltins =
    "global { worldmatrix W; viewmatrix V; projectionmatrix P; worldmatrixn WN; viewmatrixn VN; "
    "projectionmatrixn PN; combomatrix C; billboardmatrix B; worldviewmatrix WV; gG.color Col; gG.zbias Z; "
    "gG.alphathreshold A; gG.shaderdata0 D0; gG.shaderdata1 D1; gG.shaderdata2 D2; gG.lookat L; gG.time T; "
    "gG.resolution R; gG.flags F; gG.saturation Sat; sampler S0; sampler S1; }";

// Gives the names consecutive references from 100 in list order, so W is 100, Col is 109 and S1 is
// 121. For the built-ins whose slots are checked here, the reference is the slot number plus 100,
// for example slot 13 and 113 for D1.
void GiveReferences(ShaderBackend& core) {
    const char* names[] = {"W", "V",  "P",  "WN", "VN", "PN", "C", "B", "WV",  "Col", "Z",
                           "A", "D0", "D1", "D2", "L",  "T",  "R", "F", "Sat", "S0",  "S1"};
    int ref = 100;
    for (const char* name : names) core.refs[name] = ref++;
}

// The backend's handle is left at its default, so the shader counts as loaded while its handle is
// -1. No reference is asked for, and each declared one stays at -1.
TEST_F(ShaderTest, LoadWithTheStubHandleLeavesReferencesUnresolved) {
    Shader shader;
    shader.Load(String("global { gG.color Col; float k; } vsmain { x = 1; }"));
    EXPECT_TRUE(shader.mLoaded);
    EXPECT_EQ(shader.mHandle, -1);
    EXPECT_EQ(core.Starting("GetRef"), std::vector<std::string>());
    EXPECT_EQ(shader.mStages[0].mSlot[9], -1);
    EXPECT_EQ(shader.mStages[1].mSlot[9], -1);
    // Two globals are recorded once per stage, which makes four entries.
    ASSERT_EQ(shader.mVariables.mCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shader.mVariables[i]->mReference, -1);
    EXPECT_EQ(shader.GetGlobalRef("k"), -1);
    EXPECT_EQ(host.lines, std::vector<std::string>({"!GetGlobalRef(\"k\") not found!"}));
    // The translated sources reached the platform.
    EXPECT_EQ(core.vertexSource.substr(0, 16), "#version 300 es\n");
    EXPECT_NE(core.pixelSource.find("out vec4 pixel;"), std::string::npos);
}

// The declared order is M, S0, k, S1, but plain globals are queued before samplers, so the lookups
// run M, k, S0, S1. All of them name stage 0 because each name is found there and stage 1 need not
// be tried.
TEST_F(ShaderTest, PendingReferencesResolveInListOrder) {
    core.handle = 7;
    core.refs = {{"M", 11}, {"k", 12}, {"S0", 13}, {"S1", 14}};
    Shader shader;
    shader.Load(String("global { combomatrix M; sampler S0; float k; sampler S1; } input { xyz p; uv t; }"));
    EXPECT_EQ(shader.mHandle, 7);
    // Vertex stage: M, k, S0, S1; pixel stage: the same again.
    const std::vector<std::string> order{"GetRef:7:0:M", "GetRef:7:0:k", "GetRef:7:0:S0", "GetRef:7:0:S1"};
    std::vector<std::string> expected = order;
    expected.insert(expected.end(), order.begin(), order.end());
    EXPECT_EQ(core.Starting("GetRef"), expected);
    EXPECT_EQ(shader.mStages[0].mSlot[6], 11);
    EXPECT_EQ(shader.mStages[1].mSlot[6], 11);
    // Both stages declare S0 and S1, yet the sampler list is shared and holds each name once.
    ASSERT_EQ(shader.mSamplers.mSize, 2);
    EXPECT_EQ(shader.mSamplers[0], 13);
    EXPECT_EQ(shader.mSamplers[1], 14);
    // The variable list keeps the declaration order, unlike the lookups, so k is at index 2 behind
    // M and S0.
    EXPECT_EQ(shader.mVariables[2]->mReference, 12);
    // The formats come from the vertex stage alone, as the pixel text is built without the input
    // block.
    EXPECT_EQ(core.formats, (std::vector<std::string>{"xyz", "uv"}));
}

TEST_F(ShaderTest, OnlyTextsWithTheMagicAreTranslated) {
    Shader shader;
    // The five characters of the magic match in any case. The vertex text lacks them and reaches
    // the backend unchanged.
    shader.Load(String("void main() {}"), String("#kLsLglobal { float k; }"));
    EXPECT_EQ(core.vertexSource, "void main() {}");
    EXPECT_EQ(core.pixelSource.substr(0, 16), "#version 300 es\n");
    EXPECT_NE(core.pixelSource.find("\nuniform float k;\n"), std::string::npos);
    EXPECT_EQ(shader.mVariables.mCount, 1);
    // The vertex text was not translated, so the only recorded variable belongs to stage 1.
    EXPECT_EQ(shader.mVariables[0]->mStage, 1);
    // An empty text and one with only four of the five magic characters both pass through as they
    // are.
    shader.Load(String(), String("#KLS"));
    EXPECT_EQ(core.vertexSource, "");
    EXPECT_EQ(core.pixelSource, "#KLS");
}

// The lookup asks stage 0, then stage 1, then the recorded variables, and stops at the first hit.
// The handle is set by hand, so no load is needed.
TEST_F(ShaderTest, GetGlobalRefTriesBothStagesThenTheVariables) {
    core.handle = 7;
    Shader shader;
    shader.mHandle = 7;
    shader.AddShaderVariable("Known", 5);
    shader.AddShaderVariable("Unresolved", -1);
    core.refs = {{"Platform", 9}};
    EXPECT_EQ(shader.GetGlobalRef("Platform"), 9);
    EXPECT_EQ(core.Starting("GetRef"), std::vector<std::string>({"GetRef:7:0:Platform"}));
    core.calls.clear();
    // The platform knows neither spelling, so both stages are asked first. The variable list then
    // matches "Known" without regard to case.
    EXPECT_EQ(shader.GetGlobalRef("KNOWN"), 5);
    EXPECT_EQ(core.Starting("GetRef"), std::vector<std::string>({"GetRef:7:0:KNOWN", "GetRef:7:1:KNOWN"}));
    // A recorded variable whose reference is -1 counts as not found. The single console line also
    // shows that the two successful lookups printed nothing.
    EXPECT_EQ(shader.GetGlobalRef("Unresolved"), -1);
    EXPECT_EQ(host.lines, std::vector<std::string>({"!GetGlobalRef(\"Unresolved\") not found!"}));
}

TEST_F(ShaderTest, OneRehupUploadsInOrder) {
    core.handle = 7;
    GiveReferences(core);
    Shader shader;
    shader.mStage = 0;
    shader.Load(String("#KLSL") + kAllBuiltins, String());
    // Twenty built-ins with a bit each, plus one bit shared by both samplers, make 21 bits:
    // 0x3FFFFF without 0x8.
    EXPECT_EQ(shader.mStages[0].mMask, 0x3FFFF7u);
    EXPECT_EQ(shader.mStages[1].mMask, 0u);
    host.updates = 42;
    // Odd sizes show that the halves are rounded down: 801 and 601 give 400 and 300.
    g.mPageSize = Graphics::IntSize{801, 601};
    g.SetColor(0.5f, 0.25f, 1, 1);
    g.mZBias = 2;
    g.mAlphaThreshold = 0.5f;
    g.mSaturation = 0.75f;
    g.mLookAt = Vector(1, 2, 3);
    // Bit 0 is clear in 6, so the resolution comes from the page size and not from the render
    // target.
    g.mRenderFlags = 6;
    g.SetShaderData(0, 1, 0, 0, 0);
    g.SetShaderData(1, 2, 0, 0, 0);
    g.SetShaderData(2, 3, 0, 0, 0);
    core.calls.clear();
    // With every dirty bit set, the stage mask alone decides what is uploaded.
    shader.mDirty = 0xFFFFFFFFu;
    shader.Rehup(0);
    std::vector<std::string> kinds;
    // Cuts each record at its second colon, so "Float:110:2" becomes "Float:110". "SetShader:7"
    // has no second colon and stays whole, since find then returns npos.
    for (const std::string& c : core.calls) kinds.push_back(c.substr(0, c.find(':', c.find(':') + 1)));
    // The world, view and projection matrices are each followed directly by their companion, as in
    // 100 then 103. The alpha threshold (111) comes after the shader data and look-at, and time,
    // resolution and samplers close the list.
    EXPECT_EQ(kinds, (std::vector<std::string>{"SetShader:7", "Matrix:100", "Matrix:103", "Matrix:101", "Matrix:104",
                                               "Matrix:102",  "Matrix:105", "Matrix:106", "Matrix:107", "Matrix:108",
                                               "Float:109",   "Float:110",  "Float:112",  "Float:113",  "Float:114",
                                               "Float:115",   "Float:111",  "Int:118",    "Float:119",  "Float:116",
                                               "Float:117",   "Int:120",    "Int:121"}));
    const std::vector<std::string> values{
        "Float:109:0.5:0.25:1:1",    "Float:110:2",   "Float:112:1:0:0:0", "Float:113:2:0:0:0", "Float:114:3:0:0:0",
        "Float:115:1:2:3",           "Float:111:0.5", "Int:118:6",         "Float:119:0.75",    "Float:116:42",
        "Float:117:801:601:400:300", "Int:120:0",     "Int:121:1"};
    // The order is settled above, so this only looks for the exact values. The samplers receive
    // their list index, 0 and 1.
    for (const std::string& v : values)
        EXPECT_NE(std::find(core.calls.begin(), core.calls.end(), v), core.calls.end()) << v;
}

// Declares the companions without their main built-ins, to prove that each has a mask bit and slot
// of its own.
TEST_F(ShaderTest, CompanionBuiltinsUseTheirOwnSlots) {
    core.handle = 7;
    GiveReferences(core);
    Shader shader;
    shader.Load(String("#KLSLglobal { viewmatrixn VN; projectionmatrixn PN; gG.shaderdata1 D1; gG.shaderdata2 D2; }"),
                String());
    const Shader::Stage& stage = shader.mStages[0];
    EXPECT_EQ(stage.mMask, 0x200u | 0x400u | 0x20000u | 0x40000u);
    EXPECT_EQ(stage.mSlot[4], 104);
    EXPECT_EQ(stage.mSlot[5], 105);
    EXPECT_EQ(stage.mSlot[13], 113);
    EXPECT_EQ(stage.mSlot[14], 114);
    // An undeclared slot keeps 0, while a declared but unresolved one holds -1. Whether a slot is
    // in use must therefore be read from mMask, not from the slot value.
    for (int slot : {1, 2, 12}) EXPECT_EQ(stage.mSlot[slot], 0) << slot;
}

TEST_F(ShaderTest, TimeAndResolutionFollowTheStageMaskNotTheDirtyBits) {
    core.handle = 7;
    GiveReferences(core);
    Shader timeOnly;
    timeOnly.Load(String("#KLSLglobal { gG.time T; }"), String("#KLSLglobal { gG.color Col; gG.resolution R; }"));
    // Bit 0 of the render flags switches the resolution to the render target: 33 by 17, with
    // halves 16 and 8.
    g.mRenderFlags = 1;
    g.mRenderTargetSize = Graphics::IntSize{33, 17};
    g.mShader = &timeOnly;
    core.calls.clear();
    // Only the colour is marked dirty. The vertex stage declares time alone, so it is skipped and
    // no time is uploaded. The pixel stage uses the colour, and its resolution follows although
    // nothing marked it dirty.
    timeOnly.mDirty = 0x800;
    timeOnly.Rehup();
    // Only the pixel stage meets the dirty mask; its resolution comes along.
    EXPECT_EQ(core.calls, (std::vector<std::string>{"SetShader:7", "Float:109:1:1:1:1", "Float:117:33:17:16:8"}));
    EXPECT_EQ(timeOnly.mDirty, 0u);
    core.calls.clear();
    timeOnly.GoLive();
    EXPECT_EQ(core.Starting("Float:116"), std::vector<std::string>({"Float:116:0"}));
    // The shader is a local that dies before the fixture's Graphics, so the pointer to it is
    // cleared first.
    g.mShader = nullptr;
}

TEST_F(ShaderTest, DrawShapeMakesTheShaderCurrentFirst) {
    core.handle = 7;
    GiveReferences(core);
    Shader shader;
    shader.Load(String("#KLSL") + kAllBuiltins, String());
    core.calls.clear();
    shader.DrawShape(nullptr, 3);
    EXPECT_EQ(g.mShader, &shader);
    EXPECT_EQ(core.calls.back(), "DrawShaderShape:7:3");
    // Becoming current uploads all nine matrices that the text declares.
    EXPECT_EQ(core.Starting("Matrix").size(), 9u);
    // Current and clean: nothing but the draw.
    core.calls.clear();
    // Index arguments select the indexed draw, and a single number draws a stored shape.
    shader.DrawShape(nullptr, 4, nullptr, 6);
    shader.DrawShape(5);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"DrawShaderIndexedShape:7:4:6", "DrawStoredShape:5"}));
    // A new colour dirties the colour only.
    core.calls.clear();
    // The colour upload brings time and resolution with it, because this stage declares both. The
    // matrices are not sent again.
    g.SetColor(1, 0, 0, 1);
    g.DrawShape(nullptr, 2);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"SetShader:7", "Float:109:1:0:0:1", "Float:116:0",
                                                    "Float:117:800:600:400:300", "DrawShaderShape:7:2"}));
    g.SetShader(nullptr);
}

// Counts loads and stands in for the shape reader. StreamShape reads nothing: it notes where the
// header ended and returns 77, a value LoadModel must pass on. streamedAt stays at -1 until it is
// called.
class CountingShader : public Shader {
public:
    void Load() override {
        ++loads;
        // The base class is named because declaring Load() here hides its other overloads.
        Shader::Load(String("global { float k; }"));
    }
    int StreamShape(IOBuffer& stream, QuadT<KespPoint>* uv) override {
        streamedAt = stream.mCursor;
        return 77;
    }
    int loads = 0;
    int streamedAt = -1;
};

// The first CreateShape triggers the load and the second finds the shader loaded, so both shapes
// are created under handle 7 after one load.
TEST_F(ShaderTest, CreateShapeLoadsFirst) {
    core.handle = 7;
    CountingShader shader;
    EXPECT_EQ(shader.CreateShape(nullptr, 4, nullptr, 6), 3);
    EXPECT_EQ(shader.CreateShape(nullptr, 4, nullptr, 6), 3);
    EXPECT_EQ(shader.loads, 1);
    EXPECT_EQ(core.Starting("CreateShaderShape"), std::vector<std::string>(2, "CreateShaderShape:7:4:6"));
}

TEST_F(ShaderTest, NoShadersEmptiesTheFormatListAndStaysUnloaded) {
    g.mNoShaders = true;
    Shader shader;
    // A leftover format shows that the list is emptied even though the new text is not used.
    shader.mVertexFormats.Add(const_cast<char*>("xyz"));
    shader.Load(String("input { xyz p; }"));
    EXPECT_EQ(shader.mVertexFormats.mSize, 0);
    EXPECT_FALSE(shader.mLoaded);
    EXPECT_EQ(core.IndexOf("CreateShader"), -1);
}

// A model header: version, bounds, key marker, key count and keys.
void WriteHeader(IOBuffer& b, short version, int marker, int count, int keysWritten) {
    // Header sizes in bytes: 2 for the version, 24 for the bounds, 4 for the marker, 4 for the
    // count if there is one, then 24 per key. The tests write their expected cursors as these
    // sums.
    b.WriteShort(version);
    for (int i = 0; i < 6; ++i) b.WriteFloat(static_cast<float>(i + 1));
    b.WriteInt(marker);
    // A marker of 0 or less means that no count follows.
    if (marker > 0) b.WriteInt(count);
    // The number of keys written is separate from the count, so a header can claim more keys than
    // it holds. Key k carries the values 10k to 10k + 5.
    for (int k = 0; k < keysWritten; ++k)
        for (int i = 0; i < 6; ++i) b.WriteFloat(static_cast<float>(10 * k + i));
    // Writing moved the cursor to the end, and LoadModel reads from the cursor.
    b.SeekBeginning();
}

TEST_F(ShaderTest, LoadModelReadsTheHeader) {
    CountingShader shader;
    {
        IOBuffer b;
        // Version 2 is refused right after the two version bytes, before StreamShape is reached.
        WriteHeader(b, 2, 0, 0, 0);
        EXPECT_EQ(shader.LoadModel(b), -1);
        EXPECT_EQ(b.mCursor, 2);
        EXPECT_EQ(shader.streamedAt, -1);
    }
    {
        IOBuffer b;
        WriteHeader(b, 1, 0, 0, 0);
        CubeT<float> bounds;
        Array<Key3D> keys;
        EXPECT_EQ(shader.LoadModel(b, nullptr, &bounds, &keys), 77);
        EXPECT_EQ(shader.streamedAt, 2 + 24 + 4);
        EXPECT_EQ(keys.mSize, 0);
        EXPECT_EQ(bounds.x, 1.0f);
        EXPECT_EQ(bounds.depth, 6.0f);
    }
    {
        IOBuffer b;
        WriteHeader(b, 1, 1, 2, 2);
        Array<Key3D> keys;
        EXPECT_EQ(shader.LoadModel(b, nullptr, nullptr, &keys), 77);
        // 2 + 24 + 8 + 48 is 82: marker and count take 8 bytes and two keys take 48.
        EXPECT_EQ(shader.streamedAt, 2 + 24 + 8 + 48);
        ASSERT_EQ(keys.mSize, 2);
        EXPECT_EQ(keys[1].mFirst[0], 10.0f);
        // The first three floats of a key go to mFirst and the next three to mSecond, so the last
        // float of key 1 is 10 + 5.
        EXPECT_EQ(keys[1].mSecond[2], 15.0f);
    }
}

TEST_F(ShaderTest, LoadModelKeyCountsAreCheckedAgainstTheStream) {
    CountingShader shader;
    {
        // An absurd count: only the keys the stream holds are read.
        IOBuffer b;
        WriteHeader(b, 1, 1, 0x7FFFFFFF, 3);
        Array<Key3D> keys;
        EXPECT_EQ(shader.LoadModel(b, nullptr, nullptr, &keys), 77);
        EXPECT_EQ(keys.mSize, 3);
    }
    {
        IOBuffer b;
        WriteHeader(b, 1, 1, -5, 1);
        Array<Key3D> keys;
        shader.LoadModel(b, nullptr, nullptr, &keys);
        EXPECT_EQ(keys.mSize, 0);
        // A negative count reads no keys, so the 24 bytes written for one are still ahead of the
        // cursor when StreamShape is called.
        EXPECT_EQ(shader.streamedAt, 2 + 24 + 8);
    }
    {
        // A locked list shorter than the count still consumes every key.
        IOBuffer b;
        WriteHeader(b, 1, 1, 3, 3);
        Array<Key3D> keys;
        // Locks the list at one entry. All three keys must still be read, 72 bytes, or StreamShape
        // would start inside the key data.
        keys.GuaranteeSize(1, true);
        shader.LoadModel(b, nullptr, nullptr, &keys);
        EXPECT_EQ(keys.mSize, 1);
        // The value 1 belongs to key 0, so the later keys did not overwrite the entry that fits.
        EXPECT_EQ(keys[0].mFirst[1], 1.0f);
        EXPECT_EQ(shader.streamedAt, 2 + 24 + 8 + 72);
    }
}

}  // namespace
