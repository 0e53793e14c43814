// Transfers into buffers: blocking and background downloads and uploads, the
// finishing step, buffers released or restarted mid-transfer, the cloud
// store, downloaded files with their markers, and one real GET against a
// local python http.server (127.0.0.1 only).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_download.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "tests/foundation_io/io_test_support.h"

using iotest::AppHost;
using iotest::Bytes;
using iotest::ReadReal;
using iotest::TempRoot;
using iotest::WriteReal;

namespace {

using namespace std::chrono_literals;

// A gate a fake transfer waits at until the test opens it.
struct Gate {
    // lock guards open. Reading and writing the flag under it means that an Open landing between
    // the check and the sleep in Wait is not missed.
    std::mutex lock;
    std::condition_variable cv;
    // Stays true once set, so a transfer that arrives after Open passes straight through and a
    // second Open changes nothing.
    bool open = false;
    void Open() {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        // Notifying after the lock is released lets a woken waiter take it without blocking again.
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        // The condition covers spurious wake-ups as well as a gate opened before the wait began.
        cv.wait(guard, [this] { return open; });
    }
};

// An application host whose transfers are served from memory on real
// worker threads that the test can wait for.
struct FakeNet : AppHost {
    explicit FakeNet(const TempRoot& root) : AppHost(root) {}
    // Workers use the maps, lock and counters below, so they must end before those members do. A
    // gate still closed at this point would make the join wait for good, so a test has to open its
    // gates first.
    ~FakeNet() override { JoinAll(); }

    // Runs the task on a real thread and counts it twice: started at once, on the caller's thread,
    // and finished after the task has returned. The gap between the two is what the limit test
    // further down relies on.
    void StartThread(std::function<void()> fn) override {
        std::lock_guard<std::mutex> guard(netLock);
        ++started;
        workers.emplace_back([this, fn = std::move(fn)] {
            // Runs without netLock, because the task calls Download or Upload, which take that
            // lock themselves.
            fn();
            {
                std::lock_guard<std::mutex> g(netLock);
                ++finished;
            }
            netCv.notify_all();
        });
    }
    void JoinAll() {
        std::vector<std::thread> all;
        {
            // The threads are swapped out under the lock but joined outside it. A worker needs
            // netLock to count itself finished, so joining while holding it would deadlock.
            std::lock_guard<std::mutex> guard(netLock);
            all.swap(workers);
        }
        for (auto& t : all) t.join();
    }
    // Waits until n workers have run to their end (completion included).
    bool WaitFinished(int n) {
        std::unique_lock<std::mutex> guard(netLock);
        // n is the total since this host was made, not the number since the last call, so a second
        // transfer is awaited with 2. After 30 seconds the result is false, which fails the test
        // and does not hang it.
        return netCv.wait_for(guard, 30s, [&] { return finished >= n; });
    }
    // The key is the full address as requested, scheme included. Register the gate before starting
    // the transfer it should hold, since this writes the map without taking netLock.
    std::shared_ptr<Gate> GateFor(const std::string& url) {
        auto gate = std::make_shared<Gate>();
        gates[url] = gate;
        return gate;
    }
    // Returns a copy made under the lock, so the caller can walk it while workers go on adding
    // requests.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> guard(netLock);
        return requests;
    }

