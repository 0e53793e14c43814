// Shader: the go-live step.

#include "engine/graphics/kesp_shader.h"

void Shader::GoLive() {
    if (!mLoaded) Load();
    mDirty = 0xFFFFFFFFu;
    if (mStages[0].mMask != 0) Rehup(0);
    if (mStages[1].mMask != 0) Rehup(1);
    mDirty = 0;
    if (mGoLiveCallback) mGoLiveCallback(this);
}
