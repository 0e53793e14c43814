/*
 * Turns a queue of assets into work for threads and follows their progress from the main thread.
 * The Add calls append to mAssets, Initialize hands those entries to the threads, and each thread
 * waits for an asset's stage, loads it, then sets its done flag and lowers the pending count under
 * one lock. Update notices the changed count, drops the finished assets and raises the stage,
 * which releases the next ones; without it nothing past stage 0 would run. Assets must be queued
 * before Initialize, since no thread is started for later ones.
 */
#include "engine/app/kesp_assetloader.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_cloudqueue.h"
#include "engine/app/kesp_console.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_threads.h"
#include "engine/platform/render_gl.h"

CPU* gLoader = nullptr;

namespace {

constexpr int kStagePollMS = 10;
constexpr int kMailboxPollMS = 25;

// One asset thread's references: the shared state and its assets, loaded in
// queue order (their stages never go down).
struct Worker {
    std::shared_ptr<AssetLoader::Shared> mShared;
    std::vector<std::shared_ptr<AssetLoader::Asset>> mAssets;
};

void AssetThread(void* data) {
    // The thread owns its Worker from here, so every return below also drops its references to the
    // shared state and the assets.
    std::unique_ptr<Worker> worker(static_cast<Worker*>(data));
    AssetLoader::Shared& shared = *worker->mShared;
    for (const std::shared_ptr<AssetLoader::Asset>& held : worker->mAssets) {
        AssetLoader::Asset& asset = *held;
        while (!shared.mGone.load() && shared.mStage.load() < asset.mStage) OS_Core::Sleep(kStagePollMS);
        if (shared.mGone.load()) return;
        AssetLoader::LoadAsset(shared, held);
        if (shared.mGone.load()) return;
        OS_Core::ThreadLock(shared.mLock);
        // Flag and count change under one lock: Update looks at the flags only when the count has
        // changed, and so cannot miss a finished asset.
        asset.mFlags |= AssetLoader::kDone;
        --shared.mPending;
        OS_Core::ThreadUnlock(shared.mLock);
    }
}

}  // namespace

AssetLoader::Shared::Shared() : mLock(OS_Core::CreateThreadLock()) {}

AssetLoader::Shared::~Shared() { OS_Core::ReleaseThreadLock(mLock); }

AssetLoader::AssetLoader() : mShared(std::make_shared<Shared>()) {}

AssetLoader::~AssetLoader() {
    // Threads still waiting end without loading; the last one frees the state.
    OS_Core::ThreadLock(mShared->mLock);
    // Set under the lock, as a poster checks it under the same lock before filling the mailbox; no
    // asset can be posted after the reset below.
    mShared->mGone = true;
    mShared->mMainThreadAsset.reset();
    OS_Core::ThreadUnlock(mShared->mLock);
    mQueries.Clear();
    mAssets.clear();
}

// The returned pointer is borrowed: mAssets and the threads own the asset, and Update drops it
// from the queue once it is done.
AssetLoader::Asset* AssetLoader::Queue(uint8_t kind, void* object, String file) {
    auto asset = std::make_shared<Asset>();
    asset->mKind = kind;
    asset->mObject = object;
    asset->mFileName = file;
    asset->mStage = static_cast<uint32_t>(mNextStage);
    mAssets.push_back(asset);
    return asset.get();
}

AssetLoader::Asset* AssetLoader::Add(SpriteBundle* bundle) { return Queue(kSpriteBundle, bundle, String()); }

AssetLoader::Asset* AssetLoader::Add(Sound* sound, String file) { return Queue(kSound, sound, file); }

AssetLoader::Asset* AssetLoader::Add(SoundStream* stream, String file) { return Queue(kSoundStream, stream, file); }

AssetLoader::Asset* AssetLoader::Add(SoundLoop* loop, String file) { return Queue(kSoundLoop, loop, file); }

// Raising the number on both sides gives the barrier a stage of its own: after assets at stage 0
// it gets 1, and the next assets get 2.
AssetLoader::Asset* AssetLoader::AddNull() {
    ++mNextStage;
    Asset* barrier = Queue(kBarrier, nullptr, String());
    ++mNextStage;
    return barrier;
}

