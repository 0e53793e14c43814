// The sender's five ways, finishing and its order, chains given up,
// Progress, IsKespML, the base address and its prefix, and the worker
// entry on queries that need no network.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/comm/kesp_comm.h"
#include "tests/comm/kcomm_support.h"

namespace {

using KComm::MarrowickQuery;
using KComm::QueryRef;
using kcomm_support::KCommTest;
using kcomm_support::Reply;

// What the hooks saw.
struct Seen {
    int local = 0;
    int remote = 0;
    // The sizes and the progress start at -1 so that a hook that did not run can be told from one
    // that saw an empty reply or zero progress.
    int localReplySize = -1;
    int remoteReplySize = -1;
    float remoteProgress = -1.0f;
    // An input, not an observation: the test sets it to choose what LocalHook returns.
    bool localAnswer = false;
};
// Global because LocalHook and RemoteHook are free functions with no other way to reach the test.
Seen gSeen;

bool LocalHook(MarrowickQuery* q) {
    ++gSeen.local;
    // Recorded before the hook writes its own reply, so the size shows whether the send had
    // emptied the buffer.
    gSeen.localReplySize = q->mResult.mSize;
    if (gSeen.localAnswer) q->mResult.WriteRaw("local", 5);
    return gSeen.localAnswer;
}

// Records and returns without finishing the query, so a query sent this way stays undone until
// FinishRemoteQuery is called.
void RemoteHook(QueryRef q) {
    ++gSeen.remote;
    gSeen.remoteReplySize = q->mResult.mSize;
    gSeen.remoteProgress = q->mProgress.load();
}

// Tests the sender with hooks and a faked host in place of a server. gSeen is reset for each test,
// and tests set the local and remote servers they need before sending.
class KCommSend : public KCommTest {
protected:
    void SetUp() override {
        KCommTest::SetUp();
        gSeen = Seen();
    }
};

// The order is custom handler, local server, remote server, placeholder address, network. A local
// server that returns false passes the query on. A row switches on several ways at once where it
// must show which one wins.
TEST_F(KCommSend, TheFirstWayThatAppliesEndsTheSend) {
    enum Way { kHandler, kLocalTrue, kLocalFalseRemote, kRemote, kPlaceholder, kLocalFalseNetwork };
    struct Case {
        const char* name;
        Way way;
        bool handler, local, localAnswer, remote;
        const char* url;
        // Expected afterwards.
        int handlerCalls, localCalls, remoteCalls, downloads;
        bool done;
        float progress;
        const char* reply;
    } cases[] = {
        {"handler first", kHandler, true, true, true, true, "https://kcomm.invalid/a.jsp", 1, 0, 0, 0, false, 1.0f,
         "old"},
        {"local answers", kLocalTrue, false, true, true, true, "https://kcomm.invalid/a.jsp", 0, 1, 0, 0, true, 1.0f,
         "local"},
        {"local falls to remote", kLocalFalseRemote, false, true, false, true, "https://kcomm.invalid/a.jsp", 0, 1, 1,
         0, false, 0.0f, ""},
        {"remote alone", kRemote, false, false, false, true, "https://kcomm.invalid/a.jsp", 0, 0, 1, 0, false, 0.0f,
         ""},
        {"placeholder", kPlaceholder, false, true, false, false, "https://kcomm.invalid/a.jsp", 0, 1, 0, 0, true, 1.0f,
         ""},
        {"network", kLocalFalseNetwork, false, true, false, false, "http://127.0.0.1:9/a.jsp", 0, 1, 0, 1, true, 1.0f,
         "net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen = Seen();
        gSeen.localAnswer = c.localAnswer;
        // With mFake on, the host answers transfers itself with mFakeReply and counts them in
        // mDownloads, so no real connection is made.
        mHost.mFake = true;
        mHost.mFakeReply = "net";
        mHost.mDownloads = 0;
        KComm::SetLocalServer(c.local ? LocalHook : nullptr);
        KComm::SetRemoteServer(c.remote ? RemoteHook : nullptr);
        QueryRef q(new MarrowickQuery);
        q->mURL = c.url;
        // An old reply and an odd progress value show what the send resets. The handler row keeps
        // "old", while the other ways start from an empty buffer.
        q->mResult.WriteRaw("old", 3);
        q->mProgress = 0.25f;
        int handlerCalls = 0;
        if (c.handler) q->mCustomHandler = [&handlerCalls](QueryRef) { ++handlerCalls; };
        KComm::KCCompatibleSend(q);
        // The network way finishes later, so it needs a wait. The other rows are settled when the
        // send returns, and a handler or remote query would not become done by waiting.
        if (c.way == kLocalFalseNetwork) {
            ASSERT_TRUE(kcomm_support::WaitDone(q));
        }
        EXPECT_EQ(handlerCalls, c.handlerCalls);
        EXPECT_EQ(gSeen.local, c.localCalls);
        EXPECT_EQ(gSeen.remote, c.remoteCalls);
        EXPECT_EQ(mHost.mDownloads.load(), c.downloads);
        EXPECT_EQ(q->mDone.load(), c.done);
        EXPECT_FLOAT_EQ(q->mProgress.load(), c.progress);
        EXPECT_EQ(Reply(q), c.reply);
        if (c.localCalls) {
            EXPECT_EQ(gSeen.localReplySize, 0);
        }
        if (c.remoteCalls) {
            EXPECT_EQ(gSeen.remoteReplySize, 0);
            EXPECT_FLOAT_EQ(gSeen.remoteProgress, 0.0f);
        }
        if (c.done) {
            EXPECT_EQ(q->mResult.mCursor, 0);
        }
    }
}

TEST_F(KCommSend, ARemoteQueryFinishesWhenTheHookSaysSo) {
    // Static so that the lambda can store the reference without a capture.
    static QueryRef held;
    KComm::SetRemoteServer([](QueryRef q) { held = q; });
    QueryRef q(new MarrowickQuery);
    q->mURL = "https://kcomm.invalid/x.jsp";
    int finished = 0;
    q->mOnFinish = [&finished](QueryRef) { ++finished; };
    KComm::KCCompatibleSend(q);
    EXPECT_FALSE(q->mDone.load());
    ASSERT_EQ(held.Get(), q.Get());
    // Written through the second reference, read back through q: both point at the same query.
    held->mResult.WriteRaw("abc", 3);
    // Does the finishing that the send left out: it runs the finish hook, sets mDone and rewinds
    // the cursor from 3 to 0.
    KComm::FinishRemoteQuery(held);
    // A static reference would otherwise keep the query alive after the test.
    held.Release();
    EXPECT_TRUE(q->mDone.load());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(q->mResult.mCursor, 0);
    EXPECT_EQ(Reply(q), "abc");
}

TEST_F(KCommSend, PlaceholderFinishesOnTheCallingThreadInsideTheSend) {
    QueryRef q(new MarrowickQuery);
    q->mURL = "https://kcomm.invalid/getcomments.jsp?id=3";
    // A default thread id belongs to no thread, so the comparison below also proves that the hook
    // ran.
    std::thread::id finishedOn;
    q->mOnFinish = [&finishedOn](QueryRef) { finishedOn = std::this_thread::get_id(); };
    KComm::KCCompatibleSend(q);
    EXPECT_TRUE(q->mDone.load());
    EXPECT_EQ(finishedOn, std::this_thread::get_id());
    EXPECT_EQ(mHost.mThreads.load(), 0);
    // The placeholder test is case-sensitive: another case goes to the network.
    mHost.mFake = true;
    QueryRef upper(new MarrowickQuery);
    upper->mURL = "https://KCOMM.INVALID/x.jsp";
    KComm::KCCompatibleSend(upper);
    ASSERT_TRUE(kcomm_support::WaitDone(upper));
    EXPECT_EQ(mHost.mDownloads.load(), 1);
}

TEST_F(KCommSend, PlaceholderIsUnderTheReservedInvalidDomain) {
    std::string url = KComm::kTemplateURL;
    // rfind with position 0 can match only at the start, which makes it a test for the prefix.
    ASSERT_EQ(url.rfind("https://", 0), 0u);
    std::string host = url.substr(8, url.find('/', 8) - 8);
    EXPECT_EQ(host, KComm::kPlaceholderHost);
    // Guards the subtraction below, which would wrap around for a shorter host.
    ASSERT_GE(host.size(), 8u);
    EXPECT_EQ(host.substr(host.size() - 8), ".invalid");
    EXPECT_EQ(url.back(), '/');
}

TEST_F(KCommSend, FinishingRunsItsStepsInOrder) {
    // Lets the chain test, a function pointer without captures, write into the same list as the
    // other hooks.
    static std::vector<std::string>* log;
    std::vector<std::string> steps;
    log = &steps;
    QueryRef q(new MarrowickQuery);
    q->mURL = "https://kcomm.invalid/a.jsp";
    QueryRef next(new MarrowickQuery);
    next->mURL = "https://kcomm.invalid/b.jsp";
    q->mNext = next;
    // At this point progress is full and the cursor rewound, but mDone is still false. A thread
    // that sees mDone set can therefore rely on the finish hook having run.
    q->mOnFinish = [&steps](QueryRef r) {
        steps.push_back("finish progress=" + std::to_string(r->mProgress.load()) +
                        " cursor=" + std::to_string(r->mResult.mCursor) + " done=" + std::to_string(r->mDone.load()));
    };
    q->mContinue = [&steps](QueryRef r) {
        steps.push_back("continue done=" + std::to_string(r->mDone.load()));
        return false;
    };
    q->mChainTest = [](MarrowickQuery* a, MarrowickQuery* b) {
        // Checks that the chain test is handed the finished query and its direct successor.
        log->push_back(std::string("chain ") + (b == a->mNext.Get() ? "next" : "other"));
        return true;
    };
    next->mOnFinish = [&steps](QueryRef) { steps.push_back("next finished"); };
    KComm::SetLocalServer([](MarrowickQuery* r) {
        r->mResult.WriteRaw("xy", 2);
        return true;
    });
    KComm::KCCompatibleSend(q);
    // "next finished" must be missing: a query given up is marked done without its finish hook
    // being called.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"finish progress=1.000000 cursor=0 done=0", "continue done=1", "chain next"}));
    // Continue said no, the chain test yes: the chain is given up all the same.
    EXPECT_TRUE(next->mDone.load());
    EXPECT_FLOAT_EQ(next->mProgress.load(), 1.0f);
}

TEST_F(KCommSend, GivingUpWalksToTheEndOfTheChain) {
    struct Case {
        const char* name;
        bool hasContinue, continueAnswer, hasChainTest, chainAnswer;
        // With both tests present, both must say yes for the chain to go on. A test that is not
        // set does not stop it.
        int sent;  // queries of three that reach the local server
    } cases[] = {
        {"no tests", false, false, false, false, 3},
        {"chain test no", false, false, true, false, 1},
        {"chain test yes", false, false, true, true, 3},
        {"continue no", true, false, false, false, 1},
        {"continue no, chain yes", true, false, true, true, 1},
        {"continue yes, chain no", true, true, true, false, 1},
    };
    static int sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent = 0;
        // Answers inside the send, so the whole chain has run or been given up when
        // KCCompatibleSend returns.
        KComm::SetLocalServer([](MarrowickQuery*) {
            ++sent;
            return true;
        });
        QueryRef q[3];
        int finished[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            q[i] = QueryRef(new MarrowickQuery);
            q[i]->mURL = "https://kcomm.invalid/p.jsp";
            q[i]->mOnFinish = [&finished, i](QueryRef) { ++finished[i]; };
            // Half progress at the start makes the final 1 proof that even unsent queries were
            // updated.
            q[i]->mProgress = 0.5f;
        }
        q[0]->mNext = q[1];
        q[1]->mNext = q[2];
        // The last query has no successor, so tests on it would have nothing to decide.
        for (int i = 0; i < 2; ++i) {
            if (c.hasContinue) {
                bool answer = c.continueAnswer;
                q[i]->mContinue = [answer](QueryRef) { return answer; };
            }
            if (c.hasChainTest)
                q[i]->mChainTest = c.chainAnswer ? +[](MarrowickQuery*, MarrowickQuery*) { return true; }
                                                 : +[](MarrowickQuery*, MarrowickQuery*) { return false; };
        }
        KComm::KCCompatibleSend(q[0]);
        EXPECT_EQ(sent, c.sent);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(q[i]->mDone.load()) << i;
            EXPECT_FLOAT_EQ(q[i]->mProgress.load(), 1.0f) << i;
            // For example, "continue yes, chain no" sends one query: finished becomes 1, 0, 0,
            // while all three are done.
            EXPECT_EQ(finished[i], i < c.sent ? 1 : 0) << i;
        }
    }
}

