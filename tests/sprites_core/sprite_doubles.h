/*
 * Records what sprites ask of the drawing layer, so a test can compare it with expected values
 * without a screen. Drawing calls are appended to public lists in call order, and tests read or
 * clear those lists between steps. Loading calls hand out rising texture numbers, and a size
 * table, which tests may fill by hand, answers questions about dimensions. SpriteWorld ties the
 * fake layer and the fake application together and installs both for as long as it lives.
 */
#pragma once
// Test doubles for the sprite tests: a drawing layer that records what
// sprites ask of it, and an application that is present (and may quit).

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/image_seam.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"

class FakeLayer : public SpriteGraphics {
public:
    // A snapshot of one draw: the texture and force flag of the latest SetTexture, the translation
    // at that moment, and both quads by value.
    struct Quad {
        int texture;
        bool forced;
        KespPoint translation;
        QuadT<KespPoint> quad;
        QuadT<KespPoint> uv;
    };

    // The binding lasts until the next call, so a quad drawn without one is recorded under the
    // previous texture.
    void SetTexture(int texture, bool force) override {
        mBound = texture;
        mForced = force;
        mBinds.push_back(texture);
    }
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override {
        mQuads.push_back({mBound, mForced, GetTranslation(), quad, uv});
    }
    // Keeps the four corners only. Texture and texture coordinates of these draws are not
    // recorded.
    void DrawTexturedQuad3D(QuadT<Vector>& quad, QuadT<KespPoint>& uv) override {
        mQuads3D.push_back({quad.corner[0], quad.corner[1], quad.corner[2], quad.corner[3]});
    }
    void DrawTexturedQuadGradient(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv, Color c1, Color c2, Color c3,
                                  Color c4) override {
        // Forwards to the plain draw as well, so one gradient draw adds an entry to mGradients and
        // one to mQuads.
        mGradients.push_back({c1, c2, c3, c4});
        DrawTexturedQuad(quad, uv);
    }
    void PushClip() override { mCalls.push_back("PushClip"); }
    void Clip(float x, float y, float w, float h) override {
        mClip = KespRect(x, y, w, h);
        mCalls.push_back("Clip");
    }
    void PopClip() override { mCalls.push_back("PopClip"); }

    // Does not enter a size, so asking for the dimensions of such a texture gives (0, 0) unless
    // the test sets them.
    int LoadTexture(Image& image, int format) override {
        mFormats.push_back(format);
        return mNext++;
    }
    int LoadTextureFile(const char* name) override {
        mLoadedNames.push_back(name);
        const int id = mNext++;
        // The size is fixed at load time. Changing mFileSize later affects only files loaded after
        // that.
        mSizes[id] = mFileSize;
        return id;
    }
    bool MustPow2Textures() override { return mPow2; }
    // Merely notes the number and keeps its size, so a double release shows up as two entries.
    void UnloadTexture(int texture) override { mUnloaded.push_back(texture); }
    void UnloadShape(int shape) override { mShapesUnloaded.push_back(shape); }
    IPoint GetTextureDimensions(int texture) override {
        // A lookup with find, since indexing the map would add an entry for every unknown number.
        auto found = mSizes.find(texture);
        return found == mSizes.end() ? IPoint(0, 0) : found->second;
    }
    void ThreadLock(bool lock) override { mCalls.push_back(lock ? "Lock" : "Unlock"); }
    int CreateRenderer(int width, int height, bool rgba, bool readable) override {
        mCalls.push_back("CreateRenderer " + std::to_string(width) + "x" + std::to_string(height));
        const int id = mNext++;
        mSizes[id] = IPoint(width, height);
        return id;
    }
    void RenderTo(RenderToSprite& target) override { mCalls.push_back("RenderTo " + std::to_string(target.mTexture)); }
    void RenderTo() override { mCalls.push_back("RenderTo screen"); }
    void Clear(float r, float g, float b, float a) override { mCalls.push_back("Clear"); }
    void RecoverTime() override { mCalls.push_back("RecoverTime"); }
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override {
        mCalls.push_back(std::string("SaveImagePNG ") + path);
    }

    int mBound = -1;
    bool mForced = false;
    bool mPow2 = false;
    // Tests expect the first texture to be 20. Numbers they choose themselves, such as 4 or 11,
    // stay below it.
    int mNext = 20;
    IPoint mFileSize{64, 32};
    std::vector<int> mBinds;
    std::vector<Quad> mQuads;
    // Corners of the quads with depth.
    std::vector<std::array<Vector, 4>> mQuads3D;
    std::vector<std::vector<Color>> mGradients;
    std::vector<std::string> mCalls;
    KespRect mClip;
    std::vector<int> mFormats;
    std::vector<std::string> mLoadedNames;
    std::vector<int> mUnloaded;
    std::vector<int> mShapesUnloaded;
    std::map<int, IPoint> mSizes;
};

// An application that is present and, until told otherwise, not quitting;
// files live under a folder of the test's own.
class FakeApp : public HostServices {
public:
    bool HasApp() override { return mPresent; }
    bool AppIsQuit() override { return mQuitting; }
    void ConsoleLine(const char* text) override { mLines.push_back(text); }
    bool mPresent = true;
    bool mQuitting = false;
    std::vector<std::string> mLines;
};

// The drawing layer and the application for one test.
struct SpriteWorld {
    // Order matters: the doubles are built before the scopes that point to them and destroyed
    // after them.
    FakeLayer layer;
    FakeApp app;
    ScopedSpriteGraphics layerScope{&layer};
    ScopedHost hostScope{&app};
};
