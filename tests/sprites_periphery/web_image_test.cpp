// Web images against an HTTP server on 127.0.0.1 that the test starts: the
// cache, rejected answers, stamps, the three-transfer limit and the
// decoded formats.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/kesp_files.h"
#include "engine/platform/network_core.h"
#include "engine/platform/platform_host.h"
#include "engine/sprites/kesp_web_image.h"
#include "image_support.h"
#include "tests/support/loopback_server.h"

namespace {

using platformtest::HttpReply;
using platformtest::HttpRequest;
using platformtest::LoopbackServer;

// Real files, real transfers, an update list the test pumps.
class WebHost : public FolderHost {
public:
    WebHost() { MakeDirectory("cache://"); }
    ~WebHost() override {
        for (Object* o : mList) delete o;
    }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    bool Download(const char* url, char** bytes, int* count, float* progress) override {
        // The platform's own transfer: the foundation takes new[] storage.
        return GetPlatformHost().Download(url, bytes, count, progress);
    }
    bool AddToUpdateList(Object* object) override {
        mList.push_back(object);
        return true;
    }
    void ConsoleLine(const char* text) override { mLines.push_back(text); }
    // One update of every listed object; killed ones are destroyed.
    void Pump() {
        std::vector<Object*> now = mList;
        for (Object* o : now) o->Update();
        for (size_t i = 0; i < mList.size();)
            if (mList[i]->IsKilled()) {
                delete mList[i];
                mList.erase(mList.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
    }
    // Pumps until the list is empty (the transfers are real; bounded wait).
    bool Drain() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!mList.empty() && std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return mList.empty();
    }
    std::vector<Object*> mList;
    std::vector<std::string> mLines;
};

class WebImage : public ::testing::Test {
protected:
    void SetUp() override {
        Network_Core::Startup();
        gPendingImageDownloads = 0;
    }
    void TearDown() override { gPendingImageDownloads = 0; }

    // The bytes of a small picture in a format, made by our own writers.
    std::string PictureBytes(const char* format) {
        Image picture(3, 2);
        Fill(picture, Px{200, 20, 40, 255});
        // A few colours more: a one-colour GIF this small is under 64 bytes.
        SetBytes(picture, 0, 0, Px{10, 200, 30, 255});
        SetBytes(picture, 2, 0, Px{90, 90, 250, 255});
        SetBytes(picture, 0, 1, Px{0, 0, 0, 255});
        const std::string path = std::string("scratch://picture.") + format;
        if (std::string(format) == "png") picture.ExportPNG(String(path.c_str()));
        if (std::string(format) == "jpg") picture.ExportJPG(String(path.c_str()), 95);
        if (std::string(format) == "gif") picture.ExportGIF(String(path.c_str()));
        return files.Read(path.c_str());
    }
    int Requests(const std::string& target) {
        int n = 0;
        for (const HttpRequest& r : server.Requests()) n += r.target == target;
        return n;
    }
    std::string Cache(const std::string& target, const char* suffix) {
        return "cache://" + std::string(URLToFN(String(server.Url(target).c_str())).c()) + suffix;
    }

