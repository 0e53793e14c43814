#pragma once
// DynamicSprite: a sprite that holds only its picture's file name, loads the
// picture at its first draw (on a worker thread by default) and unloads it
// when it has not been drawn for its keep-alive length of updates, counted
// by a DynamicSpriteWatcher on the application's update list (or by its
// owner). SpriteDownloader finishes sprites whose pictures come from the
// web.

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"

class DynamicSprite : public Sprite {
public:
    // Flag bits.
    enum : uint8_t {
        kUnwatched = 1,  // the owner ages the sprite: a fetch makes no watcher
        kLoading = 2,    // a worker thread is loading the picture
    };

    DynamicSprite() = default;
    ~DynamicSprite() override;
    DynamicSprite(const DynamicSprite&) = delete;
    DynamicSprite& operator=(const DynamicSprite&) = delete;

    // Fetches when due, then binds the texture; false while not loaded.
    bool GoLive(bool threaded) override;
    // One record (file name below "images://", the record draw and UV
    // quads, the whole picture's size, the points) without loading the
    // picture. A point count beyond the bytes left stops the record.
    void ManualLoad(IOBuffer& data);
    // Starts the load when the keep-alive count has run out (and no load
    // runs) and refreshes the count; the new count, -1 without a file name.
    int16_t FetchImage(bool threaded);
    // The load itself (a worker thread's entry, or called directly).
    static void LoadStub(void* sprite);
    // One step of the keep-alive countdown (as the watcher's).
    void Update();
    // Clamped texture addressing, and back to the mode before.
    static void Prep();
    static void Unprep();
    // The file name (a base name as Image::Load takes it); format 8888.
    void SetFileName(const String& name);

    bool IsLoading() const { return (mFlags.load(std::memory_order_acquire) & kLoading) != 0; }

    String mFileName;
    int32_t mFormat = 8888;
    std::atomic<uint8_t> mFlags{0};
    int16_t mKeepAlive = 0;
    int16_t mKeepAliveLength = 100;
    QuadT<KespPoint> mRecordDrawQuad;
    QuadT<KespPoint> mRecordUVQuad;
    // The watcher's sprite pointer, cleared on unload and destruction.
    DynamicSprite** mWatcherLink = nullptr;

    // Loads running now, and the most that run at once.
    static std::atomic<int> mStubbingCount;
    static int32_t mStubbingMax;

private:
    // Breaks the link with the watcher.
    void Unwatch();
};

// The texture addressing mode saved by DynamicSprite::Prep.
extern uint8_t gHoldTextureMode;

// Counts a dynamic sprite's idle updates; kills itself once its sprite is
// unloaded or gone.
class DynamicSpriteWatcher : public Object {
public:
    explicit DynamicSpriteWatcher(DynamicSprite* sprite) : mSprite(sprite) {}
    void Update() override;
    DynamicSprite* mSprite = nullptr;
};

// Finishes a sprite (or names a dynamic sprite) once its web picture has
// arrived or failed, calls the callback and kills itself.
class SpriteDownloader : public Object {
public:
    ~SpriteDownloader() override;
    void Update() override;

    SmartPointer<Image> mImage;
    SmartPointer<Sprite> mSprite;
    SmartPointer<DynamicSprite> mDynamicSprite;
    std::function<void(void*)> mCallback;
    void* mArgument = nullptr;
    String mCacheName;
};

// A sprite built when the picture at url has arrived (the extension is the
// web download's stamp).
SmartPointer<Sprite> DownloadSprite(String url, String extension, float* progress, std::function<void(void*)> callback,
                                    void* argument);
// A dynamic sprite named after the picture's web-cache file when it has
// arrived.
SmartPointer<DynamicSprite> DownloadDynamicSprite(String url, String extension, float* progress,
                                                  std::function<void(void*)> callback, void* argument);
// Loads every picture of "images://NPCs/" into the array (the first
// argument plays no part).
void LoadSpriteFolder(String folder, Array<Sprite>& sprites);
