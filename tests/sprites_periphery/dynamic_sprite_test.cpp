// Dynamic sprites, their watchers, the sprite pool and sprite folders, with
// real files, real worker threads and a drawing layer that counts textures.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/comm/kesp_comm.h"
#include "engine/comm/kesp_sprite_pool.h"
#include "engine/foundation/kesp_files.h"
#include "engine/sprites/kesp_dynamic_sprite.h"
#include "image_support.h"

namespace {

// Real files, an application and an update list the test pumps.
class ListHost : public FolderHost {
public:
    ~ListHost() override {
        for (Object* o : mList) delete o;
    }
    // Asked from many workers at once: nothing is recorded.
    bool DoesFileExist(const char* path) override { return HostServices::DoesFileExist(path); }
    bool HasApp() override { return mApp; }
    bool AppIsQuit() override { return false; }
    bool AddToUpdateList(Object* object) override {
        mList.push_back(object);
        return true;
    }
    bool RemoveFromUpdateList(Object* object) override {
        mList.erase(std::remove(mList.begin(), mList.end(), object), mList.end());
        return true;
    }
    void Pump() {
        // Update may add or remove objects, which would invalidate iterators into mList, so the
        // calls run over a copy. An object added during the pass gets its first Update in the next
        // Pump.
        std::vector<Object*> now = mList;
        for (Object* o : now) o->Update();
        for (size_t i = 0; i < mList.size();)
            if (mList[i]->IsKilled()) {
                // i stays put after an erase because the next object has moved into this slot.
                delete mList[i];
                mList.erase(mList.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
    }
    bool mApp = true;
    std::vector<Object*> mList;
};

// The platform's decoders; textures are counted, and uploads can be held
// on a latch to see how many loads run at once.
class CountingGraphics : public PlatformImages {
public:
    // Decodes run on many workers at once: nothing is recorded.
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override {
        return Graphics_Core::LoadImage_PNG(path, pixels, width, height);
    }
    // The wait gives up the mutex, so further uploads can enter and be counted while earlier ones
    // are held; keeping it would cap mRunning at 1. mRunning drops after the latch opens, and
    // handles are dealt out from 1.
    int LoadTexture(Image& image, int format) override {
        std::unique_lock<std::mutex> lock(mMutex);
        ++mRunning;
        mMostRunning = std::max(mMostRunning, mRunning);
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mHold; });
        --mRunning;
        return mNextTexture++;
    }
    void UnloadTexture(int texture) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mUnloaded.push_back(texture);
    }
    void DrawTexturedQuad(QuadT<KespPoint>&, QuadT<KespPoint>&) override { ++mQuads; }
    float KludgeTexels() override { return mKludge; }

    void Hold(bool hold) {
        std::lock_guard<std::mutex> lock(mMutex);
        mHold = hold;
        mChanged.notify_all();
    }
    // Waits (bounded) until n uploads are held.
    bool WaitRunning(int n) {
        // Shares the condition variable with the latch: LoadTexture signals after raising
        // mRunning. While the latch is shut mRunning cannot fall, so a count once reached stays
        // reached. False means ten seconds passed.
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mRunning >= n; });
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHold = false;
    int mRunning = 0;
    int mMostRunning = 0;
    int mNextTexture = 1;
    std::vector<int> mUnloaded;
    std::atomic<int> mQuads{0};
    float mKludge = 0.0f;
};

// Polls for at most ten seconds. True says that loading has ended, not that it succeeded, which is
// why the tests check IsLoaded as well.
bool WaitLoaded(DynamicSprite& sprite) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sprite.IsLoading() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    return !sprite.IsLoading();
}

class DynamicSprites : public ::testing::Test {
protected:
    void SetUp() override {
        files.MakeDirectory("images://NPCs/");
        files.MakeDirectory("cache://");
        WritePicture("images://tree", 100, 50);
    }
    void WritePicture(const char* name, int w, int h) {
        Image picture(w, h);
        Fill(picture, Px{10, 120, 30, 255});
        picture.ExportPNG(String(name));
    }
    ListHost files;
    ScopedHost host{&files};
    CountingGraphics graphics;
    ScopedSpriteGraphics scope{&graphics};
};

