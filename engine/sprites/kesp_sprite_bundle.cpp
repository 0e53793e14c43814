// SpriteBundle: texture pages, the record stream and the load count of one
// sprite sheet.

#include <chrono>
#include <thread>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

// Shared quad arrays, filled by the first sheet made. Made on first use:
// sheets are members of the static application object, which can be built
// before this file's globals.
struct SpriteBundleBillboard {
    Array<Vertex2D> vertices;
    Array<Vertex2DMT> multiVertices;
    Array<short> indices;
};

SpriteBundleBillboard& SharedBillboard() {
    static SpriteBundleBillboard billboard;
    return billboard;
}

}  // namespace

namespace {

// Page indices are signed bytes, so a sheet never has more pages.
constexpr int kMaxPages = 128;

void SpriteBundleSleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

String Lower(const String& name) {
    String lower(name.c());
    lower.Lowercase();
    return lower;
}

}  // namespace

// A page counts as present under its plain name or with either prefix, so LoadPages also finds
// sheets stored only as prefixed files.
bool DoesPrefixedImageExist(String name) {
    return DoesImageExist(name) || DoesImageExist(InsertFilePrefix(name, "4444-")) ||
           DoesImageExist(InsertFilePrefix(name, "565-"));
}

SpriteBundle::SpriteBundle() {
    SpriteBundleBillboard& billboard = SharedBillboard();
    // Later sheets find the indices in place and add nothing. The six indices make two triangles
    // over four vertices, 0-1-2 and 3-2-1, which share the edge 1-2.
    if (billboard.indices.mSize == 0) {
        const short indices[6] = {0, 1, 2, 3, 2, 1};
        for (short index : indices) billboard.indices.Add(index);
        billboard.vertices.GuaranteeSize(4, false);
    }
}

SpriteBundle::~SpriteBundle() {
    // Unload returns early when the app is gone or quitting or the count is zero, so the stream
    // and the arrays are cleared here as well.
    Unload(false);
    DropData();
    mPages.Reset();
    mPageSizes.Reset();
    mDynaDirectory.Clear();
    mNames.Clear();
}

void SpriteBundle::WaitForLoadingThread() {
    while (mLoadingInThread.load()) SpriteBundleSleepMs(25);
}

// Page 0 has the bare name, later pages a number, and the first gap ends the search. With "ui",
// "ui-1" and "ui-3" present, two pages are taken, since "ui-2" is missing. The result counts files
// found, not textures that loaded.
int SpriteBundle::LoadPages(const String& name) {
    SpriteGraphics& g = GetSpriteGraphics();
    int count = 0;
    for (int i = 0; i < kMaxPages; ++i) {
        const String page = i == 0 ? Sprintf("images://%s", name.c()) : Sprintf("images://%s-%d", name.c(), i);
        if (!DoesPrefixedImageExist(page)) break;
        mPages[i] = g.LoadTextureFile(page.c());
        ++count;
    }
    return count;
}

bool SpriteBundle::Load(String name, bool markLoaded) {
    // The count rises even when no page is found, so a Load is always paired with an Unload. Calls
    // after the first return false because they did no work, not because the sheet failed.
    const int before = mLoadCount++;
    if (before > 0) return false;
    if (mLoadingInThread.load() && !mLoaderMark.load()) {
        WaitForLoadingThread();
        return mLoaded.load();
    }
    int pages = LoadPages(name);
    if (pages == 0) pages = LoadPages(Lower(name));
    if (markLoaded) mLoaded = true;
    return pages > 0;
}

bool SpriteBundle::LoadManual(String path) {
    const int before = mLoadCount++;
    if (before > 0) return false;
    if (mLoadingInThread.load() && !mLoaderMark.load()) {
        WaitForLoadingThread();
        return mLoaded.load();
    }
    mPages.Reset();
    mPages[0] = GetSpriteGraphics().LoadTextureFile(path.c());
    // Here the flag follows the texture id, while Load sets it on request even when no page was
    // found.
    mLoaded = mPages[0] != -1;
    return mLoaded.load();
}