    bool Download(const char* url, char** bytes, int* count, float* progress) override {
        std::shared_ptr<Gate> gate;
        {
            std::lock_guard<std::mutex> guard(netLock);
            // Recorded before the gate, so a request that is still being held already shows up in
            // Requests().
            requests.push_back(url);
            auto g = gates.find(url);
            if (g != gates.end()) gate = g->second;
        }
        if (progress) *progress = 0.0f;
        // Waiting happens after netLock is released; otherwise one held transfer would stop the
        // others from looking up their gates and finishing.
        if (gate) gate->Wait();
        return Serve(pages, url, bytes, count, progress);
    }
    bool Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply, int* replyCount) override {
        std::shared_ptr<Gate> gate;
        {
            std::lock_guard<std::mutex> guard(netLock);
            requests.push_back(url);
            // Built from the count, so a body with NUL bytes is kept whole. It is stored before
            // the gate, while the body is certain to be available.
            uploaded = std::string(*body, static_cast<size_t>(*bodyCount));
            auto g = gates.find(url);
            if (g != gates.end()) gate = g->second;
        }
        if (gate) gate->Wait();
        // The one-entry map gives an upload the same delivery path as a download, with a reply
        // such as "ok:form" for the body "form".
        std::map<std::string, std::string> answer{{url, "ok:" + uploaded}};
        return Serve(answer, url, reply, replyCount, progress);
    }

    // Hands over a page the way the transfer hooks require. An address not in the map gives null,
    // 0 and false; an empty page gives null and 0 but true; anything else gives a new[] block that
    // the receiver then owns.
    static bool Serve(const std::map<std::string, std::string>& from, const char* url, char** bytes, int* count,
                      float* progress) {
        auto page = from.find(url);
        if (page == from.end()) {
            // The tests compare this text exactly, newline included. The flush pushes it into the
            // captured output before the capture is read.
            std::printf("CURL FAILED TO DOWNLOAD\n");
            std::fflush(stdout);
            *bytes = nullptr;
            *count = 0;
            return false;
        }
        const std::string& body = page->second;
        char* out = nullptr;
        if (!body.empty()) {
            // One byte more than the content, for a closing NUL that is left out of the count: a
            // page of 5 bytes takes 6 and reports 5.
            out = new char[body.size() + 1];
            std::memcpy(out, body.data(), body.size());
            out[body.size()] = 0;
        }
        *bytes = out;
        *count = static_cast<int>(body.size());
        // Reached on success only, so a failed transfer never shows 1.
        if (progress) *progress = 1.0f;
        return true;
    }

    // Workers read this map without a lock, so a page must be added before the transfer that needs
    // it starts. Keys are full addresses, after any scheme has been added.
    std::map<std::string, std::string> pages;
    std::map<std::string, std::shared_ptr<Gate>> gates;
    std::mutex netLock;
    std::condition_variable netCv;
    std::vector<std::thread> workers;
    std::vector<std::string> requests;
    std::string uploaded;
    // Both counters change under netLock and only ever grow.
    int finished = 0;
    int started = 0;
};

// A buffer that starts out with content. Tests pass temporaries that end with the constructor call
// and read the bytes back later, so this relies on SetMemorySource keeping bytes of its own.
struct DownloadBuf : IOBuffer {
    explicit DownloadBuf(const std::string& bytes) { SetMemorySource(bytes.data(), static_cast<int>(bytes.size())); }
};

bool Listed(const IOBuffer& b) { return DownloadingBuffers::Contains(&b); }

}  // namespace

// ---------------------------------------------------------------------------
// Blocking transfers and the scheme rule
// ---------------------------------------------------------------------------

TEST(Downloads, SchemeIsAddedUnlessTheUrlStartsWithHttp) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    struct Row {
        const char* url;
        const char* requested;
    };
    // No page is registered, so the downloads fail and only the requested address counts. The
    // start is compared with "http" ignoring case, which also lets "https" through, while "ht" is
    // too short to match.
    const Row rows[] = {
        {"example.org/x", "http://example.org/x"},
        {"HTTP://A/b", "HTTP://A/b"},
        {"https://x/y", "https://x/y"},
        {"HtTp://m", "HtTp://m"},
        {"ht", "http://ht"},
    };
    for (const Row& row : rows) {
        IOBuffer b;
        b.Download(String(row.url), nullptr);
        // Stops the test here if nothing was requested, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(net.Requests().empty());
        EXPECT_EQ(net.Requests().back(), row.requested) << row.url;
    }
    // A case-sensitive url compares exactly.
    String sensitive("HTTP://a/");
    // With the flag on, "HTTP" is no longer taken for "http", so the scheme is put in front a
    // second time.
    sensitive.mCaseSensitive = true;
    IOBuffer b;
    b.Download(sensitive, nullptr);
    EXPECT_EQ(net.Requests().back(), "http://HTTP://a/");
    // Assigning new text keeps the flag, so this is still an exact comparison, now with a matching
    // lower-case start.
    sensitive = "http://a/";
    b.Download(sensitive, nullptr);
    EXPECT_EQ(net.Requests().back(), "http://a/");
}

TEST(Downloads, BlockingDownloadFillsOrFailsCleanly) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    // The explicit length keeps the inner NUL; from the bare literal the page would be just "ab".
    net.pages["http://host/page"] = std::string("ab\0cd", 5);

    DownloadBuf b("old");
    // Starts at -1, a value the transfer never writes, so the check below proves that progress was
    // set.
    float progress = -1;
    b.Download(String("host/page"), &progress);
    EXPECT_EQ(Bytes(b), std::string("ab\0cd", 5));
    // Capacity counts the content alone, not the extra NUL byte checked on the next line.
    EXPECT_EQ(b.mCapacity, 5);
    EXPECT_EQ(b.mData[5], 0);  // the transfer's NUL after the content
    EXPECT_FALSE(b.mError);
    EXPECT_FALSE(Listed(b));
    EXPECT_EQ(b.mFlags & IOBuffer::kInFlight, 0);
    EXPECT_EQ(progress, 1.0f);

    testing::internal::CaptureStdout();
    b.Download(String("host/missing"), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "CURL FAILED TO DOWNLOAD\n");
    // The five bytes of the earlier page are gone: a failed download leaves the buffer empty and
    // does not keep the old content.
    EXPECT_EQ(b.mData, nullptr);
    EXPECT_EQ(b.mSize, 0);
    EXPECT_TRUE(b.mError);
    EXPECT_FALSE(Listed(b));
}