TEST_F(KCommSend, ProgressIsTheMeanOverTheRestOfTheChain) {
    QueryRef a(new MarrowickQuery), b(new MarrowickQuery), c(new MarrowickQuery);
    a->mProgress = 1.0f;
    b->mProgress = 0.5f;
    c->mProgress = 0.0f;
    // Without a successor the mean is the query's own value.
    EXPECT_FLOAT_EQ(a->Progress(), 1.0f);
    a->mNext = b;
    b->mNext = c;
    // From a the mean is (1 + 0.5 + 0) / 3 = 0.5, and from b it is (0.5 + 0) / 2 = 0.25. Queries
    // earlier in the chain do not count.
    EXPECT_FLOAT_EQ(a->Progress(), 0.5f);
    EXPECT_FLOAT_EQ(b->Progress(), 0.25f);
    EXPECT_FLOAT_EQ(c->Progress(), 0.0f);
}

TEST_F(KCommSend, IsKespMLNeedsTheWholeMarker) {
    // The marker is 16 bytes, compared with case, and must open the reply. Text may follow it. The
    // last row is 24 bytes long, so it is turned down for its content and not its length.
    struct Case {
        std::string reply;
        bool want;
    } cases[] = {
        {"", false},
        {"->TEXTRESPONSE<", false},  // 15 bytes of the marker
        {"->TEXTRESPONSE<-", true},
        {"->TEXTRESPONSE<-Level not found", true},
        {"->textresponse<-", false},
        {"->TEXTRESPONSE<_", false},
        {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(16, '\0'), false},
    };
    for (const Case& c : cases) {
        QueryRef q(new MarrowickQuery);
        if (!c.reply.empty()) q->mResult.WriteRaw(c.reply.data(), static_cast<int>(c.reply.size()));
        EXPECT_EQ(q->IsKespML(), c.want) << c.reply;
    }
}

