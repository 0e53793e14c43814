// Queries over the network against the fixture service on 127.0.0.1: the
// base address, GETs and form uploads as they arrive, the reply and the
// thread it lands on, failed transfers, a reply reset mid-transfer, chains
// counted in the fixture's log, and the worker entry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/comm/kesp_comm.h"
#include "game/online/json.h"
#include "tests/comm/kcomm_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/backend_fixture.h"

namespace {

using backend_fixture::BackendFixture;
using KComm::MarrowickQuery;
using KComm::QueryRef;
using kcomm_support::Reply;
using kcomm_support::WaitDone;

Json Parsed(const std::string& line) {
    Json value;
    EXPECT_TRUE(ParseJson(line, value)) << line;
    return value;
}

// Waits (bounded) until count references are left.
bool HeldOnlyBy(const QueryRef& q, int count) {
    for (int i = 0; i < 400; ++i) {
        if (q.UseCount() == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Runs a BackendFixture on loopback for each test. Page stores what the fixture serves, Query
// builds a request for it, and Paths reads back what the fixture logged. A test usually sends a
// query, waits for mDone, and then compares the query's reply with the log entry.
class KCommNetwork : public kcomm_support::KCommTest {
protected:
    void SetUp() override {
        // The base class goes first because the fixture directory is built from its mRoot.
        KCommTest::SetUp();
        mFixture = std::make_unique<BackendFixture>(mRoot + "/fixture");
        // A fatal failure here makes gtest skip the test body, so tests can use mFixture without
        // checking it.
        ASSERT_TRUE(mFixture->Ready());
        // The trailing slash lets tests append a page name directly, as in mBase + "a.jsp".
        mBase = "http://127.0.0.1:" + std::to_string(mFixture->Port()) + "/";
    }
    void TearDown() override {
        // The fixture works inside mRoot, so it is shut down before the base class tears down.
        mFixture.reset();
        KCommTest::TearDown();
    }
    void Page(const std::string& name, const std::string& bytes) { mFixture->Put("pages/" + name, bytes); }
    // Returns the logged paths in log order, query string included. It does not wait for requests
    // to come in, so a caller must first know that the ones it expects have been made.
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (const std::string& line : mFixture->Requests()) paths.push_back(Parsed(line)["path"].text);
        return paths;
    }
    QueryRef Query(const std::string& url, const std::string& body = "") {
        QueryRef q(new MarrowickQuery);
        q->mURL = url.c_str();
        // An empty body leaves mPost untouched, and such a query goes out as a GET. With bytes in
        // mPost it becomes a form upload.
        if (!body.empty()) q->mPost.WriteRaw(body.data(), static_cast<int>(body.size()));
        return q;
    }

    std::unique_ptr<BackendFixture> mFixture;
    std::string mBase;
};

TEST_F(KCommNetwork, ARelativeURLIsFetchedUnderTheBase) {
    Page("getcomments.jsp", "first comment");
    KComm::SetURL(mBase.c_str());
    QueryRef q = Query("getcomments.jsp?id=42&x=a%20b");
    const std::thread::id main = std::this_thread::get_id();
    // Starts as the main thread's id, so the later inequality fails if the finish hook did not
    // run, as well as if it ran on this thread. doneBeforeFinish starts as true for the same
    // reason.
    std::thread::id finishedOn = main;
    bool doneBeforeFinish = true;
    std::string replyAtFinish;
    q->mOnFinish = [&](QueryRef r) {
        finishedOn = std::this_thread::get_id();
        doneBeforeFinish = r->mDone.load();
        replyAtFinish = Reply(r);
    };
    // Left-over bytes from before the send. The reply must come out as "first comment" alone, so
    // the send has to clear them.
    q->mResult.WriteRaw("stale", 5);
    KComm::KCCompatibleSend(q);
    // The send rewrites mURL itself, and does so before returning, so this needs no wait.
    EXPECT_STREQ(q->mURL.c(), (mBase + "getcomments.jsp?id=42&x=a%20b").c_str());
    ASSERT_TRUE(WaitDone(q));
    EXPECT_EQ(Reply(q), "first comment");
    // The cursor is back at the start, ready for a reader to take the reply from its first byte.
    EXPECT_EQ(q->mResult.mCursor, 0);
    EXPECT_FLOAT_EQ(q->mProgress.load(), 1.0f);
    EXPECT_NE(finishedOn, main);
    EXPECT_FALSE(doneBeforeFinish);
    EXPECT_EQ(replyAtFinish, "first comment");
    // Neither the buffer nor the transfer holds the query once it is over.
    EXPECT_TRUE(q->mResult.mQuery.IsNull());
    EXPECT_TRUE(HeldOnlyBy(q, 1));
    ASSERT_TRUE(mFixture->WaitRequests(1));
    Json entry = Parsed(mFixture->Requests()[0]);
    EXPECT_EQ(entry["method"].text, "GET");
    EXPECT_EQ(entry["path"].text, "/getcomments.jsp?id=42&x=a%20b");
    // The fixture splits the query string into name and value pairs with the escapes decoded:
    // id=42 is pair 0, and x=a%20b is pair 1 with the value "a b". The path entry above keeps the
    // escaped text.
    ASSERT_EQ(entry["query"].items.size(), 2u);
    EXPECT_EQ(entry["query"][size_t(1)][size_t(0)].text, "x");
    EXPECT_EQ(entry["query"][size_t(1)][size_t(1)].text, "a b");
}

TEST_F(KCommNetwork, AURLThatBeginsWithTheBaseInAnotherCaseIsLeftAlone) {
    Page("a.jsp", "A");
    // Scheme in capitals, the rest as in the base. The prefix comparison ignores case here, so the
    // URL counts as already absolute and goes out unchanged.
    std::string upper = "HTTP://127.0.0.1:" + std::to_string(mFixture->Port()) + "/a.jsp";
    KComm::SetURL(mBase.c_str());
    QueryRef q = Query(upper);
    KComm::KCCompatibleSend(q);
    EXPECT_STREQ(q->mURL.c(), upper.c_str());
    ASSERT_TRUE(WaitDone(q));
    EXPECT_EQ(Reply(q), "A");
    // A case-sensitive URL gets the base in front after all.
    QueryRef exact = Query("a.jsp");
    exact->mURL = String(upper.c_str());
    exact->mURL.mCaseSensitive = true;
    KComm::SetURL("http://127.0.0.1:1/");
    KComm::KCCompatibleSend(exact);
    EXPECT_STREQ(exact->mURL.c(), ("http://127.0.0.1:1/" + upper).c_str());
    ASSERT_TRUE(WaitDone(exact));
}

TEST_F(KCommNetwork, ABodyArrivesAsAMultipartFormUpload) {
    Page("senddata.jsp", "stored");
    KComm::SetURL(mBase.c_str());
    // The length is passed explicitly because the literal holds a zero byte: 5 for "level", 1 for
    // the zero, 5 for "bytes" and 1 for 0xff make 12. Without it the string would stop after
    // "level".
    const std::string body("level\0bytes\xff", 12);
    QueryRef q = Query("senddata.jsp?id=7&name=lev", body);
    KComm::KCCompatibleSend(q);
    ASSERT_TRUE(WaitDone(q));
    EXPECT_EQ(Reply(q), "stored");
    EXPECT_EQ(q->mResult.mCursor, 0);
    EXPECT_TRUE(q->mPost.mQuery.IsNull());
    ASSERT_TRUE(mFixture->WaitRequests(1));
    Json entry = Parsed(mFixture->Requests()[0]);
    EXPECT_EQ(entry["method"].text, "POST");
    EXPECT_EQ(entry["path"].text, "/senddata.jsp?id=7&name=lev");
    EXPECT_EQ(entry["content_type"].text.rfind("multipart/form-data; boundary=", 0), 0u);
    const Json& parts = entry["parts"];
    // One part for the uploaded bytes plus one for each URL parameter, here id and name. The
    // upload comes first and the parameters follow in URL order, which is why the loop below reads
    // parts[i + 1].
    ASSERT_EQ(parts.items.size(), 3u);
    EXPECT_EQ(parts[size_t(0)]["name"].text, "upload_file");
    EXPECT_EQ(parts[size_t(0)]["filename"].text, "file.dat");
    EXPECT_EQ(parts[size_t(0)]["type"].text, "application/octet-stream");
    EXPECT_EQ(parts[size_t(0)]["size"].text, "12");
    struct Field {
        const char* name;
        const char* value;
    } fields[] = {{"id", "7"}, {"name", "lev"}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(parts[i + 1]["name"].text, fields[i].name);
        EXPECT_EQ(parts[i + 1]["value"].text, fields[i].value);
        // A null filename marks a plain form field, as opposed to the file part at index 0.
        EXPECT_EQ(parts[i + 1]["filename"].type, JsonNull);
    }
}

// The fixture parses the client's form as it parses curl's own -F upload.
TEST_F(KCommNetwork, TheFormMatchesCurlsOwnUpload) {
    if (std::system("curl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no curl command";
    Page("form.jsp", "ok");
    const std::string body = "form body bytes";
    QueryRef q = Query(mBase + "form.jsp?id=7&name=lev", body);
    KComm::KCCompatibleSend(q);
    ASSERT_TRUE(WaitDone(q));
    std::string file = mRoot + "/file.dat";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before curl opens it.
    std::ofstream(file, std::ios::binary) << body;
    // The part type is spelled out so that it does not depend on curl's own choice, and --noproxy
    // '*' keeps a proxy set in the environment from catching the loopback request.
    std::string command = "curl -s -o /dev/null --noproxy '*' -F 'upload_file=@" + file +
                          ";type=application/octet-stream' -F id=7 -F name=lev '" + mBase + "form.jsp?id=7&name=lev'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(mFixture->WaitRequests(2));
    std::vector<std::string> lines = mFixture->Requests();
    // Our query was done before curl started, so its entry is the first of the two.
    Json ours = Parsed(lines[0]), theirs = Parsed(lines[1]);
    ASSERT_EQ(ours["parts"].items.size(), theirs["parts"].items.size());
    for (size_t i = 0; i < ours["parts"].items.size(); ++i) {
        for (const char* key : {"name", "filename", "size", "sha256", "value"})
            EXPECT_EQ(ours["parts"][i][key].text, theirs["parts"][i][key].text) << i << " " << key;
    }
    EXPECT_EQ(ours["parts"][size_t(0)]["type"].text, theirs["parts"][size_t(0)]["type"].text);
}

TEST_F(KCommNetwork, AFailedTransferFinishesWithWhateverArrived) {
    // A null fault means the failure comes from the address itself, a port that refuses
    // connections. The other rows tell the fixture how to misbehave for one path.
    struct Case {
        const char* name;
        std::string url;
        const char* fault;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(platformtest::LoopbackServer::RefusingPort()) + "/x.jsp",
         nullptr},
        {"status 500", mBase + "e500.jsp", R"({"/e500.jsp": {"status": 500, "body": "oops"}})"},
        {"cut off", mBase + "cut.jsp", R"({"/cut.jsp": {"cut": true}})"},
        {"closed", mBase + "closed.jsp", R"({"/closed.jsp": {"close": true}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) mFixture->Faults(c.fault);
        QueryRef q = Query(c.url);
        int finished = 0;
        q->mOnFinish = [&finished](QueryRef) { ++finished; };
        KComm::KCCompatibleSend(q);
        ASSERT_TRUE(WaitDone(q));
        // A failed transfer still runs the finish hook, exactly once. The hook runs before mDone
        // is set, so the plain int can be read after WaitDone.
        EXPECT_EQ(finished, 1);
        EXPECT_FLOAT_EQ(q->mProgress.load(), 1.0f);
        EXPECT_EQ(q->mResult.mCursor, 0);
        // No data means the error flag stays set.
        if (Reply(q).empty()) {
            EXPECT_TRUE(q->mResult.mError);
        }
    }
}

// Restores the transfer caps and limits it lowered.
class KCommLimits : public KCommNetwork {
protected:
    void TearDown() override {
        // These limits are globals shared by the whole test program, so a lowered value would
        // carry over into later tests. They are written as literals, not saved beforehand, and
        // must match what the other tests expect. 64u << 20 is 67108864 bytes.
        Network_Core::gMaxReplyBytes = 64u << 20;
        Network_Core::gDownloadTotalSeconds = 120;
        KCommNetwork::TearDown();
    }
};

TEST_F(KCommLimits, AReplyOverTheCapFinishesEmptyWithTheErrorFlag) {
    Network_Core::gMaxReplyBytes = 1000;
    Page("fits.jsp", std::string(1000, 'f'));
    mFixture->Faults(R"({"/big.jsp": {"oversize": 5000}, "/bigup.jsp": {"oversize": 5000}})");
    // The cap is inclusive: 1000 bytes against a cap of 1000 arrive whole. A 5000-byte reply is
    // dropped entirely, not cut to 1000, for a GET and for an upload alike.
    struct Case {
        const char* page;
        const char* body;
        size_t want;
    } cases[] = {{"fits.jsp", "", 1000}, {"big.jsp", "", 0}, {"bigup.jsp", "BODY", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        QueryRef q = Query(mBase + c.page, c.body);
        KComm::KCCompatibleSend(q);
        ASSERT_TRUE(WaitDone(q));
        EXPECT_EQ(Reply(q).size(), c.want);
        EXPECT_FLOAT_EQ(q->mProgress.load(), 1.0f);
        if (c.want == 0) {
            EXPECT_TRUE(q->mResult.mError);
        }
    }
}

TEST_F(KCommLimits, AHangingServerIsGivenUpAfterTheTimeLimit) {
    Network_Core::gDownloadTotalSeconds = 1;
    mFixture->Faults(R"({"/hang.jsp": {"hang": true}})");
    QueryRef q = Query(mBase + "hang.jsp");
    KComm::KCCompatibleSend(q);
    // The wait is given far more room than the one-second limit, so a slow machine does not fail
    // the test.
    ASSERT_TRUE(WaitDone(q, 15));
    EXPECT_EQ(Reply(q), "");
    EXPECT_TRUE(q->mResult.mError);
}

TEST_F(KCommNetwork, AReplyResetDuringTheTransferLeavesTheQueryUnfinished) {
    Page("slow.jsp", "late");
    mFixture->Faults(R"({"/slow.jsp": {"delay": 1}})");
    QueryRef q = Query(mBase + "slow.jsp");
    int finished = 0, completions = 0;
    q->mOnFinish = [&finished](QueryRef) { ++finished; };
    // The completion is kept by a Pending that the application's update list drives, which is why
    // the loop below calls Update.
    KComm::FireAndForget(q, [&completions](QueryRef) { ++completions; });
    KComm::KCCompatibleSend(q);
    // The request must have reached the server before the reset, otherwise the reset would not
    // fall in the middle of a transfer.
    ASSERT_TRUE(mFixture->WaitRequests(1));
    // Cuts the tie between buffer and transfer. The late answer then has nowhere to go, so the
    // query stays undone and neither hook runs.
    q->mResult.Reset(true);
    // The answer comes a second later and is dropped.
    for (int i = 0; i < 60; ++i) {
        mApp->mUpdateList.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(q->mDone.load());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Reply(q), "");
    // The test and the Pending hold it; the disowned transfer let go.
    EXPECT_TRUE(HeldOnlyBy(q, 2));
    EXPECT_TRUE(q->mResult.mQuery.IsNull());
}

// Three queries to the fixture, chained.
class KCommChains : public KCommNetwork {
protected:
    // Links three queries and counts the finish calls of each. The array references fix the size
    // at three. The hooks keep a reference to finished, so the caller's array must outlive the
    // transfers.
    void Chain(QueryRef (&q)[3], int (&finished)[3]) {
        for (int i = 0; i < 3; ++i) {
            std::string name = "c" + std::to_string(i) + ".jsp";
            Page(name, "reply" + std::to_string(i));
            q[i] = Query(mBase + name);
            // The index is captured by value because the loop variable is gone when the hook runs.
            q[i]->mOnFinish = [&finished, i](QueryRef) { ++finished[i]; };
        }
        q[0]->mNext = q[1];
        q[1]->mNext = q[2];
    }
};

TEST_F(KCommChains, AChainRunsQueryByQuery) {
    QueryRef q[3];
    int finished[3] = {0, 0, 0};
    Chain(q, finished);
    KComm::KCCompatibleSend(q[0]);
    // Waiting for the last query is enough, since a query is sent after the one before it has
    // finished.
    ASSERT_TRUE(WaitDone(q[2]));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/c0.jsp", "/c1.jsp", "/c2.jsp"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(finished[i], 1);
        EXPECT_EQ(Reply(q[i]), "reply" + std::to_string(i));
    }
}

TEST_F(KCommChains, ARefusingChainTestGivesUpTheRest) {
    // Either refusal is enough to stop the chain. The second row shows that a yes from the chain
    // test does not override a no from mContinue.
    struct Case {
        const char* name;
        bool continueAnswer;
        bool chainAnswer;
    } cases[] = {{"chain test no", true, false}, {"continue no, chain test yes", false, true}};
    // Static because the chain tests below are lambdas without captures, turned into plain
    // function pointers.
    static int chainCalls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the fixture's log so that Paths shows this case alone.
        std::filesystem::remove(mRoot + "/fixture/requests.log");
        chainCalls = 0;
        QueryRef q[3];
        int finished[3] = {0, 0, 0};
        Chain(q, finished);
        bool answer = c.continueAnswer;
        q[0]->mContinue = [answer](QueryRef) { return answer; };
        // Both lambdas count the call, then answer by comparison: from 0, ++chainCalls gives 1, so
        // > 0 is true and < 0 is false. The unary plus turns each into a function pointer, giving
        // both branches of the conditional one type.
        q[0]->mChainTest = c.chainAnswer ? +[](MarrowickQuery*, MarrowickQuery*) { return ++chainCalls > 0; }
                                         : +[](MarrowickQuery*, MarrowickQuery*) { return ++chainCalls < 0; };
        KComm::KCCompatibleSend(q[0]);
        ASSERT_TRUE(WaitDone(q[2]));
        // The chain test is asked even when mContinue has already said no.
        EXPECT_EQ(chainCalls, 1);
        EXPECT_EQ(finished[0], 1);
        // Queries given up are marked done with full progress, so nobody waits for them forever,
        // but their finish hooks do not run.
        for (int i = 1; i < 3; ++i) {
            EXPECT_TRUE(q[i]->mDone.load());
            EXPECT_FLOAT_EQ(q[i]->mProgress.load(), 1.0f);
            EXPECT_EQ(finished[i], 0);
        }
        // Gives an unwanted request time to reach the log before its absence is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(Paths(), (std::vector<std::string>{"/c0.jsp"}));
    }
}

TEST_F(KCommChains, TheLevelReplyDecidesWhetherThePreviewGoesOut) {
    // The reply must be exactly two letters, in either case. A trailing newline or space is enough
    // to hold the preview back.
    struct Case {
        std::string reply;
        bool preview;
    } cases[] = {{"OK", true}, {"ok", true}, {"Ok", true}, {"OK\n", false}, {"", false}, {"OK ", false}, {"NO", false}};
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("reply '" + c.reply + "'");
        std::filesystem::remove(mRoot + "/fixture/requests.log");
        // A separate page name per case, uploadlevel1.jsp and up, ties the logged path to the case
        // that sent it.
        std::string level = "uploadlevel" + std::to_string(++serial) + ".jsp";
        Page(level, c.reply);
        Page("uploadlevelpreview.jsp", "stored");
        QueryRef first = Query(mBase + level, "LEVEL");
        QueryRef second = Query(mBase + "uploadlevelpreview.jsp", "PREVIEW");
        first->mNext = second;
        first->mChainTest = KComm::PZUploadCallback;
        KComm::KCCompatibleSend(first);
        ASSERT_TRUE(WaitDone(second));
        EXPECT_TRUE(first->mDone.load());
        std::vector<std::string> want = {"/" + level};
        if (c.preview) want.push_back("/uploadlevelpreview.jsp");
        // The pause is needed when no second request is expected. When the preview is sent,
        // WaitDone has already covered it.
        if (!c.preview) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(Paths(), want);
        EXPECT_EQ(Reply(second), c.preview ? "stored" : "");
    }
}

TEST_F(KCommNetwork, WorkerPerformsTheChainOnTheCallingThread) {
    Page("s0.jsp", "zero");
    Page("s2.jsp", "two");
    // The worker puts no base in front.
    KComm::SetURL("http://127.0.0.1:1/");
    // The middle query has an empty URL and relies on its custom handler, so three queries lead to
    // two requests.
    QueryRef q[3] = {Query(mBase + "s0.jsp"), Query(""), Query(mBase + "s2.jsp?id=3&n=x", "BODY")};
    // The chain test is a function pointer and cannot capture, so it reaches the local steps
    // through this static pointer.
    static std::vector<std::string>* log;
    std::vector<std::string> steps;
    log = &steps;
    int finished = 0;
    for (QueryRef& each : q) {
        // A starting value that is neither 0 nor 1 shows who has been touched: 0 means started, 1
        // finished, and 0.5 not reached yet.
        each->mProgress = 0.5f;
        each->mOnFinish = [&finished](QueryRef) { ++finished; };
    }
    q[0]->mNext = q[1];
    q[1]->mNext = q[2];
    q[1]->mCustomHandler = [&steps](QueryRef self) {
        steps.push_back("handler progress=" + std::to_string(self->mProgress.load()));
    };
    q[0]->mChainTest = [](MarrowickQuery* a, MarrowickQuery* b) {
        log->push_back("chain done=" + std::to_string(a->mDone.load()) +
                       " progress=" + std::to_string(a->mProgress.load()) + "," + std::to_string(b->mProgress.load()));
        return true;
    };
    // Runs the whole chain before returning, so the checks below need no wait.
    KComm::KQuery_Stub(q[0].Get());
    // When the chain test runs, the first query has full progress but is not done yet, and the
    // second still has its 0.5. The worker sets a query's progress to 0 just before its handler
    // runs.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"chain done=0 progress=1.000000,0.500000", "handler progress=0.000000"}));
    for (QueryRef& each : q) {
        EXPECT_TRUE(each->mDone.load());
        EXPECT_FLOAT_EQ(each->mProgress.load(), 1.0f);
    }
    // Unlike the sender, the worker does not call the finish hooks.
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(Reply(q[0]), "zero");
    EXPECT_EQ(Reply(q[2]), "two");
    EXPECT_STREQ(q[0]->mURL.c(), (mBase + "s0.jsp").c_str());
    ASSERT_TRUE(mFixture->WaitRequests(2));
    std::vector<std::string> lines = mFixture->Requests();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Parsed(lines[0])["method"].text, "GET");
    Json upload = Parsed(lines[1]);
    EXPECT_EQ(upload["method"].text, "POST");
    EXPECT_EQ(upload["path"].text, "/s2.jsp?id=3&n=x");
    ASSERT_EQ(upload["parts"].items.size(), 3u);
    EXPECT_EQ(upload["parts"][size_t(0)]["value"].text, "BODY");
}

}  // namespace