TEST(Downloads, DefaultHostHasNoNetwork) {
    TempRoot root;
    AppHost host(root);  // the default transfers: no network
    ScopedHost scoped(&host);
    IOBuffer b;
    b.Download(String("http://127.0.0.1:1/"), nullptr);
    EXPECT_EQ(b.mData, nullptr);
    EXPECT_TRUE(b.mError);
}

TEST(Uploads, BlockingUploadReplacesTheReplyOrItself) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);

    DownloadBuf body("form");
    IOBuffer reply;
    // With a reply buffer the answer goes there and the body is left as it was, ready to be sent
    // again.
    body.Upload(String("http://h/up"), &reply, nullptr);
    EXPECT_EQ(net.uploaded, "form");
    EXPECT_EQ(Bytes(reply), "ok:form");
    EXPECT_EQ(reply.mCursor, 0);
    EXPECT_EQ(Bytes(body), "form");
    EXPECT_FALSE(body.mError);

    // Without a reply buffer the body receives the answer itself, so its own content is lost after
    // sending.
    body.Upload(String("http://h/up"), nullptr, nullptr);
    EXPECT_EQ(Bytes(body), "ok:form");
    EXPECT_FALSE(body.mError);

    // A failed upload resets the receiver; the error still goes off.
    body.Upload(String("no-scheme/up"), nullptr, nullptr);
    EXPECT_EQ(net.Requests().back(), "no-scheme/up");  // no "http://" for uploads
    EXPECT_FALSE(body.mError);

    IOBuffer empty;
    // An empty body sends nothing, which shows as an unchanged number of requests.
    size_t before = net.Requests().size();
    empty.Upload(String("http://h/up"), nullptr, nullptr);
    EXPECT_EQ(net.Requests().size(), before);
}

// ---------------------------------------------------------------------------
// Background transfers
// ---------------------------------------------------------------------------

TEST(BackgroundDownloads, EmptyUrlFinishesBeforeReturning) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    DownloadBuf b("keep");
    // Set beforehand so that the finishing step, which clears it, leaves a visible trace even
    // though the content stays as it was.
    b.mError = true;
    float progress = 0;
    b.DownloadA(String(), &progress);
    EXPECT_FALSE(Listed(b));
    EXPECT_EQ(b.mFlags & IOBuffer::kInFlight, 0);
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(Bytes(b), "keep");
    EXPECT_FALSE(b.mError);

    bool called = false;
    // With an empty address the completion runs inside this call, on the caller's thread. Code
    // after DownloadA cannot assume that it runs later, and a lock held here must not be needed by
    // the completion.
    b.DownloadA(String(""), nullptr, [&](void* which) {
        called = which == &b;
        // Calling IsDownloadOK is what finishes the transfer and takes the buffer off the list, so
        // the completion has to do it.
        EXPECT_TRUE(static_cast<IOBuffer*>(which)->IsDownloadOK());
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(Listed(b));
    EXPECT_TRUE(net.Requests().empty());
}

TEST(BackgroundDownloads, DefaultFinishingStep) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.pages["http://srv/file"] = "payload";
    // The closed gate holds the worker, so the in-flight state below can be checked without racing
    // the end of the transfer.
    auto gate = net.GateFor("http://srv/file");

    IOBuffer b;
    b.DownloadA(String("srv/file"), nullptr);
    EXPECT_TRUE(b.IsInFlight());
    EXPECT_TRUE(Listed(b));
    // The error flag is on while the transfer runs and goes off on success, so by itself it does
    // not tell a failure from a wait.
    EXPECT_TRUE(b.mError);
    gate->Open();
    // A worker is counted after its completion has run, so from here on b can be read from this
    // thread without a lock.
    ASSERT_TRUE(net.WaitFinished(1));
    EXPECT_FALSE(b.IsInFlight());
    EXPECT_FALSE(Listed(b));
    EXPECT_EQ(Bytes(b), "payload");
    EXPECT_EQ(b.mCapacity, 7);
    EXPECT_FALSE(b.mError);
    EXPECT_FALSE(b.IsDownloadOK());  // already finished

    // A failed transfer finishes empty with error on.
    b.DownloadA(String("srv/none"), nullptr);
    ASSERT_TRUE(net.WaitFinished(2));
    EXPECT_FALSE(b.IsInFlight());
    EXPECT_EQ(b.mData, nullptr);
    EXPECT_TRUE(b.mError);
}

