#pragma once
// AssetLoader: loads the queued sprite sheets and sounds on worker threads
// while the frame loop keeps drawing the loading screen. The application
// fills it from its Load hook and adds it as a child; its first update starts
// one detached thread per asset. Assets run in stages: a thread waits until
// the loader's stage (the lowest stage of the assets not yet done) reaches
// its own. Work that must run on the main thread goes through a one-slot
// mailbox. When everything is done it marks the application loaded and kills
// itself.
//
// The stage, the pending count, the mailbox and the lock live in a shared
// state that the worker threads hold too, so a thread that outlasts its
// loader never touches freed memory; assets are shared with atomic counts.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/comm/kesp_comm_query.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

class SpriteBundle;
class Sound;
class SoundStream;
class SoundLoop;

class AssetLoader : public CPU {
public:
    // Asset kinds.
    enum : uint8_t {
        kCustom = 0,        // App::CustomLoad of the file name
        kSpriteBundle = 1,  // SpriteBundle::Load
        kSound = 2,         // Sound::Load with 10 voices
        kSoundStream = 3,   // SoundStream::Load
        kSoundLoop = 4,     // SoundLoop::Load of the file name
        kSoundLoopID = 5,   // SoundLoop::Load of the number as 0x-prefixed hex
        kSprite = 6,        // Sprite::Load in format 8888
        kImage = 7,         // Image::Load
        kTexture = 8,       // an int texture id from Graphics::LoadTexture
        kNothing = 9,
        kBarrier = 10,  // and above: a stage barrier
    };
    // Asset flags.
    enum : uint8_t {
        kDone = 0x1,
        kThreaded = 0x2,  // kind 0: the custom load runs on the asset's thread
    };
    // The stage of the barrier that Initialize adds last.
    static constexpr uint32_t kFinalStage = 0x7FFFFFFF;
    // The loader's stage once nothing is left.
    static constexpr uint32_t kNoStage = 0xFFFFFFFF;

    class Asset {
    public:
        uint8_t mKind = kNothing;
        void* mObject = nullptr;
        int64_t mNumber = 0;
        String mFileName;
        // A text that travels with the asset; nothing shows it.
        String mStatus;
        uint32_t mStage = 0;
        uint8_t mFlags = 0;
        SmartPointer<KComm::MarrowickQuery> mQuery;
    };

    // What the loader and its threads share. mLock guards mPending, the
    // assets' done flags and the mailbox; mStage is written by the main
    // thread only.
    struct Shared {
        Shared();
        ~Shared();
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        int mLock;
        int32_t mPending = 0;
        std::atomic<uint32_t> mStage{0};
        // The mailbox: a kind-0 asset whose custom load the main thread must run.
        std::shared_ptr<Asset> mMainThreadAsset;
        // Set when the loader is destroyed: waiting threads end.
        std::atomic<bool> mGone{false};
        bool mReload = false;
    };

    AssetLoader();
    ~AssetLoader() override;

    void Initialize() override;
    void Update() override;
    void Draw() override;

    Asset* Add(SpriteBundle* bundle);
    Asset* Add(Sound* sound, String file);
    Asset* Add(SoundStream* stream, String file);
    Asset* Add(SoundLoop* loop, String file);
    // A stage barrier: assets added before it run first, then the barrier,
    // then the assets added after it.
    Asset* AddNull();
    // Progress 0..1; the last ten queued assets count as done already.
    float GetLoadComplete();
    String GetStatus();

    // The lowest stage among the assets not yet done.
    uint32_t Stage() const { return mShared->mStage.load(); }
    int32_t Pending();

    // ---- fields, in this order ----
    float mTotal = -1.0f;
    int32_t mFirstDraw = 1;
    bool mReload = false;
    std::shared_ptr<Shared> mShared;  // mLock, mPending, mStage, mMainThreadAsset
    int32_t mLastPending = -100;
    std::vector<std::shared_ptr<Asset>> mAssets;
    PointerList<SmartPointer<KComm::MarrowickQuery>> mQueries;
    int32_t mNextStage = 0;

    // The work of one asset's thread (after its stage has come).
    static void LoadAsset(Shared& shared, const std::shared_ptr<Asset>& asset);
    // Kinds 1 to 8: loads the object unless reload is set and it is loaded.
    static void LoadObject(Asset& asset, bool reload);

private:
    Asset* Queue(uint8_t kind, void* object, String file);
    void Complete();
};

// The running loader (hooked by Initialize; null once it is destroyed).
extern CPU* gLoader;