TEST_F(KCommSend, URLPrefixIsTheSchemeOfTheBase) {
    // The prefix ends at the first colon, so the port in the second row plays no part. Without a
    // colon the whole base is taken, and with a leading colon nothing is.
    struct Case {
        const char* base;
        const char* tail;
        const char* want;
    } cases[] = {
        {"https://x/", "T", "httpsT"},
        {"http://127.0.0.1:8/", "://y", "http://y"},
        {"", "T", "T"},
        {"nocolon", "T", "nocolonT"},
        {":lead", "T", "T"},
    };
    for (const Case& c : cases) {
        KComm::SetURL(c.base);
        EXPECT_STREQ(KComm::GetURLPrefix(c.tail).c(), c.want) << c.base;
        EXPECT_STREQ(KComm::GetURL().c(), c.base);
        // Sets the same base address that GetURL reads, replacing the one from SetURL.
        KComm::Plazaro_SetURL("other");
        EXPECT_STREQ(KComm::GetURL().c(), "other");
    }
}

TEST_F(KCommSend, AnEmptyURLWithAnEmptyBaseFinishesInsideTheSend) {
    mHost.mFake = true;
    QueryRef q(new MarrowickQuery);
    KComm::KCCompatibleSend(q);
    EXPECT_TRUE(q->mDone.load());
    EXPECT_FLOAT_EQ(q->mProgress.load(), 1.0f);
    // There is no address to fetch, so the query is finished at once, with no transfer and no
    // thread.
    EXPECT_EQ(mHost.Transfers(), 0);
    EXPECT_EQ(mHost.mThreads.load(), 0);
}