TEST(BackgroundDownloads, CallersCompletionAnswersTrueOnce) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.pages["http://srv/answer"] = "{\"ok\":true}";

    IOBuffer b;
    std::vector<bool> answers;
    std::string seen;
    b.DownloadA(String("http://srv/answer"), nullptr, [&](void* which) {
        // The first call finds the buffer waiting, finishes it and answers true. The second finds
        // it no longer waiting and answers false, so the result should be stored if it is needed
        // twice.
        bool first = IOBuffer::IsDownloadOK(which);
        if (first) seen = Bytes(*static_cast<IOBuffer*>(which));
        answers.push_back(first);
        answers.push_back(IOBuffer::IsDownloadOK(which));
    });
    // answers and seen are filled on the worker thread and may be read only after this wait.
    ASSERT_TRUE(net.WaitFinished(1));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(seen, "{\"ok\":true}");
    EXPECT_FALSE(b.mError);
    EXPECT_FALSE(Listed(b));
}

TEST(BackgroundDownloads, CompletionWithoutIsDownloadOkLeavesTheBufferListedUntilReleased) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.pages["http://srv/a"] = "A";
    // The list is shared by the whole program, so the test compares with a starting count and does
    // not assume zero.
    int before = DownloadingBuffers::Count();
    {
        IOBuffer b;
        // This completion never asks IsDownloadOK. The bytes arrive, but the buffer stays listed
        // with its error flag on until the destructor takes it off.
        b.DownloadA(String("srv/a"), nullptr, [](void*) {});
        ASSERT_TRUE(net.WaitFinished(1));
        EXPECT_TRUE(Listed(b));
        EXPECT_TRUE(b.mError);
        EXPECT_EQ(Bytes(b), "A");  // the bytes were handed over
    }
    EXPECT_EQ(DownloadingBuffers::Count(), before);
}

TEST(BackgroundDownloads, ReleasingABufferMidTransferIsSafe) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.pages["http://srv/slow"] = std::string(100000, 'z');
    auto gate = net.GateFor("http://srv/slow");

    // Starts at -1, so a 0 at the end proves that the completion did run and was told no. It is
    // atomic because the worker writes it.
    std::atomic<int> answer{-1};
    auto* b = new IOBuffer;
    b->DownloadA(String("srv/slow"), nullptr, [&answer](void* which) {
        // Only the list is consulted; the released buffer is never touched.
        answer = IOBuffer::IsDownloadOK(which) ? 1 : 0;
    });
    // The gate is still closed, so the buffer is certainly gone before the transfer tries to
    // deliver into it.
    delete b;
    gate->Open();
    ASSERT_TRUE(net.WaitFinished(1));
    EXPECT_EQ(answer.load(), 0);

    // Default finishing step on a released buffer: the bytes are freed by the
    // transfer (the leak checker of the sanitizer build watches this).
    auto gate2 = net.GateFor("http://srv/slow2");
    net.pages["http://srv/slow2"] = "x";
    auto* c = new IOBuffer;
    c->DownloadA(String("srv/slow2"), nullptr);
    delete c;
    gate2->Open();
    ASSERT_TRUE(net.WaitFinished(2));
}

TEST(BackgroundDownloads, ARestartedBufferIgnoresTheEarlierTransfer) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.pages["http://srv/old"] = "old";
    net.pages["http://srv/new"] = "new";
    auto oldGate = net.GateFor("http://srv/old");
    auto newGate = net.GateFor("http://srv/new");

    IOBuffer b;
    b.DownloadA(String("srv/old"), nullptr);
    b.DownloadA(String("srv/new"), nullptr);  // resets: the old transfer is no longer awaited
    oldGate->Open();
    // The old transfer ends while b is listed for the new one. Being on the list is therefore not
    // enough: a transfer must also be the one that the buffer is waiting for, or "old" would be
    // delivered here.
    ASSERT_TRUE(net.WaitFinished(1));
    EXPECT_TRUE(b.IsInFlight());
    EXPECT_EQ(b.mData, nullptr);
    newGate->Open();
    ASSERT_TRUE(net.WaitFinished(2));
    EXPECT_FALSE(b.IsInFlight());
    EXPECT_EQ(Bytes(b), "new");
}