TEST_F(DynamicSprites, LoadsOnFirstDrawAndUnloadsWhenIdle) {
    DynamicSprite tree;
    tree.SetFileName(String("images://tree"));
    // The first draw starts the load on a worker and puts out no quad; a draw after the picture
    // has arrived does.
    tree.Draw(0.0f, 0.0f);
    EXPECT_EQ(graphics.mQuads.load(), 0);
    ASSERT_TRUE(WaitLoaded(tree));
    EXPECT_TRUE(tree.IsLoaded());
    EXPECT_EQ(tree.mWidth, 100);
    ASSERT_EQ(files.mList.size(), 1u);  // its watcher
    tree.Draw(0.0f, 0.0f);
    EXPECT_EQ(graphics.mQuads.load(), 1);
    // Drawn every 50 updates: stays loaded.
    for (int i = 0; i < 200; ++i) {
        files.Pump();
        // Draws after updates 50, 100, 150 and 200. The last one comes right after the final Pump,
        // so the idle count below starts from zero: 99 updates keep the texture and the 100th lets
        // it go.
        if (i % 50 == 49) tree.Draw(0.0f, 0.0f);
    }
    EXPECT_TRUE(tree.IsLoaded());
    // 100 updates without a draw: the texture goes, the watcher too.
    for (int i = 0; i < 99; ++i) files.Pump();
    EXPECT_TRUE(tree.IsLoaded());
    files.Pump();
    EXPECT_FALSE(tree.IsLoaded());
    EXPECT_EQ(graphics.mUnloaded, std::vector<int>{1});
    EXPECT_EQ(tree.mWatcherLink, nullptr);
    // The unloading Pump clears the link; the watcher is gone from the list after one more.
    files.Pump();
    EXPECT_TRUE(files.mList.empty());
    // Due again: the next draw loads anew.
    tree.Draw(0.0f, 0.0f);
    ASSERT_TRUE(WaitLoaded(tree));
    EXPECT_TRUE(tree.IsLoaded());
    EXPECT_EQ(tree.mTexture, 2);
}

TEST_F(DynamicSprites, NamelessRecordsAndTexelKludge) {
    DynamicSprite nameless;
    // Without a file name there is nothing to fetch: -1 comes back, the draw adds no quad and no
    // watcher joins the update list.
    EXPECT_EQ(nameless.FetchImage(true), -1);
    nameless.Draw(0.0f, 0.0f);
    EXPECT_EQ(graphics.mQuads.load(), 0);
    EXPECT_TRUE(files.mList.empty());

    // A record: "tree", quads, 100 x 50, two points.
    auto record = [](float uvRight) {
        // uvRight serves as both the right and the lower edge of the UV quad, so 1 covers the
        // whole picture and 0 collapses the corners to (0, 0). The order of the writes is the
        // record format ManualLoad reads.
        IOBuffer data;
        data.WriteString("tree");
        const float draw[8] = {-50, -25, 50, -25, -50, 25, 50, 25};
        for (float v : draw) data.WriteFloat(v);
        const float uv[8] = {0, 0, uvRight, 0, 0, uvRight, uvRight, uvRight};
        for (float v : uv) data.WriteFloat(v);
        data.WriteInt(100);
        data.WriteInt(50);
        data.WriteInt(2);
        for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) data.WriteFloat(v);
        data.SeekBeginning();
        return std::string(data.mData, static_cast<size_t>(data.mSize));
    };
    graphics.mKludge = 0.5f;
    IOBuffer one;
    const std::string bytes = record(1.0f);
    one.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    DynamicSprite withUV;
    withUV.ManualLoad(one);
    EXPECT_STREQ(withUV.mFileName.c(), "images://tree");
    EXPECT_EQ(withUV.mPoints.mSize, 2);
    // Reading the record does not load the picture. FetchImage(false) loads it before returning,
    // so no wait is needed, unlike FetchImage(true), which leaves the work to a worker thread.
    EXPECT_FALSE(withUV.IsLoaded());
    withUV.FetchImage(false);
    ASSERT_TRUE(withUV.IsLoaded());
    // The quad is drawn in by half a texel on each side: 0.5 / 100 = 0.005 across and 0.5 / 50 =
    // 0.01 down, giving 0.995 and 0.99 at the far corner.
    EXPECT_FLOAT_EQ(withUV.mTextureQuad.corner[0].x, 0.005f);
    EXPECT_FLOAT_EQ(withUV.mTextureQuad.corner[0].y, 0.01f);
    EXPECT_FLOAT_EQ(withUV.mTextureQuad.corner[3].x, 0.995f);
    EXPECT_FLOAT_EQ(withUV.mTextureQuad.corner[3].y, 0.99f);

    // A lower-right UV corner of (0, 0): the whole picture's UVs stay.
    IOBuffer zero;
    const std::string zeroBytes = record(0.0f);
    zero.SetMemorySource(zeroBytes.data(), static_cast<int>(zeroBytes.size()));
    DynamicSprite whole;
    whole.ManualLoad(zero);
    whole.FetchImage(false);
    ASSERT_TRUE(whole.IsLoaded());
    EXPECT_FLOAT_EQ(whole.mTextureQuad.corner[3].x, 1.0f - 0.5f / 100.0f);

    // A point count beyond the bytes left stops the record.
    std::string cut = record(1.0f);
    // Two points need 16 bytes and 12 are left. Not even the first, complete point is taken.
    cut.resize(cut.size() - 4);
    IOBuffer shortData;
    shortData.SetMemorySource(cut.data(), static_cast<int>(cut.size()));
    DynamicSprite shortened;
    shortened.ManualLoad(shortData);
    EXPECT_EQ(shortened.mPoints.mSize, 0);

    // No application: nothing fetched, nothing unloaded.
    files.mApp = false;
    DynamicSprite offline;
    offline.SetFileName(String("images://tree"));
    offline.FetchImage(false);
    EXPECT_FALSE(offline.IsLoaded());
}