TEST_F(KCommSend, WorkerWalksTheChainAndSetsDoneAfterTheWalk) {
    static std::vector<std::string>* log;
    std::vector<std::string> steps;
    log = &steps;
    QueryRef q[3];
    for (int i = 0; i < 3; ++i) {
        q[i] = QueryRef(new MarrowickQuery);
        q[i]->mProgress = 0.5f;
        q[i]->mURL = "https://kcomm.invalid/w.jsp";
        // The finish and continue hooks are set so that their absence from the expected steps
        // shows that the worker skips both.
        q[i]->mOnFinish = [&steps](QueryRef) { steps.push_back("finish"); };
        q[i]->mContinue = [&steps](QueryRef) {
            steps.push_back("continue");
            return true;
        };
    }
    q[0]->mNext = q[1];
    q[1]->mNext = q[2];
    // The handler sees its own progress 0, an undone chain, a shared reference.
    for (int i = 0; i < 3; ++i)
        q[i]->mCustomHandler = [&steps, &q, i](QueryRef self) {
            steps.push_back("handler " + std::to_string(i) + " progress=" + std::to_string(self->mProgress.load()) +
                            " first done=" + std::to_string(q[0]->mDone.load()) +
                            " shared=" + std::to_string(self.Get() == q[i].Get() && self.UseCount() > 1));
            self->mResult.WriteRaw("abc", 3);
        };
    // Refuses after the second query, so the third handler is not run. The third query's progress
    // still reads 0.5 here, because nothing has touched it yet.
    q[1]->mChainTest = [](MarrowickQuery* a, MarrowickQuery* b) {
        log->push_back("chain progress=" + std::to_string(a->mProgress.load()) + "," +
                       std::to_string(b->mProgress.load()));
        return false;
    };
    KComm::KQuery_Stub(q[0].Get());
    EXPECT_EQ(steps, (std::vector<std::string>{"handler 0 progress=0.000000 first done=0 shared=1",
                                               "handler 1 progress=0.000000 first done=0 shared=1",
                                               "chain progress=1.000000,0.500000"}));
    // Once the walk stops, the third query is also marked done with full progress, though it was
    // not performed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(q[i]->mDone.load());
        EXPECT_FLOAT_EQ(q[i]->mProgress.load(), 1.0f);
    }
    // Not rewound.
    EXPECT_EQ(q[0]->mResult.mCursor, 3);
    EXPECT_EQ(q[2]->mResult.mSize, 0);
}