TEST(BackgroundDownloads, NothingFinishesWhileTheApplicationQuits) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.pages["http://srv/q"] = "q";
    // While the host reports that it is quitting, IsDownloadOK answers false and the default
    // finishing step leaves the buffer waiting.
    net.quitting = true;
    IOBuffer b;
    b.DownloadA(String("srv/q"), nullptr);
    ASSERT_TRUE(net.WaitFinished(1));
    EXPECT_TRUE(b.IsInFlight());
    EXPECT_TRUE(Listed(b));
    EXPECT_TRUE(b.mError);
    EXPECT_FALSE(b.IsDownloadOK());
    net.quitting = false;
    // The bytes had been handed over already, so the same call now succeeds without another
    // transfer.
    EXPECT_TRUE(b.IsDownloadOK());
    EXPECT_EQ(Bytes(b), "q");
    EXPECT_FALSE(b.mError);

    net.app = false;  // no application: nothing finishes either
    IOBuffer c;
    // An empty address normally finishes before the call returns; without an application even that
    // case stays listed.
    c.DownloadA(String(), nullptr);
    EXPECT_TRUE(Listed(c));
    // Resetting is another way off the list, besides finishing, a new source and destruction.
    c.Reset(true);
    EXPECT_FALSE(Listed(c));
}

TEST(BackgroundUploads, ReplyIsFilledAndTheBodyMayBeReleased) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);

    DownloadBuf body("score=5");
    IOBuffer reply;
    body.UploadA(String("srv/runs"), &reply, nullptr);
    ASSERT_TRUE(net.WaitFinished(1));
    // The background form adds the scheme, whereas the blocking Upload passes its address on
    // unchanged.
    EXPECT_EQ(net.Requests().back(), "http://srv/runs");
    EXPECT_EQ(Bytes(reply), "ok:score=5");
    // "ok:" is 3 bytes and "score=5" is 7, and the closing NUL is again not counted.
    EXPECT_EQ(reply.mCapacity, 10);
    EXPECT_EQ(reply.mCursor, 0);
    EXPECT_FALSE(body.IsInFlight());
    EXPECT_FALSE(body.mError);
    EXPECT_EQ(Bytes(body), "score=5");

    // The body is sent from a copy: releasing it mid-upload is safe, and the
    // reply is left alone once the body no longer waits.
    auto gate = net.GateFor("http://srv/slow");
    auto* sender = new DownloadBuf("big body");
    IOBuffer untouched;
    sender->UploadA(String("srv/slow"), &untouched, nullptr);
    delete sender;
    gate->Open();
    ASSERT_TRUE(net.WaitFinished(2));
    EXPECT_EQ(net.uploaded, "big body");
    EXPECT_EQ(untouched.mData, nullptr);

    // Empty url or empty body: finished at once.
    float progress = 0;
    IOBuffer nothing;
    // The sender has no content, so no worker starts. Progress goes straight to 1 and the buffer
    // is not left waiting.
    nothing.UploadA(String("srv/x"), &reply, &progress);
    EXPECT_EQ(progress, 1.0f);
    EXPECT_FALSE(nothing.IsInFlight());
}

TEST(BackgroundDownloads, SetDownloadingAndReleaseKeepTheListExact) {
    int before = DownloadingBuffers::Count();
    {
        IOBuffer b;
        b.SetDownloading(true);
        // A repeated call must not add a second entry, or a single removal would leave a stale
        // pointer in the list.
        b.SetDownloading(true);
        EXPECT_EQ(DownloadingBuffers::Count(), before + 1);
        EXPECT_EQ(b.mFlags & IOBuffer::kInFlight, IOBuffer::kInFlight);
        b.SetDownloading(false);
        EXPECT_FALSE(Listed(b));
        EXPECT_EQ(b.mFlags & IOBuffer::kInFlight, 0);
        b.SetDownloading(true);
        b.SetMemorySource("x", 1);  // a source leaves the list
        EXPECT_FALSE(Listed(b));
        // Left on the list on purpose, so that the destructor has to remove it before the final
        // count.
        b.SetDownloading(true);
    }
    EXPECT_EQ(DownloadingBuffers::Count(), before);
}

// ---------------------------------------------------------------------------
// Cloud store
// ---------------------------------------------------------------------------