    WebHost files;
    ScopedHost host{&files};
    PlatformImages images;
    ScopedSpriteGraphics graphics{&images};
    std::mutex lock;
    std::map<std::string, std::string> answers;
    LoopbackServer server{[this](const HttpRequest& r) {
        std::lock_guard<std::mutex> guard(lock);
        HttpReply reply;
        auto found = answers.find(r.target);
        if (found == answers.end()) {
            reply.status = 404;
            return reply;
        }
        reply.body = found->second;
        return reply;
    }};
};

TEST_F(WebImage, AnswersTheCacheTakesAndRejects) {
    struct Case {
        const char* target;
        std::string body;
        bool cached;
    };
    const std::string png = PictureBytes("png");
    const Case cases[] = {
        {"/short.png", std::string(63, 'x'), false},
        {"/enough.png", std::string(64, 'x'), true},
        {"/page.png", "<!doctype><HTML><body>" + std::string(80, ' '), false},
        {"/markup.png", "<x>::kespml" + std::string(80, ' '), false},
        {"/late.png", "<" + std::string(100, ' ') + "<html>", true},
        {"/tag.png", "<svg>" + std::string(80, ' '), true},
    };
    for (const Case& c : cases) {
        answers[c.target] = c.body;
        Image image(1, 1);
        image.LoadFromWeb(String(server.Url(c.target).c_str()), String("v1"));
        EXPECT_EQ(files.Exists(Cache(c.target, ".png").c_str()), c.cached) << c.target;
        EXPECT_EQ(files.Exists(Cache(c.target, ".v1").c_str()), c.cached) << c.target;
        // A rejected answer leaves the image as it was; a cached one that
        // does not decode leaves it empty.
        EXPECT_EQ(image.mPixels != nullptr, !c.cached) << c.target;
        if (c.cached) {
            EXPECT_EQ(files.Read(Cache(c.target, ".v1").c_str()), "v1");
        }

        SmartPointer<Image> background =
            DownloadImage(String(server.Url(c.target).c_str()), String("v2"), nullptr, nullptr, nullptr);
        EXPECT_EQ(background->mDownloadState, Image::kDownloading);
        ASSERT_TRUE(files.Drain());
        EXPECT_EQ(background->mDownloadState, c.cached ? 0 : Image::kRejected) << c.target;
        if (c.cached) {
            // The downloader writes the stamp as an engine string.
            EXPECT_EQ(files.Read(Cache(c.target, ".v2").c_str()), std::string("\3\0\0\0v2\0", 7));
        }
    }
}

TEST_F(WebImage, FormatsStampsAndTheCache) {
    for (const char* format : {"png", "jpg", "gif"}) {
        const std::string target = std::string("/pic.") + format;
        answers[target] = PictureBytes(format);
        const String url(server.Url(target).c_str());
        Image image;
        image.LoadFromWeb(url, String("s1"));
        ASSERT_EQ(image.mWidth, 3) << format;
        EXPECT_NEAR(PixelOf(image, 1, 1).b0, 200, 16) << format;
        EXPECT_EQ(Requests(target), 1);
        // From the cache now.
        Image again;
        EXPECT_TRUE(again.LoadFromWebCache(url, String("s1")));
        again.LoadFromWeb(url, String("s1"));
        EXPECT_EQ(Requests(target), 1);
        // Another stamp misses and fetches again; both stamps then exist.
        EXPECT_FALSE(again.LoadFromWebCache(url, String("s2")));
        int called = 0;
        SmartPointer<Image> fetched = DownloadImage(
            url, String("s2"), nullptr, [&](void* user) { called += user == &called; }, &called);
        ASSERT_TRUE(files.Drain());
        EXPECT_EQ(called, 1);
        EXPECT_EQ(fetched->mWidth, 3);
        EXPECT_EQ(Requests(target), 2);
        EXPECT_TRUE(files.Exists(Cache(target, ".s1").c_str()));
        EXPECT_TRUE(files.Exists(Cache(target, ".s2").c_str()));
        // A cached picture: loaded at once, no downloader, no completion.
        SmartPointer<Image> cached = DownloadImage(
            url, String("s2"), nullptr, [&](void*) { ++called; }, nullptr);
        EXPECT_EQ(cached->mWidth, 3);
        EXPECT_TRUE(files.mList.empty());
        files.Pump();
        EXPECT_EQ(called, 1);
    }
}

TEST_F(WebImage, AFourthDownloadWaits) {
    answers["/w.png"] = PictureBytes("png");
    std::vector<SmartPointer<Image> > held;
    for (int i = 0; i < 4; ++i)
        held.push_back(DownloadImage(String(server.Url("/w.png").c_str()), String(std::to_string(i).c_str()), nullptr,
                                     nullptr, nullptr));
    ASSERT_EQ(files.mList.size(), 4u);
    files.Pump();
    EXPECT_EQ(gPendingImageDownloads, 3);
    EXPECT_FALSE(static_cast<ImageDownloader*>(files.mList[3])->mStarted);
    EXPECT_TRUE(files.Drain());
    EXPECT_EQ(gPendingImageDownloads, 0);
    for (const SmartPointer<Image>& image : held) EXPECT_EQ(image->mWidth, 3);
}

TEST_F(WebImage, NoDataUnsafeNamesAndLongAddresses) {
    // Nothing listens: no data, state cleared, the completion still runs.
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackServer::RefusingPort()) + "/x.png";
    int called = 0;
    SmartPointer<Image> none = DownloadImage(
        String(refused.c_str()), String("a"), nullptr, [&](void*) { ++called; }, nullptr);
    ASSERT_TRUE(files.Drain());
    EXPECT_EQ(none->mDownloadState, 0);
    EXPECT_EQ(none->mPixels, nullptr);
    EXPECT_EQ(called, 1);