TEST_F(KCommSend, LogKQueryWritesNothing) {
    QueryRef q(new MarrowickQuery);
    // The address carries a password parameter, which must not show up in the output. The
    // placeholder host lets the send below finish without a network.
    q->mURL = "https://kcomm.invalid/login.jsp?password=secret";
    testing::internal::CaptureStdout();
    KComm::LogKQuery(q);
    // Sent within the capture, so that output from the send would be caught as well.
    KComm::KCCompatibleSend(q);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(KCommSend, TheModuleLockIsOneRecursiveLock) {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                KComm::KCThreadLock();
                // Taken twice by the same thread, which a non-recursive lock would not allow.
                KComm::KCThreadLock();
                int now = ++inside;
                // A separate load and store, not one atomic step. It is the lock that keeps other
                // threads from coming between them.
                most = std::max(most.load(), now);
                // Must come before the unlocks, or another thread could enter and count 2 although
                // the lock works.
                --inside;
                // One unlock for each lock. The other threads can get in after the second one.
                KComm::KCThreadUnlock();
                KComm::KCThreadUnlock();
            }
        });
    for (std::thread& t : threads) t.join();
    // Four threads with 200 passes each, 800 in all, must not have met inside the lock.
    EXPECT_EQ(most.load(), 1);
}

}  // namespace