TEST(CloudStore, LoadSaveAndList) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);

    DownloadBuf b("settings");
    // With false the save is queued under the key; with true, as below, it is stored at once and
    // can be loaded straight away.
    EXPECT_TRUE(b.CloudSave(String("/later"), false));
    EXPECT_EQ(host.queued["/later"], "settings");
    EXPECT_TRUE(b.CloudSave(String("/now"), true));

    IOBuffer loaded;
    EXPECT_TRUE(loaded.CloudLoad(String("/now")));
    EXPECT_EQ(Bytes(loaded), "settings");
    EXPECT_EQ(loaded.mCapacity, 8);
    EXPECT_FALSE(loaded.mError);
    EXPECT_FALSE(loaded.CloudLoad(String("/missing")));
    // A missing key empties the buffer and sets the error flag, so earlier content does not
    // survive a failed load.
    EXPECT_EQ(loaded.mSize, 0);
    EXPECT_TRUE(loaded.mError);

    Array<String> keys;
    EnumCloud(keys);
    // One key, because "/later" is still in the queue and has not been stored.
    ASSERT_EQ(keys.mSize, 1);
    EXPECT_STREQ(keys[0].c(), "/now");

    struct NoCloud : AppHost {
        using AppHost::AppHost;
        bool HasCloud() override { return false; }
    } none(root);
    // Takes the place of the first host until the end of the test; being declared later, it is
    // undone first.
    ScopedHost without(&none);
    DownloadBuf kept("kept");
    // Without a cloud the call returns false before touching the buffer, unlike a missing key,
    // which empties it.
    EXPECT_FALSE(kept.CloudLoad(String("/now")));
    EXPECT_EQ(Bytes(kept), "kept");
    EXPECT_FALSE(kept.CloudSave(String("/now"), true));
    Array<String> nothing;
    EnumCloud(nothing);
    EXPECT_EQ(nothing.mSize, 0);
}

// ---------------------------------------------------------------------------
// Downloaded files
// ---------------------------------------------------------------------------

TEST(DownloadFiles, KeepsTheFileAndMarkerOnlyAfterSuccess) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.pages["http://srv/pic.png"] = "PNGDATA";

    int doneCalls = 0;
    void* doneData = nullptr;
    // Only the address of tag matters; it has to reach the callback unchanged as its data
    // argument.
    int tag = 0;
    auto done = [&](void* d) {
        ++doneCalls;
        doneData = d;
    };
    float progress = 0;
    // Returns the buffer at once, still to be filled. The work is done by a downloader that
    // advances when the host pumps its updates.
    auto buffer = DownloadFile(String("srv/pic.png"), String("cache://pic.png"), String("v1"), &progress, done, &tag);
    ASSERT_EQ(net.updates.mCount, 1);
    EXPECT_FALSE(std::filesystem::exists(root.Real("cache", "pic.png.v1")));  // no marker before the download
    // The first update starts the transfer. The next one, after the worker has ended, writes the
    // file and its marker, calls done and lowers the pending count.
    net.PumpUpdate();
    EXPECT_EQ(gPendingDownloadCount, 1);
    ASSERT_TRUE(net.WaitFinished(1));
    net.PumpUpdate();
    EXPECT_EQ(net.updates.mCount, 0);
    EXPECT_EQ(gPendingDownloadCount, 0);
    EXPECT_EQ(Bytes(*buffer), "PNGDATA");
    EXPECT_EQ(ReadReal(root.Real("cache", "pic.png")), "PNGDATA");
    // The marker is named after the file plus a dot and the version, and it holds the version
    // text. A different version therefore looks for another marker.
    EXPECT_EQ(ReadReal(root.Real("cache", "pic.png.v1")), "v1");
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(doneData, &tag);

    // Same version again: at once from disk, nothing fetched, done not called.
    progress = 0;
    auto again = DownloadFile(String("srv/pic.png"), String("cache://pic.png"), String("v1"), &progress, done, &tag);
    EXPECT_EQ(Bytes(*again), "PNGDATA");
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(net.updates.mCount, 0);
    // Still the single request from before, so the second call was served from disk.
    EXPECT_EQ(net.Requests().size(), 1u);
    EXPECT_EQ(doneCalls, 1);

    // A failed download writes neither file nor marker, so the next call fetches again.
    auto failed = DownloadFile(String("srv/gone.png"), String("cache://gone.png"), String("v1"), nullptr, done, &tag);
    net.PumpUpdate();
    ASSERT_TRUE(net.WaitFinished(2));
    net.PumpUpdate();
    // done is called after a failure too, so a callback must look at the buffer's mError before
    // using the content.
    EXPECT_EQ(doneCalls, 2);
    EXPECT_TRUE(failed->mError);
    EXPECT_FALSE(std::filesystem::exists(root.Real("cache", "gone.png")));
    EXPECT_FALSE(std::filesystem::exists(root.Real("cache", "gone.png.v1")));
    DownloadFile(String("srv/gone.png"), String("cache://gone.png"), String("v1"), nullptr, {}, nullptr);
    EXPECT_EQ(net.updates.mCount, 1);
    // Runs this last download to its end, because the pending count is global and would otherwise
    // carry over into the next test.
    net.PumpUpdate();
    ASSERT_TRUE(net.WaitFinished(3));
    net.PumpUpdate();
    EXPECT_EQ(gPendingDownloadCount, 0);
}