void AssetLoader::Initialize() {
    HookTo(&gLoader);
    // The closing barrier is moved to the last stage, so it finishes after everything queued
    // before it. It also keeps the queue from being empty, so mTotal is at least 1.
    AddNull()->mStage = kFinalStage;
    const int count = static_cast<int>(mAssets.size());
    mShared->mReload = mReload;
    OS_Core::ThreadLock(mShared->mLock);
    // Raised before the first thread starts, so that a quick thread cannot take the count below
    // zero.
    mShared->mPending += count;
    OS_Core::ThreadUnlock(mShared->mLock);
    // Nothing is drawn: one thread loads them all, which saves a thread and
    // a heap arena per asset where no loading screen shows the progress.
    const bool oneThread = Render::gDrawless;
    int silent = 0;
    int pictures = 0;
    int failure = 0;
    for (size_t i = 0; i < mAssets.size();) {
        // A single thread takes the assets in queue order, so a higher stage ahead of a lower one
        // would wait forever for an asset behind it.
        const size_t end = oneThread ? mAssets.size() : i + 1;
        auto* worker = new Worker{
            mShared,
            {mAssets.begin() + static_cast<std::ptrdiff_t>(i), mAssets.begin() + static_cast<std::ptrdiff_t>(end)}};
        // On success the thread owns the worker; on an error it never ran, and the worker is
        // deleted here.
        const int error = OS_Core::Thread(AssetThread, worker);
        if (error == 0) {
            i = end;
            continue;
        }
        // No thread (no memory left for its stack, or no more threads
        // allowed): its assets cannot load, but loading must still finish.
        failure = error;
        delete worker;
        for (; i < end; ++i) {
            const std::shared_ptr<Asset>& asset = mAssets[i];
            // Kinds 2 to 5 count as sounds. The other kinds below kNothing, custom loads included,
            // count with the pictures and end the game; barriers count as neither.
            if (asset->mKind >= kSound && asset->mKind <= kSoundLoopID)
                ++silent;
            else if (asset->mKind < kNothing)
                ++pictures;
            OS_Core::ThreadLock(mShared->mLock);
            asset->mFlags |= kDone;
            --mShared->mPending;
            OS_Core::ThreadUnlock(mShared->mLock);
        }
    }
    // A game without its pictures cannot be played; one without some of
    // its sounds can, and is told so once. A lack of memory is told as one;
    // any other refusal of a thread for what it is.
    std::string why;
    const bool memory = failure != 0 && OS_Core::ThreadFailedForLackOfMemory(failure, &why);
    if (pictures > 0) {
        std::fflush(stdout);
        if (memory) OS_Core::EndForLackOfMemory("no thread could start to load the game's pictures");
        std::fprintf(stderr, "The game couldn't start: no thread could start to load its pictures: %s\n", why.c_str());
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, so threads already loading do not see their
        // objects torn down; the streams are flushed by hand for the same reason.
        std::_Exit(1);
    }
    if (silent > 0)
        gConsole.Out("!AssetLoader: no thread could start to load %d of the sounds (%s): they stay silent", silent,
                     why.c_str());
    mTotal = static_cast<float>(count);
}

void AssetLoader::LoadAsset(Shared& shared, const std::shared_ptr<Asset>& asset) {
    // This thread may now use the graphics layer.
    Graphics_Core::EnableThreadGraphics();
    if (asset->mStatus.IsNull()) asset->mStatus = String("");
    switch (asset->mKind) {
        case kCustom:
            if (asset->mFlags & kThreaded) {
                gConsole.Out("_   Custom threaded...");
                if (gAppPtr) gAppPtr->CustomLoad(asset->mFileName);
                break;
            }
            // The main thread runs it: wait for a free mailbox, post, wait
            // until it has been taken.
            OS_Core::ThreadLock(shared.mLock);
            // The lock is let go around each sleep, or the main thread could never empty the
            // mailbox.
            while (shared.mMainThreadAsset && !shared.mGone.load()) {
                OS_Core::ThreadUnlock(shared.mLock);
                OS_Core::Sleep(kMailboxPollMS);
                OS_Core::ThreadLock(shared.mLock);
            }
            if (!shared.mGone.load()) {
                shared.mMainThreadAsset = asset;
                // Compares with this asset instead of testing for an empty slot, because another
                // thread may post its own as soon as this one is taken.
                do {
                    OS_Core::ThreadUnlock(shared.mLock);
                    OS_Core::Sleep(kMailboxPollMS);
                    OS_Core::ThreadLock(shared.mLock);
                } while (shared.mMainThreadAsset == asset && !shared.mGone.load());
            }
            OS_Core::ThreadUnlock(shared.mLock);
            break;
        case kSpriteBundle:
        case kSound:
        case kSoundStream:
        case kSoundLoop:
        case kSoundLoopID:
        case kSprite:
        case kImage:
        case kTexture:
            LoadObject(*asset, shared.mReload);
            break;
        default:
            break;
    }
}

