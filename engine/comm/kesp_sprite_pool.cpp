// DynamicSpritePool: dynamic sprites by name, level previews through the
// level-sharing client.

#include "engine/comm/kesp_sprite_pool.h"

#include <climits>

#include "engine/comm/kesp_comm.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/sprites/kesp_image.h"

namespace {

SmartPointer<DynamicSprite> Unwatched() {
    SmartPointer<DynamicSprite> sprite(new DynamicSprite);
    sprite->mFlags.fetch_or(DynamicSprite::kUnwatched);
    return sprite;
}

}  // namespace

// Leading whitespace and one sign are accepted, and parsing stops at the first other character: "
// -12x" gives -12, while "x12" gives 0.
int ParsePreviewId(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // The bound is tested after each digit, so the long long cannot overflow however long the
        // text is. It admits 2147483648 because the sign is applied later: with a minus that is
        // INT_MIN, without one the check below turns it into 0.
        value = value * 10 + (*text - '0');
        // Beyond the int range reads as 0: no query.
        if (value > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int>(value);
}

DynamicSpritePool::DynamicSpritePool() {
    if (Host().HasApp()) mOnUpdateList = Host().AddToUpdateList(this);
}

DynamicSpritePool::~DynamicSpritePool() {
    // Leaving the update list comes first, so the application no longer calls Update on a pool
    // that is being torn down.
    if (mOnUpdateList) Host().RemoveFromUpdateList(this);
    KComm::KCThreadLock();
    if (mPendingPreviews) {
        for (int i = 0; i < mPendingPreviews->mCount; ++i) {
            KComm::MarrowickQuery* query = (*mPendingPreviews)[i].Get();
            if (query) {
                // A query holds its user data as a bare void pointer and does not free it, so the
                // pool deletes the request. The pointer is then cleared because others may still
                // hold the query.
                delete static_cast<PreviewRequest*>(query->mUserData);
                query->mUserData = nullptr;
            }
        }
        delete mPendingPreviews;
        mPendingPreviews = nullptr;
    }
    KComm::KCThreadUnlock();
    mEntries.Clear();
}

SmartPointer<DynamicSprite> DynamicSpritePool::GetSprite(String name, String extension) {
    const uint64_t hash = name.GetHashI();
    for (int i = 0; i < mEntries.mCount; ++i) {
        DSInfo& entry = *mEntries[i];
        // The hash rejects most entries cheaply and the name comparison settles collisions. The
        // extension is not part of the key, so a repeated name gets the existing sprite whatever
        // extension is passed.
        if (entry.mHash != hash || !(entry.mName == name)) continue;
        if (!entry.mSprite->IsLoaded()) entry.mSprite->mKeepAlive = 0;
        return entry.mSprite;
    }
    // Entries are filed under the requested name, not the cache file's, so the next request for
    // the same address finds them.
    auto add = [&](const SmartPointer<DynamicSprite>& sprite) {
        SmartPointer<DSInfo> entry(new DSInfo);
        entry->mHash = hash;
        entry->mName = name;
        entry->mSprite = sprite;
        mEntries.Add(entry);
        return sprite;
    };
    String fileName = name;
    if (name.StartsWith("http://") || name.StartsWith("https://")) {
        const String cached = URLtoWebCache(name, extension);
        if (!DoesImageExist(cached)) {
            SmartPointer<DynamicSprite> sprite = DownloadDynamicSprite(name, extension, nullptr, {}, nullptr);
            sprite->mFlags.fetch_or(DynamicSprite::kUnwatched);
            return add(sprite);
        }
        fileName = cached;
    } else if (name.StartsWith("pz://")) {
        const String cached = URLtoWebCache(name, extension);
        if (!DoesImageExist(cached)) {
            SmartPointer<DynamicSprite> sprite = Unwatched();
            // The entry is added before the download starts, so later requests for this name share
            // the sprite instead of querying again. With id 0 it stays without a file name.
            add(sprite);
            const int id = ParsePreviewId(name.c() + 5);
            if (id != 0) {
                // The request holds its own reference to the sprite, which keeps it alive until
                // the finished download is handled in Update.
                PreviewRequest* request = new PreviewRequest{sprite, cached};
                KComm::KCThreadLock();
                if (!mPendingPreviews) mPendingPreviews = new PointerList<SmartPointer<KComm::MarrowickQuery> >;
                mPendingPreviews->Add(KComm::LevelSharing_DownloadLevelPreview(id, request));
                KComm::KCThreadUnlock();
            }
            return sprite;
        }
        fileName = cached;
    }
    SmartPointer<DynamicSprite> sprite = Unwatched();
    sprite->SetFileName(fileName);
    return add(sprite);
}

void DynamicSpritePool::Update() {
    if (mEntries.mCount > 0) {
        // Brings a stale index back into range before it is used.
        if (mAgeingIndex >= mEntries.mCount || mAgeingIndex < 0) mAgeingIndex = 0;
        DynamicSprite& sprite = *mEntries[mAgeingIndex]->mSprite;
        if (sprite.IsLoaded() && !sprite.IsLoading()) {
            // An entry gets its turn once per mCount updates, so the step scales with the pool:
            // with five entries a visit changes the counter by 1 - 5 = -4, with a single entry by
            // 0.
            if (sprite.mKeepAlive < sprite.mKeepAliveLength)
                sprite.mKeepAlive = static_cast<int16_t>(sprite.mKeepAlive + 1 - mEntries.mCount);
            sprite.Update();
        }
        mAgeingIndex = (mAgeingIndex + 1) % mEntries.mCount;
    }
    KComm::KCThreadLock();
    if (mPendingPreviews) {
        for (int i = 0; i < mPendingPreviews->mCount;) {
            KComm::MarrowickQuery* query = (*mPendingPreviews)[i].Get();
            // Only unfinished queries advance the index. Removing a finished one slides its
            // successor into slot i, which the next pass must examine.
            if (query && !query->mDone.load()) {
                ++i;
                continue;
            }
            if (query) {
                PreviewRequest* request = static_cast<PreviewRequest*>(query->mUserData);
                // A text response, or an answer without bytes, names nothing.
                if (request && !query->IsKespML() && query->mResult.mData && query->mResult.mSize > 0) {
                    if (query->mResult.CommitFile((request->mName + ".thumb").c()))
                        request->mSprite->SetFileName(request->mName);
                }
                // Runs whether or not a preview was stored, which also drops the request's
                // reference to the sprite.
                delete request;
                query->mUserData = nullptr;
            }
            mPendingPreviews->Remove(i);
        }
        // An emptied list is freed and set to null, and GetSprite makes a new one for the next
        // preview.
        if (mPendingPreviews->mCount == 0) {
            delete mPendingPreviews;
            mPendingPreviews = nullptr;
        }
    }
    KComm::KCThreadUnlock();
}