    // A stamp that is no plain name: nothing fetched, nothing written.
    answers["/p.png"] = PictureBytes("png");
    Image kept(2, 2);
    kept.LoadFromWeb(String(server.Url("/p.png").c_str()), String("../../x"));
    EXPECT_EQ(kept.mWidth, 2);
    SmartPointer<Image> refusedStamp =
        DownloadImage(String(server.Url("/p.png").c_str()), String(""), nullptr, nullptr, nullptr);
    EXPECT_EQ(refusedStamp->mDownloadState, Image::kRejected);
    EXPECT_TRUE(files.mList.empty());
    EXPECT_EQ(Requests("/p.png"), 0);

    // The last "." in the host or in a path that climbs: no extension, so
    // the picture is fetched on every request and nothing leaves the cache.
    answers["/a.b/../../plain"] = PictureBytes("png");
    answers["/plain"] = PictureBytes("png");
    for (const std::string& target : {std::string("/plain"), std::string("/a.b/../../plain")}) {
        for (int i = 0; i < 2; ++i) {
            Image image;
            image.LoadFromWeb(String(server.Url(target).c_str()), String("z"));
        }
    }
    EXPECT_EQ(Requests("/plain") + Requests("/a.b/../../plain"), 4);
    EXPECT_FALSE(files.Exists("x"));

    // Too long for a cache file name: fetched and loaded, not cached.
    const std::string longTarget = "/" + std::string(240, 'n') + ".png";
    answers[longTarget] = PictureBytes("png");
    Image image;
    image.LoadFromWeb(String(server.Url(longTarget).c_str()), String("z"));
    EXPECT_EQ(image.mWidth, 3);
    ASSERT_FALSE(files.mLines.empty());
    EXPECT_NE(files.mLines.back().find("not cached"), std::string::npos);
    SmartPointer<Image> later =
        DownloadImage(String(server.Url(longTarget).c_str()), String("z"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(files.Drain());
    EXPECT_EQ(later->mWidth, 3);
    EXPECT_EQ(Requests(longTarget), 2);
}

}  // namespace

namespace {

TEST_F(WebImage, TheToolFetchesThroughTheCache) {
    answers["/tool.png"] = PictureBytes("png");
    const std::string out = files.FixPath("scratch://fetched.png");
    const std::string command = "TMPDIR=" + files.FixPath("scratch://") + " " + ZTP_IMAGE_TOOL + " fetch " +
                                server.Url("/tool.png") + " s1 " + out + " 2>&1; echo $?";
    std::string result;
    for (int i = 0; i < 2; ++i) {
        result.clear();
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char chunk[512];
            size_t n;
            while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.append(chunk, n);
            pclose(pipe);
        }
        EXPECT_EQ(result, "0\n");
    }
    // The second run answered from its cache.
    EXPECT_EQ(Requests("/tool.png"), 1);
    Image fetched;
    ASSERT_TRUE(fetched.Load(String("scratch://fetched.png")));
    EXPECT_EQ(fetched.mWidth, 3);
}

}  // namespace

namespace {

// A stamp equal to the address's extension names the data file itself: the
// picture must survive its own stamp.
TEST_F(WebImage, AStampThatNamesTheDataFileKeepsThePicture) {
    answers["/same.png"] = PictureBytes("png");
    const String url(server.Url("/same.png").c_str());
    Image blocking;
    blocking.LoadFromWeb(url, String("png"));
    EXPECT_EQ(blocking.mWidth, 3);
    EXPECT_EQ(files.Read(Cache("/same.png", ".png").c_str()), answers["/same.png"]);
    RemoveFile(String(Cache("/same.png", ".png").c_str()));
    SmartPointer<Image> background = DownloadImage(url, String("png"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(files.Drain());
    EXPECT_EQ(background->mWidth, 3);
    // Cached now: a second request loads without a transfer.
    Image cached;
    EXPECT_TRUE(cached.LoadFromWebCache(url, String("png")));
    EXPECT_EQ(cached.mWidth, 3);
    EXPECT_EQ(Requests("/same.png"), 2);
}

}  // namespace
