#pragma once
// Shader: the part of a shader program that Graphics drives: its platform
// handle, the built-in masks and global references of its two stages, the
// dirty mask of built-ins to upload, and its draw hooks. Loading, translation
// and the upload of built-in values belong to the shader's own module.

#include <cstdint>
#include <functional>

class Shader {
public:
    // One stage (vertex, pixel): which built-ins it uses and the platform
    // reference of the global that feeds each of the 20 slots.
    struct Stage {
        uint32_t mMask = 0;
        int32_t mSlot[20] = {};
    };

    virtual ~Shader() = default;
    // Loads the program when it is not loaded; the base does nothing.
    virtual void Load() {}
    virtual void DrawShape(void* vertices, int count) {}
    virtual void DrawShape(void* vertices, int count, short* indices, int indexCount) {}
    virtual void DrawShape(int shape) {}

    // Loads when needed, marks every built-in dirty, uploads the built-ins of
    // each stage that uses any, clears the dirty mask and runs the callback.
    void GoLive();
    // Uploads the dirty built-ins of one stage (0 vertex, 1 pixel).
    virtual void Rehup(int stage) {}

    bool mLoaded = false;
    int32_t mHandle = -1;
    Stage mStages[2];
    uint32_t mDirty = 0;
    std::function<void(Shader*)> mGoLiveCallback;
};