TEST_F(DynamicSprites, TenLoadsRunAtOnce) {
    graphics.Hold(true);
    std::vector<std::unique_ptr<DynamicSprite> > sprites;
    for (int i = 0; i < 11; ++i) {
        // Kept by pointer: a growing vector moves its elements, and a worker may still be using
        // the sprite.
        sprites.emplace_back(new DynamicSprite);
        sprites.back()->SetFileName(String("images://tree"));
        sprites.back()->FetchImage(true);
    }
    ASSERT_TRUE(graphics.WaitRunning(10));
    // The eleventh sprite already says it is loading but waits for a free place, so eleven are
    // loading while ten are running.
    EXPECT_EQ(DynamicSprite::mStubbingCount.load(), 10);
    int loading = 0;
    for (auto& s : sprites) loading += s->IsLoading();
    EXPECT_EQ(loading, 11);
    graphics.Hold(false);
    for (auto& s : sprites) ASSERT_TRUE(WaitLoaded(*s));
    EXPECT_EQ(graphics.mMostRunning, 10);
    EXPECT_EQ(DynamicSprite::mStubbingCount.load(), 0);
    for (auto& s : sprites) EXPECT_TRUE(s->IsLoaded());
}

TEST_F(DynamicSprites, PrepAndFolders) {
    graphics.SetTextureWrap(1);
    // Prep switches the wrap mode to 0 and Unprep puts back the value found before, so the calls
    // belong in pairs.
    DynamicSprite::Prep();
    EXPECT_EQ(graphics.GetTextureWrap(), 0);
    DynamicSprite::Unprep();
    EXPECT_EQ(graphics.GetTextureWrap(), 1);

    WritePicture("images://NPCs/a", 4, 4);
    WritePicture("images://NPCs/b", 6, 2);
    Array<Sprite> sprites;
    LoadSpriteFolder(String("ignored"), sprites);
    ASSERT_EQ(sprites.mSize, 2);
    std::vector<int> widths{sprites[0].mWidth, sprites[1].mWidth};
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{4, 6}));
}

// Level previews answered by the level-sharing client's local server hook.
std::string gPreviewAnswer;
int gPreviewQueries = 0;
// Returns true even when it adds no bytes, so an empty gPreviewAnswer plays a server that replied
// with nothing.
bool AnswerPreview(KComm::MarrowickQuery* query) {
    ++gPreviewQueries;
    if (!gPreviewAnswer.empty())
        query->mResult.WriteRaw(gPreviewAnswer.data(), static_cast<int>(gPreviewAnswer.size()));
    return true;
}

class SpritePool : public DynamicSprites {
protected:
    void SetUp() override {
        DynamicSprites::SetUp();
        gPreviewQueries = 0;
        KComm::SetLocalServer(AnswerPreview);
    }
    // The hook is global and would otherwise stay set for the tests that follow.
    void TearDown() override { KComm::SetLocalServer(nullptr); }
};