TEST(DownloadFiles, AtMostThreeRunAtOnce) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    std::vector<std::shared_ptr<Gate>> gates;
    for (int i = 1; i <= 4; ++i) {
        std::string url = "http://srv/" + std::to_string(i);
        net.pages[url] = "file " + std::to_string(i);
        gates.push_back(net.GateFor(url));
    }
    std::vector<SmartPointer<IOBuffer>> buffers;
    for (int i = 1; i <= 4; ++i) {
        std::string n = std::to_string(i);
        buffers.push_back(DownloadFile(String(("srv/" + n).c_str()), String(("cache://f" + n).c_str()), String("v"),
                                       nullptr, {}, nullptr));
    }
    net.PumpUpdate();
    // started rises on the calling thread, so it can be checked right after the update without
    // waiting for workers. The fourth download is queued, not refused.
    EXPECT_EQ(net.started, 3);
    EXPECT_EQ(gPendingDownloadCount, 3);
    net.PumpUpdate();  // nothing has ended yet
    EXPECT_EQ(net.started, 3);

    gates[0]->Open();
    // Only the first gate is open, so the one finished worker must be the first download.
    ASSERT_TRUE(net.WaitFinished(1));
    net.PumpUpdate();  // the first ends, the fourth starts
    EXPECT_EQ(net.started, 4);
    // One ended and one started in the same update: 3 - 1 + 1 is again 3.
    EXPECT_EQ(gPendingDownloadCount, 3);

    for (auto& gate : gates) gate->Open();
    ASSERT_TRUE(net.WaitFinished(4));
    net.PumpUpdate();
    EXPECT_EQ(net.updates.mCount, 0);
    EXPECT_EQ(gPendingDownloadCount, 0);
    std::vector<std::string> requested = net.Requests();
    // The workers record their requests in whatever order they happen to run, so the list is
    // sorted before comparing.
    std::sort(requested.begin(), requested.end());
    EXPECT_EQ(requested, (std::vector<std::string>{"http://srv/1", "http://srv/2", "http://srv/3", "http://srv/4"}));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Bytes(*buffers[i - 1]), "file " + std::to_string(i));
        EXPECT_EQ(ReadReal(root.Real("cache", "f" + std::to_string(i))), "file " + std::to_string(i));
    }
    // Two updates later the list has destroyed the killed downloaders.
    net.PumpUpdate();
    net.PumpUpdate();
    // A count of 1 is the vector's own pointer, which shows that no downloader still holds the
    // buffer.
    for (const auto& buffer : buffers) EXPECT_EQ(buffer.UseCount(), 1);
}

TEST(DownloadFiles, WithoutAnApplicationNothingIsFetched) {
    TempRoot root;
    FakeNet net(root);
    ScopedHost scoped(&net);
    net.app = false;
    net.pages["http://srv/x"] = "x";
    SmartPointer<IOBuffer> buffer =
        DownloadFile(String("srv/x"), String("cache://x"), String("v"), nullptr, {}, nullptr);
    // The caller still gets a valid, empty buffer, so it need not test for null, but nothing will
    // ever fill it.
    ASSERT_FALSE(buffer.IsNull());
    EXPECT_EQ(buffer.UseCount(), 1);  // no downloader holds it
    EXPECT_EQ(net.updates.mCount, 0);
    net.PumpUpdate();
    EXPECT_EQ(net.started, 0);
    EXPECT_EQ(buffer->mSize, 0);
}

// ---------------------------------------------------------------------------
// A real transfer over the loopback interface
// ---------------------------------------------------------------------------

namespace {

// A minimal blocking HTTP/1.0 GET, for 127.0.0.1 only.
bool LoopbackGet(const std::string& url, std::string& body) {
    const std::string prefix = "http://127.0.0.1:";
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    if (url.rfind(prefix, 0) != 0) return false;
    size_t slash = url.find('/', prefix.size());
    int port = std::atoi(url.substr(prefix.size(), slash - prefix.size()).c_str());
    std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // Limits a single receive to 10 seconds. A silent server then ends the read loop and does not
    // block the worker for good.
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    // HTTP/1.0 without keep-alive makes the server close the connection after its answer, so the
    // end of the stream marks the end of the body and no length header has to be parsed.
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // A partial send counts as a failure: the read loop is skipped and the empty response is
    // rejected below.
    bool sent = send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size());
    std::string response;
    char chunk[8192];
    ssize_t n;
    while (sent && (n = recv(fd, chunk, sizeof chunk, 0)) > 0) response.append(chunk, static_cast<size_t>(n));
    close(fd);
    size_t headerEnd = response.find("\r\n\r\n");
    // This check has to come first: comparing at offset 9 on the next line would throw if the
    // response were shorter than that.
    if (response.compare(0, 9, "HTTP/1.0 ") != 0 && response.compare(0, 9, "HTTP/1.1 ") != 0) return false;
    if (headerEnd == std::string::npos || response.compare(9, 3, "200") != 0) return false;
    // Skips the four bytes of the blank line that ends the headers.
    body = response.substr(headerEnd + 4);
    return true;
}