int32_t AssetLoader::Pending() {
    OS_Core::ThreadLock(mShared->mLock);
    const int32_t pending = mShared->mPending;
    OS_Core::ThreadUnlock(mShared->mLock);
    return pending;
}

void AssetLoader::Update() {
    if (!gAppPtr || gAppPtr->IsQuit() || gAppPtr->mLoaded) return;
    Shared& shared = *mShared;

    OS_Core::ThreadLock(shared.mLock);
    if (shared.mMainThreadAsset) {
        String name = shared.mMainThreadAsset->mFileName;
        gAppPtr->CustomLoad(name);
        // Emptied only after CustomLoad has returned, so the posting thread cannot mark the asset
        // done while its load is still running.
        shared.mMainThreadAsset.reset();
    }
    OS_Core::ThreadUnlock(shared.mLock);

    OS_Core::ThreadLock(shared.mLock);
    const size_t queued = mAssets.size();
    // No asset has finished since the last look, so the stage cannot have changed. The starting
    // value of -100 matches no real count, which makes the first update go through.
    if (shared.mPending == mLastPending) {
        OS_Core::ThreadUnlock(shared.mLock);
        if (queued == 0) Complete();
        return;
    }
    std::erase_if(mAssets, [](const std::shared_ptr<Asset>& asset) { return (asset->mFlags & kDone) != 0; });
    uint32_t lowest = kNoStage;
    for (const std::shared_ptr<Asset>& asset : mAssets) lowest = std::min(lowest, asset->mStage);
    shared.mStage = lowest;
    mLastPending = shared.mPending;
    const bool finished = shared.mPending == 0 || queued == 0;
    OS_Core::ThreadUnlock(shared.mLock);
    if (finished) Complete();
}

// Setting mLoaded first makes later updates return at once, so this runs a single time. After Kill
// only the local app pointer is used, not the loader's fields. RecoverTime comes last so that the
// time spent in LoadComplete is not made up for with a burst of updates.
void AssetLoader::Complete() {
    App* app = gAppPtr;
    app->mLoaded = true;
    app->mAssetLoader = nullptr;
    app->DrawLoadingScreen(2);
    Kill();
    if (app->HasCloud()) CloudQueue::Enable();
    app->LoadComplete();
    OS_Core::Thread(LoadingBackgroundThread, nullptr);
    app->RecoverTime();
}

void AssetLoader::Draw() {
    if (gAppPtr) gAppPtr->DrawLoadingScreen(mFirstDraw);
    mFirstDraw = 0;
}

float AssetLoader::GetLoadComplete() {
    OS_Core::ThreadLock(mShared->mLock);
    const int left = static_cast<int>(mAssets.size());
    // With 50 assets in all and 30 left this gives (30 - 10) / 50 = 0.4, a progress of 0.6; a
    // fresh queue of 50 already shows 0.2. The slowest query can then only lower the result.
    float f = left > 9 ? static_cast<float>(left - 10) / mTotal : 0.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    float progress = 1.0f - f;
    for (int i = 0; i < mQueries.mCount; ++i)
        if (mQueries[i]) progress = std::min(progress, mQueries[i]->mProgress.load());
    OS_Core::ThreadUnlock(mShared->mLock);
    return progress;
}

String AssetLoader::GetStatus() { return String(""); }
