// Dynamic sprites: load on first draw, unload when idle; web sprites.

#include "engine/sprites/kesp_dynamic_sprite.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/sprites/kesp_web_image.h"
#include "engine/sprites/sprite_graphics.h"

std::atomic<int> DynamicSprite::mStubbingCount{0};
int32_t DynamicSprite::mStubbingMax = 10;
uint8_t gHoldTextureMode = 0;

namespace {

void DynamicSpriteSleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// LoadStub takes a record quad whose corner 3 is exactly zero as not given, and keeps the quad
// from the picture instead.
bool IsZero(KespPoint p) { return p.x == 0.0f && p.y == 0.0f; }

}  // namespace

// Cuts the watcher off first, then waits for a running load, because the worker writes into this
// object until it clears kLoading.
DynamicSprite::~DynamicSprite() {
    Unwatch();
    while (IsLoading()) DynamicSpriteSleepMs(1);
}

void DynamicSprite::Unwatch() {
    // The link points at the watcher's own mSprite; nulling it makes the watcher kill itself in
    // its next Update.
    if (mWatcherLink) *mWatcherLink = nullptr;
    mWatcherLink = nullptr;
}

void DynamicSprite::SetFileName(const String& name) {
    mFileName = name;
    mFormat = 8888;
}

void DynamicSprite::ManualLoad(IOBuffer& data) {
    SetFileName(String("images://") + data.ReadString());
    QuadT<KespPoint>* quads[2] = {&mRecordDrawQuad, &mRecordUVQuad};
    for (QuadT<KespPoint>* quad : quads)
        for (int i = 0; i < 4; ++i) {
            const float x = data.ReadFloat();
            const float y = data.ReadFloat();
            quad->corner[i] = KespPoint(x, y);
        }
    mWidth = data.ReadInt();
    mHeight = data.ReadInt();
    // The record's quads serve at once, so the sprite can be measured before its picture is
    // loaded.
    mDrawQuad = mRecordDrawQuad;
    mTextureQuad = mRecordUVQuad;
    MeasureQuad();
    const int count = data.ReadInt();
    // A point takes 8 bytes. With 20 bytes left, 20 / 8 allows 2 points, so a count of 3 is
    // refused and none are read; dividing also avoids overflow in count * 8.
    const int left = data.mData && data.mCursor >= 0 && data.mCursor < data.mSize ? data.mSize - data.mCursor : 0;
    // More points than bytes left: the record stops there.
    if (count <= 0 || count > left / 8) return;
    mPoints.GuaranteeSize(count, false);
    for (int i = 0; i < count; ++i) {
        const float x = data.ReadFloat();
        const float y = data.ReadFloat();
        mPoints[i] = KespPoint(x, y);
    }
}

// A threaded first draw usually returns false, and later draws succeed once the worker is done.
// IsLoading must be tested before mTexture and mLoaded, since its acquire makes the worker's
// writes visible.
bool DynamicSprite::GoLive(bool threaded) {
    FetchImage(threaded);
    if (IsLoading()) return false;
    if (mTexture >= 0 && mLoaded) {
        GetSpriteGraphics().SetTexture(mTexture, false);
        return true;
    }
    return false;
}

int16_t DynamicSprite::FetchImage(bool threaded) {
    if (mFileName.c()[0] == 0) {
        mKeepAlive = -1;
        return -1;
    }
    // A second fetch while a load of this sprite runs is skipped.
    if (mKeepAlive <= 0 && Host().HasApp() && !IsLoading()) {
        if (!(mFlags.load() & kUnwatched)) {
            Unwatch();
            DynamicSpriteWatcher* watcher = new DynamicSpriteWatcher(this);
            // The update list may refuse the watcher; it is then deleted here and no link is kept.
            if (Host().AddToUpdateList(watcher))
                mWatcherLink = &watcher->mSprite;
            else
                delete watcher;
        }
        mLoaded = false;
        mTexture = -1;
        // The corners stay at -9999 until LoadStub sets the quad, and remain there if the image
        // does not exist.
        for (KespPoint& corner : mDrawQuad.corner) corner = KespPoint(-9999.0f, -9999.0f);
        mTextureQuad = QuadT<KespPoint>();
        if (threaded) {
            // Set before the thread starts, so that neither a second fetch nor the destructor can
            // miss the load.
            mFlags.fetch_or(kLoading, std::memory_order_acq_rel);
            Host().StartThread([this] { LoadStub(this); });
        } else {
            LoadStub(this);
        }
    }
    mKeepAlive = mKeepAliveLength;
    return mKeepAlive;
}