TEST_F(SpritePool, NamesEntriesAndAgeing) {
    WritePicture("images://a", 8, 8);
    DynamicSpritePool pool;
    ASSERT_EQ(files.mList.size(), 1u);
    SmartPointer<DynamicSprite> a = pool.GetSprite(String("images://a"), String(""));
    // Names are matched without regard to case, so the three requests share one sprite and one
    // entry.
    EXPECT_EQ(pool.GetSprite(String("images://a"), String("")).Get(), a.Get());
    EXPECT_EQ(pool.GetSprite(String("IMAGES://A"), String("")).Get(), a.Get());
    EXPECT_EQ(pool.mEntries.mCount, 1);
    pool.GetSprite(String("images://tree"), String(""));
    // A preview name without a number gets an entry but sends no query and leaves nothing pending.
    pool.GetSprite(String("pz://"), String(""));
    EXPECT_EQ(pool.mEntries.mCount, 3);
    EXPECT_EQ(gPreviewQueries, 0);
    EXPECT_EQ(pool.mPendingPreviews, nullptr);

    a->Draw(0.0f, 0.0f);
    ASSERT_TRUE(WaitLoaded(*a));
    ASSERT_TRUE(a->IsLoaded());
    // Unwatched: only the pool ages it, by 3 every third update.
    EXPECT_EQ(files.mList.size(), 1u);
    int updates = 0;
    // At 3 per step, 33 steps give 99 and the 34th passes 100, so the unload falls near update
    // 100; the bounds allow for where the three-update cycle stands. The limit of 400 ends the
    // loop if the sprite stays loaded.
    while (a->IsLoaded() && updates < 400) {
        files.Pump();
        ++updates;
    }
    EXPECT_GE(updates, 97);
    EXPECT_LE(updates, 103);
    // Asked again while not loaded: due at its next draw.
    a->mKeepAlive = 50;
    pool.GetSprite(String("images://a"), String(""));
    EXPECT_EQ(a->mKeepAlive, 0);
}

TEST_F(SpritePool, LevelPreviews) {
    DynamicSpritePool pool;
    // Four little-endian ints 1, 1, 1, 4 and four more bytes, 16 + 4 = 20; the explicit size keeps
    // the zeros.
    gPreviewAnswer = std::string("\1\0\0\0\1\0\0\0\1\0\0\0\4\0\0\0\x10\x20\x30\xff", 20);
    SmartPointer<DynamicSprite> preview = pool.GetSprite(String("pz://42"), String(""));
    EXPECT_EQ(gPreviewQueries, 1);
    ASSERT_NE(pool.mPendingPreviews, nullptr);
    // GetSprite sends the query at once, but the answer is taken up during the update. Until then
    // the preview stays pending.
    files.Pump();
    EXPECT_EQ(pool.mPendingPreviews, nullptr);
    const std::string cached = std::string(URLtoWebCache(String("pz://42"), String("")).c());
    // The sprite's name omits the ".thumb" ending under which the bytes are stored; FetchImage
    // finds the file all the same.
    EXPECT_STREQ(preview->mFileName.c(), cached.c_str());
    EXPECT_EQ(files.Read((cached + ".thumb").c_str()), gPreviewAnswer);
    preview->FetchImage(false);
    EXPECT_TRUE(preview->IsLoaded());
    EXPECT_EQ(preview->mWidth, 1);

    struct Case {
        const char* name;
        std::string answer;
        int queries;
    };
    // The first two are sent and refused for their answers: a text response and an empty one. The
    // last two do not reach the server, since an overflowing number and 0 both count as no id.
    const Case cases[] = {
        {"pz://7", "->TEXTRESPONSE<-no such level", 1},
        {"pz://8", "", 1},
        {"pz://99999999999999999999", "x", 0},
        {"pz://0", "x", 0},
    };
    for (const Case& c : cases) {
        gPreviewQueries = 0;
        gPreviewAnswer = c.answer;
        SmartPointer<DynamicSprite> sprite = pool.GetSprite(String(c.name), String(""));
        files.Pump();
        EXPECT_EQ(gPreviewQueries, c.queries) << c.name;
        EXPECT_STREQ(sprite->mFileName.c(), "") << c.name;
        const std::string file = std::string(URLtoWebCache(String(c.name), String("")).c()) + ".thumb";
        EXPECT_FALSE(files.Exists(file.c_str())) << c.name;
    }
    EXPECT_EQ(ParsePreviewId(" -12x"), -12);
    EXPECT_EQ(ParsePreviewId("2147483647"), 2147483647);
    // One past the int range gives 0, the same as no id, instead of being clamped. The lowest int
    // is accepted; it is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(ParsePreviewId("2147483648"), 0);
    EXPECT_EQ(ParsePreviewId("-2147483648"), -2147483647 - 1);
}

}  // namespace
