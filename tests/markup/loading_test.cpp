// Loading pages into an MLBox on its load thread (a file, a string, a page
// from the fixture service on 127.0.0.1), the web image cache, a box
// destroyed while its page downloads, and link clicks.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app_host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/network_core.h"
#include "tests/markup/markup_support.h"
#include "tests/support/backend_fixture.h"

namespace {

using backend_fixture::BackendFixture;
using markup_support::MarkupBox;

// Counts Changed and where it ran; answers web links as told.
class WatchedBox : public MLBox {
public:
    void Changed() override {
        ++changes;
        changedOn = std::this_thread::get_id();
    }
    bool ClickWebLink(String link) override {
        webLinks.push_back(link.c());
        return handleWeb;
    }
    int changes = 0;
    std::thread::id changedOn;
    std::vector<std::string> webLinks;
    bool handleWeb = false;
};

// Receives the box's link message.
class LinkListener : public CPU {
public:
    void Notify(void* source) override {
        if (source == &mNotifyCode) {
            codes.push_back(static_cast<uint32_t>(mNotifyCode));
            texts.push_back(static_cast<String*>(mUserData[0])->c());
        }
    }
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
};

// Opens nothing; counts what would have been opened.
class NoOpenHost : public AppHost {
public:
    int Execute(const char* text) override {
        opened.push_back(text ? text : "");
        return 1;
    }
    std::vector<std::string> opened;
};

class MarkupLoading : public MarkupBox {
protected:
    void SetUp() override {
        MarkupBox::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            mEnv.Set(name, nullptr);
        Network_Core::Startup();
        watched = std::make_unique<WatchedBox>();
        watched->Resize(0.0f, 0.0f, 300.0f, 200.0f);
        watched->AddFont(&font, "NORMAL");
    }
    void TearDown() override {
        watched.reset();
        fixture.reset();
        MarkupBox::TearDown();
    }
    void StartFixture() {
        fixture = std::make_unique<BackendFixture>(mRoot + "/fixture");
        ASSERT_TRUE(fixture->Ready());
        base = "http://127.0.0.1:" + std::to_string(fixture->Port()) + "/";
    }
    // Updates the box on this thread until its page is ready (bounded).
    bool WaitReady(WatchedBox& b) {
        for (int i = 0; i < 4000; ++i) {
            if (b.ready && !b.loading) {
                b.Update();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string Words(MLBox& b) {
        std::string out;
        for (int i = 0; i < b.objects.mCount; ++i)
            if (b.objects.mItems[i]->kind == kMLText)
                out += std::string(out.empty() ? "" : " ") + static_cast<MLText*>(b.objects.mItems[i].Get())->text.c();
        return out;
    }

    std::unique_ptr<WatchedBox> watched;
    std::unique_ptr<BackendFixture> fixture;
    std::string base;
};

TEST_F(MarkupLoading, FileStringAndWebPagesBecomeReady) {
    StartFixture();
    fixture->Put("pages/page.ml", "from <LINK CMD=x>the</LINK> web");
    Write("sandbox://page.ml", "from a <BR> file");
    struct Row {
        bool fromString;
        std::string source;
        const char* words;
    } rows[] = {
        {false, "sandbox://page.ml", "from a file"},
        {true, "from a string", "from a string"},
        {false, base + "page.ml", "from the web"},
        {false, "sandbox://missing.ml", ""},
        {true, "", ""},
    };
    const std::thread::id main = std::this_thread::get_id();
    for (const Row& row : rows) {
        const int before = watched->changes;
        if (row.fromString)
            watched->LoadFromString(row.source.c_str());
        else
            watched->Load(row.source.c_str());
        ASSERT_TRUE(WaitReady(*watched)) << row.source;
        EXPECT_EQ(Words(*watched), row.words) << row.source;
        EXPECT_EQ(watched->changes, before + 1) << row.source;
        EXPECT_EQ(watched->changedOn, main);
        watched->Update();
        EXPECT_EQ(watched->changes, before + 1) << row.source;
    }
    // The web page's link got its button on the main thread.
    watched->Load((base + "page.ml").c_str());
    ASSERT_TRUE(WaitReady(*watched));
    EXPECT_EQ(watched->linkButtons.mCount, 1);

    EXPECT_TRUE(MLBox::IsWebAddress("www.example.org"));
    EXPECT_TRUE(MLBox::IsWebAddress("WWW.EXAMPLE.ORG"));
    EXPECT_TRUE(MLBox::IsWebAddress("HTTP://x"));
    EXPECT_TRUE(MLBox::IsWebAddress("http:\\\\x"));
    EXPECT_FALSE(MLBox::IsWebAddress("https://x"));
    EXPECT_FALSE(MLBox::IsWebAddress("sandbox://www.x"));
}

TEST_F(MarkupLoading, WebImagesAreCachedUnderSafeNames) {
    StartFixture();
    EXPECT_STREQ(MLBox::CacheName("http://srv/dir/pic.png", "").c(), "v_srv_dir_pic.png");
    EXPECT_STREQ(MLBox::CacheName("http://srv/a b?c=d", "1.2").c(), "v1.2_srv_a_b_c_d");
    EXPECT_STREQ(MLBox::CacheName("x", "../..").c(), "");
    EXPECT_STREQ(MLBox::CacheName("x", "a/\\b").c(), "va__b_x");
    const std::string longName = MLBox::CacheName(("http://srv/" + std::string(300, 'a') + ".png").c_str(), "").c();
    EXPECT_LE(longName.size(), 120u);
    EXPECT_EQ(longName.substr(longName.size() - 4), ".png");

    // A cached file is found without a download.
    Write("temp://web\\v_srv_dir_pic.png", "cached");
    EXPECT_STREQ(box->DownloadFile("http://srv/dir/pic.png").c(), "temp://web\\v_srv_dir_pic.png");

    // A picture from the fixture: downloaded once, two sprites.
    GraphicsSprites sprites(mApp->mGraphics);
    ScopedSpriteGraphics decoding(&sprites);
    std::vector<unsigned char> pixels(4 * 3 * 4, 200);
    const std::string png = mRoot + "/pic.png";
    ASSERT_TRUE(Graphics_Core::SaveImage_PNG(png.c_str(), pixels.data(), 4, 3));
    std::ifstream in(png, std::ios::binary);
    fixture->Put("pages/pic.png", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const String address = (base + "pic.png").c_str();
    Sprite* first = box->GetWebImage(address);
    Sprite* second = box->GetWebImage(address);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->mWidth, 4);
    EXPECT_EQ(second->mHeight, 3);
    EXPECT_EQ(box->webImages.mCount, 2);
    EXPECT_EQ(fixture->Requests().size(), 1u);

    // A failed download leaves no cache file, so a later one tries again.
    const String missing = (base + "missing.png").c_str();
    const String path = box->DownloadFile(missing);
    EXPECT_FALSE(DoesFileExist(path));
    box->DownloadFile(missing);
    EXPECT_EQ(fixture->Requests().size(), 3u);

    // Local pictures stay inside the executable's folder.
    EXPECT_EQ(box->GetLocalImage("::../secret"), nullptr);
    EXPECT_EQ(box->GetLocalImage("::/etc/x"), nullptr);
}

TEST_F(MarkupLoading, ABoxDestroyedWhileItsPageDownloads) {
    StartFixture();
    fixture->Faults("{\"/held.ml\": {\"hang\": true}}");
    watched->Load((base + "held.ml").c_str());
    ASSERT_TRUE(fixture->WaitRequests(1));
    EXPECT_FALSE(watched->ready);
    watched.reset();
    // The thread finds the box gone once the server lets go.
    fixture->Stop();
    MLBox other;
    EXPECT_GE(gMLBoxList.FindPtr(&other), 0);
}

TEST_F(MarkupLoading, PagesReloadWhileTheBoxUpdatesAndDraws) {
    // The load thread replaces objects, buttons and widgets under the box's
    // lock while this thread updates and draws the box and its children.
    watched->Core_Initialize();
    const char* pages[2] = {"<LINK CMD=a>one two</LINK> <TEXTBOX ID=t WIDTH=50> words <BR>more",
                            "<RECORD r>x</RECORD><LINKFROMRECORD r CMD=b> <LINK CMD=c>three</LINK>"};
    for (int round = 0; round < 20; ++round) {
        watched->LoadFromString(pages[round % 2]);
        // Until the load thread is done, however long a loaded machine
        // keeps it waiting.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(watched->ready && !watched->loading) && std::chrono::steady_clock::now() < end) {
            watched->Core_Update();
            watched->Core_Draw();
        }
        watched->Core_Update();
        watched->Core_Draw();
        ASSERT_TRUE(watched->ready);
        EXPECT_EQ(watched->linkButtons.mCount, 2) << round;
    }
}

TEST_F(MarkupLoading, LinksReachTheirHandlers) {
    NoOpenHost host;
    ScopedHost scoped(&host);
    LinkListener listener;
    watched->linkListener = &listener;
    watched->Preload(
        "<LINK CMD=\"go home\">a</LINK> <WEBLINK http://example.org/p>c</WEBLINK> <WEBLINK file:///etc>d</WEBLINK>"
        " <RECORD r>e</RECORD><LINKFROMRECORD r \"say hi\">");
    ASSERT_EQ(watched->linkButtons.mCount, 4);
    for (int i = 0; i < 4; ++i) watched->Notify(watched->linkButtons.mItems[i]);
    EXPECT_EQ(listener.texts, (std::vector<std::string>{"go home", "say hi"}));
    EXPECT_EQ(listener.codes, (std::vector<uint32_t>{0xABCDABCDu, 0xABCDABCDu}));
    EXPECT_EQ(watched->webLinks, (std::vector<std::string>{"http://example.org/p", "file:///etc"}));
    EXPECT_EQ(host.opened, (std::vector<std::string>{"http://example.org/p"}));
    // Answered by the box's owner: not opened.
    watched->handleWeb = true;
    watched->Notify(watched->linkButtons.mItems[1]);
    EXPECT_EQ(host.opened.size(), 1u);
    // Without a listener a plain link does nothing.
    watched->linkListener = nullptr;
    EXPECT_FALSE(watched->ClickLink("plain"));
    // Any other sender is ignored.
    watched->Notify(&listener);
    EXPECT_EQ(listener.texts.size(), 2u);
}

}  // namespace