struct LoopbackNet : FakeNet {
    using FakeNet::FakeNet;
    // Replaces the pages in memory with a real request, so gates and the request log play no part
    // here. The fetched body still goes through Serve, which keeps the ownership and closing NUL
    // the same.
    bool Download(const char* url, char** bytes, int* count, float* progress) override {
        if (progress) *progress = 0.0f;
        std::string body;
        if (!LoopbackGet(url, body)) {
            std::printf("CURL FAILED TO DOWNLOAD\n");
            *bytes = nullptr;
            *count = 0;
            return false;
        }
        std::map<std::string, std::string> page{{url, body}};
        return Serve(page, url, bytes, count, progress);
    }
};

// python3 -m http.server on a free loopback port, stopped by the destructor.
struct PythonServer {
    // -1 means there is no child to stop; Ready also sets it back to -1 once the child has been
    // collected.
    pid_t pid = -1;
    int port = 0;
    explicit PythonServer(const std::string& folder) {
        int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Binding to port 0 lets the system choose a free port, and getsockname reads back which
        // one it was. If either call fails, port stays 0 and no child is started.
        if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        // The probe must be closed before the server starts, since both would otherwise want the
        // same port.
        close(probe);
        if (port == 0) return;
        std::string portText = std::to_string(port);
        pid = fork();
        if (pid == 0) {
            FILE* quiet = std::freopen("/dev/null", "w", stderr);
            (void)quiet;
            quiet = std::freopen("/dev/null", "w", stdout);
            execlp("python3", "python3", "-m", "http.server", portText.c_str(), "--bind", "127.0.0.1", "--directory",
                   folder.c_str(), static_cast<char*>(nullptr));
            // Reached only if the program could not be started. _exit ends the child without
            // running the parent's exit handlers or flushing its copied output buffers a second
            // time.
            _exit(127);
        }
    }
    // Waits until the server answers (bounded).
    bool Ready() {
        if (pid <= 0) return false;
        // 200 tries with 50 ms between them give the server about 10 seconds.
        for (int i = 0; i < 200; ++i) {
            int status;
            // Notices a server that has already ended, for example because the port was taken. The
            // child is collected by this call, so pid is cleared to keep the destructor from
            // signalling a number that may belong to another process.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (up) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    ~PythonServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Collects the stopped child, so it is not left behind as a zombie.
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

TEST(LoopbackDownload, DownloadAFetchesAFileFromPythonHttpServer) {
    // Tries the import and not just the command, so a machine without the module skips the test
    // and does not fail it.
    if (system("python3 -c 'import http.server' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
    TempRoot root;
    std::string content;
    // Since 7 is odd, the pattern runs through all 256 byte values, NUL included, before it
    // repeats. At 70,000 bytes it also needs at least nine reads of 8,192.
    for (int i = 0; i < 70000; ++i) content += static_cast<char>((i * 7) & 0xFF);
    WriteReal(root.dir / "www" / "level.bin", content);
    PythonServer server((root.dir / "www").string());
    ASSERT_TRUE(server.Ready()) << "the local server did not start";

    LoopbackNet net(root);
    ScopedHost scoped(&net);
    std::string base = "127.0.0.1:" + std::to_string(server.port);

    IOBuffer b;
    float progress = 0;
    b.DownloadA(String((base + "/level.bin").c_str()), &progress);
    ASSERT_TRUE(net.WaitFinished(1));
    EXPECT_FALSE(b.IsInFlight());
    EXPECT_FALSE(b.mError);
    EXPECT_EQ(b.mSize, 70000);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both 70,000-byte strings.
    EXPECT_TRUE(Bytes(b) == content);
    EXPECT_EQ(progress, 1.0f);

    testing::internal::CaptureStdout();
    IOBuffer missing;
    // The file does not exist, so the server answers with a status other than 200 and LoopbackGet
    // reports a failure.
    missing.DownloadA(String(("http://" + base + "/nothing.bin").c_str()), nullptr);
    ASSERT_TRUE(net.WaitFinished(2));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CURL FAILED TO DOWNLOAD\n");
    EXPECT_EQ(missing.mData, nullptr);
    EXPECT_TRUE(missing.mError);
    EXPECT_FALSE(missing.IsInFlight());
}
