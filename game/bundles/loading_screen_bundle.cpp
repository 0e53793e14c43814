/*
 * Keeps the loader sheet in one shared holder that is loaded on demand. Each request renews its
 * frame stamp, and the holder's own Update ends it when requests stop.
 */
#include "game/bundles/loading_screen_bundle.h"

#include "engine/app/kesp_app.h"

LoadingScreenBundle* gLoadingScreenBundle = nullptr;

namespace {

int DrawnFrames() { return gAppPtr ? gAppPtr->mDrawCount : 0; }

}  // namespace

LoadingScreenBundle::LoadingScreenBundle() = default;

LoadingScreenBundle::~LoadingScreenBundle() {
    if (gLoadingScreenBundle == this) gLoadingScreenBundle = nullptr;
}

void LoadingScreenBundle::Update() {
    // With a last use at frame 10, a count of 13 keeps the holder and 14 kills it.
    if (DrawnFrames() > mLastUse + 3) Kill();
}

Bundle_Loader* GetBundleLoader() {
    if (!gLoadingScreenBundle) {
        auto* holder = new LoadingScreenBundle;
        holder->mLastUse = 0;
        holder->mBundle.Load();
        holder->mLastUse = DrawnFrames();
        gLoadingScreenBundle = holder;
        if (gAppPtr) gAppPtr->mUpdateList.Add(holder);
    }
    gLoadingScreenBundle->mLastUse = DrawnFrames();
    // The sheet is a member of the holder and dies with it, so callers should ask again instead of
    // keeping the pointer.
    return &gLoadingScreenBundle->mBundle;
}
