#pragma once
// DynamicSpritePool: one dynamic sprite per name (local image names, web
// addresses, and level previews of the level-sharing service under
// "pz://ID"), aged by the pool itself one entry per application update.

#include "engine/comm/kesp_comm_query.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/sprites/kesp_dynamic_sprite.h"

class DynamicSpritePool : public Object {
public:
    struct DSInfo {
        uint64_t mHash = 0;
        String mName;
        SmartPointer<DynamicSprite> mSprite;
    };
    // The user data of one preview download.
    struct PreviewRequest {
        SmartPointer<DynamicSprite> mSprite;
        String mName;
    };

    // An empty pool, on the application's update list when there is one.
    DynamicSpritePool();
    ~DynamicSpritePool() override;
    DynamicSpritePool(const DynamicSpritePool&) = delete;
    DynamicSpritePool& operator=(const DynamicSpritePool&) = delete;

    // The pool's sprite for a name, made on first request.
    SmartPointer<DynamicSprite> GetSprite(String name, String extension);
    // Ages one entry and finishes completed preview downloads.
    void Update() override;

    PointerList<SmartPointer<DSInfo> > mEntries;
    PointerList<SmartPointer<KComm::MarrowickQuery> >* mPendingPreviews = nullptr;
    int32_t mAgeingIndex = 0;
    bool mOnUpdateList = false;
};

// The level id of a "pz://" name's tail, as atoi reads it (spaces, a sign,
// digits); 0 for no digits or a value beyond the int range.
int ParsePreviewId(const char* text);