void DynamicSprite::LoadStub(void* sprite) {
    DynamicSprite& self = *static_cast<DynamicSprite*>(sprite);
    SpriteGraphics& g = GetSpriteGraphics();
    g.Threading();
    for (;;) {
        // Claims one of mStubbingMax slots. A failed exchange retries at once; only a full house
        // sleeps, so with 10 loads running the eleventh looks again every 2 ms.
        int running = mStubbingCount.load();
        if (running < mStubbingMax && mStubbingCount.compare_exchange_weak(running, running + 1)) break;
        if (running >= mStubbingMax) DynamicSpriteSleepMs(2);
    }
    if (DoesImageExist(self.mFileName)) {
        Image image;
        image.Load(self.mFileName);
        self.Sprite::Load(image, 8888, false);
        // Held false until the record's quads have replaced those of the picture.
        self.mLoaded = false;
        if (!IsZero(self.mRecordDrawQuad.corner[3])) self.mDrawQuad = self.mRecordDrawQuad;
        if (!IsZero(self.mRecordUVQuad.corner[3])) {
            self.mTextureQuad = self.mRecordUVQuad;
            const float k = g.KludgeTexels();
            // Moves each coordinate by k texels and clamps it inside the edges. With k 0.5 and
            // width 100, tx is 0.005: 0 becomes 0.005 and 1 becomes 0.995. The size test prevents
            // division by zero.
            if (k != 0.0f && self.mWidth > 0 && self.mHeight > 0) {
                const float tx = k / static_cast<float>(self.mWidth);
                const float ty = k / static_cast<float>(self.mHeight);
                for (KespPoint& c : self.mTextureQuad.corner) {
                    float u = std::min(1.0f - tx, c.x + tx);
                    float v = std::min(1.0f - ty, c.y + ty);
                    c = KespPoint(std::max(tx, u), std::max(ty, v));
                }
            }
        }
        self.MeasureQuad();
        self.mLoaded = true;
    }
    mStubbingCount.fetch_sub(1);
    // Must be the last use of self: once the flag clears, a waiting destructor may go on and the
    // sprite may vanish.
    self.mFlags.fetch_and(static_cast<uint8_t>(~kLoading), std::memory_order_acq_rel);
}

void DynamicSprite::Update() {
    if (!Host().HasApp() || IsLoading() || !mLoaded) return;
    // Counts only while a picture is loaded. FetchImage resets the count, so with a length of 100
    // the hundredth update in a row without a fetch unloads.
    if (--mKeepAlive <= 0) {
        Unwatch();
        Unload();
        // Zero lets the next FetchImage load again, with a new watcher unless kUnwatched is set.
        mKeepAlive = 0;
    }
}

void DynamicSprite::Prep() {
    SpriteGraphics& g = GetSpriteGraphics();
    // There is one saved mode for all sprites, so a second Prep before Unprep would overwrite it.
    gHoldTextureMode = static_cast<uint8_t>(g.GetTextureWrap());
    g.ClampTextures();
}

void DynamicSprite::Unprep() { GetSpriteGraphics().SetTextureWrap(gHoldTextureMode); }

void DynamicSpriteWatcher::Update() {
    if (!Host().HasApp()) return;
    if (!mSprite) {
        Kill();
        return;
    }
    mSprite->Update();
    // The sprite's Update may have unloaded it and cleared mSprite through the link, so it is
    // tested again.
    if (!mSprite) Kill();
}

SpriteDownloader::~SpriteDownloader() = default;

void SpriteDownloader::Update() {
    if (IsKilled()) return;
    // A null image counts as finished, so the callback still runs.
    if (!mImage.IsNull() && (mImage->mDownloadState & Image::kDownloading)) return;
    if (!mSprite.IsNull() && !mImage.IsNull()) mSprite->Load(*mImage, 8888, true);
    if (!mDynamicSprite.IsNull()) mDynamicSprite->SetFileName(mCacheName);
    if (mCallback) mCallback(mArgument);
    Kill();
}

namespace {

// Runs the downloader once; the update list takes it when it is not done.
void Launch(SpriteDownloader* downloader) {
    downloader->Update();
    // The downloader is freed here if it finished at once or the list refused it.
    if (downloader->IsKilled() || !Host().AddToUpdateList(downloader)) delete downloader;
}

}  // namespace

SmartPointer<Sprite> DownloadSprite(String url, String extension, float* progress, std::function<void(void*)> callback,
                                    void* argument) {
    SpriteDownloader* downloader = new SpriteDownloader;
    downloader->mImage = DownloadImage(url, extension, progress, {}, nullptr);
    SmartPointer<Sprite> sprite(new Sprite);
    downloader->mSprite = sprite;
    downloader->mCallback = std::move(callback);
    downloader->mArgument = argument;
    // Launch may finish the download and run the callback before this function returns.
    Launch(downloader);
    return sprite;
}

SmartPointer<DynamicSprite> DownloadDynamicSprite(String url, String extension, float* progress,
                                                  std::function<void(void*)> callback, void* argument) {
    SpriteDownloader* downloader = new SpriteDownloader;
    downloader->mImage = DownloadImage(url, extension, progress, {}, nullptr);
    SmartPointer<DynamicSprite> sprite(new DynamicSprite);
    downloader->mDynamicSprite = sprite;
    downloader->mCallback = std::move(callback);
    downloader->mArgument = argument;
    // Must be set before Launch, whose first Update may already use it. Until the name is handed
    // over, the sprite has none and FetchImage returns -1.
    downloader->mCacheName = URLtoWebCache(url, extension);
    Launch(downloader);
    return sprite;
}

void LoadSpriteFolder(String folder, Array<Sprite>& sprites) {
    (void)folder;
    Array<String> entries;
    EnumDirectory(String("images://NPCs/"), entries, false);
    // The array only grows; sprites beyond the number of entries are left as they were.
    if (sprites.mSize < entries.mSize) sprites.GuaranteeSize(entries.mSize, false);
    for (int i = 0; i < entries.mSize; ++i) {
        std::string entry(entries[i].c());
        const size_t dot = entry.find_last_of('.');
        // Only the last extension goes: "a.b.png" becomes "a.b".
        if (dot != std::string::npos) entry.resize(dot);
        sprites[i].Load(String(entry.c_str()), 8888, true);
    }
}
