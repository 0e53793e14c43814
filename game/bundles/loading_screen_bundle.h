#pragma once
// The loading screen's sheet in a holder on the application's update list
// that destroys itself once more than three frames were drawn without a
// request for it.

#include "engine/foundation/object.h"
#include "game/bundles/bundle_sheets.h"

class LoadingScreenBundle : public Object {
public:
    LoadingScreenBundle();
    ~LoadingScreenBundle() override;
    LoadingScreenBundle(const LoadingScreenBundle&) = delete;
    LoadingScreenBundle& operator=(const LoadingScreenBundle&) = delete;

    // Kills the holder once the drawn-frame count is above last use + 3.
    void Update() override;

    Bundle_Loader mBundle;
    // The application's drawn-frame count at the latest GetBundleLoader.
    int mLastUse = 0;
};

// The live holder; null when there is none.
extern LoadingScreenBundle* gLoadingScreenBundle;

// The loader sheet, made and loaded on first use (or after its holder was
// destroyed); every call stamps the holder with the drawn-frame count.
Bundle_Loader* GetBundleLoader();