void SpriteBundle::LoadData(String name) {
    // Returns before the lock is taken, so the two ThreadLock calls stay paired.
    if (mData) return;
    SpriteGraphics& g = GetSpriteGraphics();
    g.ThreadLock(true);
    String path = Sprintf("images://%s.bundle", name.c());
    if (!DoesFileExist(path)) path = Sprintf("images://%s.bundle", Lower(name).c());
    if (DoesFileExist(path)) {
        mData = new IOBuffer;
        mData->SetFileSource(path.c());
    } else if (mPages.mSize > 0) {
        ConsoleOut("Sprite sheet %s has pages but no images://%s.bundle; nothing read", name.c(), name.c());
    }
    g.ThreadLock(false);
}

void SpriteBundle::LoadDataManual(String path) {
    if (mData) return;
    const String file = Sprintf("%s.bundle", path.c());
    if (!DoesFileExist(file)) return;
    mData = new IOBuffer;
    mData->SetFileSource(file.c());
}

void SpriteBundle::DropData() {
    // The directory's positions point into the stream, so the two go together.
    mDynaDirectory.Clear();
    delete mData;
    mData = nullptr;
}

void SpriteBundle::UnloadData() { DropData(); }

void SpriteBundle::Unload(bool force) {
    if (!Host().HasApp() || Host().AppIsQuit() || mLoadCount < 1) return;
    while (mLoadingInThread.load()) SpriteBundleSleepMs(100);
    // The last holder or force frees the textures. With a count of 3 and no force, the count drops
    // to 2 and the pages stay.
    if (force || mLoadCount - 1 <= 0) {
        mLoadCount = 0;
        mLoaded = false;
        SpriteGraphics& g = GetSpriteGraphics();
        for (int i = 0; i < mPages.mSize; ++i) g.UnloadTexture(mPages[i]);
        mPages.Reset();
    } else {
        --mLoadCount;
    }
    // The stream goes on every call that gets this far, even when the pages stay for other
    // holders; LoadData can open it again.
    DropData();
}

void SpriteBundle::OverrideTextureSize(int w, int h) { gOverrideTextureSize = IPoint(w, h); }

void SpriteBundle::OverrideTextureSize() { gOverrideTextureSize = IPoint(0, 0); }

bool SpriteBundle::IsRetina(String name) {
    if (!GetSpriteGraphics().IsRetinaDevice()) return false;
    return DoesFileExist(Sprintf("images://%s@2X.bundle", name.c())) &&
           DoesImageExist(Sprintf("images://%s@2X", name.c()));
}

IPoint SpriteBundle::GetSize(int page) {
    // All pages are measured on the first call and the sizes kept. A page with a negative id gets
    // (0, 0).
    if (mPageSizes.mSize == 0) {
        SpriteGraphics& g = GetSpriteGraphics();
        for (int i = 0; i < mPages.mSize; ++i)
            mPageSizes[i] = mPages[i] >= 0 ? g.GetTextureDimensions(mPages[i]) : IPoint(0, 0);
    }
    if (page < 0 || page >= mPageSizes.mSize) return IPoint(0, 0);
    return mPageSizes[page];
}

Sprite* SpriteBundle::GetSpriteByName(String name) {
    for (int i = 0; i < mNames.mCount; ++i) {
        const SmartPointer<NameToSprite>& entry = mNames[i];
        // When names repeat, the first entry wins.
        if (!entry.IsNull() && entry->mName == name) return entry->mSprite;
    }
    return nullptr;
}

void SpriteBundle::LoadThreaded() {
    // Marked before the thread starts, so an Unload right after this call waits.
    mLoaderMark = true;
    mLoadingInThread = true;
    // The thread works on this object, so the sheet must outlive it.
    Host().StartThread([this] {
        GetSpriteGraphics().Threading();
        Load();
        mLoaderMark = false;
        // Cleared last, since waiting calls go on as soon as this is false and then use what Load
        // left.
        mLoadingInThread = false;
    });
}
