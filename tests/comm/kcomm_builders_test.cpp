// The 35 level-sharing builders: their URLs, bodies, tags and user data;
// every query finished inside the send on the placeholder host, with no
// transfer and nothing reaching a real server.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/comm/kesp_comm.h"
#include "game/online/json.h"
#include "tests/comm/kcomm_support.h"
#include "tests/support/backend_fixture.h"

namespace {

using KComm::BuilderTag;
using KComm::MarrowickQuery;
using KComm::QueryRef;
using KComm::TagOf;
using kcomm_support::Reply;

// The length is passed explicitly and no terminator is written, so the buffer holds exactly the
// given bytes.
void Fill(IOBuffer& b, const std::string& bytes) { b.WriteRaw(bytes.data(), static_cast<int>(bytes.size())); }

// Reads by size, not up to a terminator. A query without a body gives an empty string, also when
// its buffer has no data pointer.
std::string Body(const QueryRef& q) {
    const IOBuffer& b = q->mPost;
    return b.mData && b.mSize > 0 ? std::string(b.mData, static_cast<size_t>(b.mSize)) : std::string();
}

// One builder call and what the query made by it must hold. The build function gets the user data
// pointer to pass on.
struct Row {
    const char* name;
    std::function<QueryRef(void*)> build;
    std::string url;  // after the template address
    std::string body;
    // Not unique to a row: DownloadLevelInfo carries the tag of DownloadLevel, and
    // UploadLevelNoPreview that of UploadLevel.
    BuilderTag tag;
    // False only for Ping, which takes a completion instead, so its query must hold a null
    // pointer.
    bool takesUserData;
};

// The lambdas that need the buffers or the ids capture them by reference, so the rows must not be
// used after these have gone.
std::vector<Row> Rows(IOBuffer& level, IOBuffer& preview, IOBuffer& data, Array<int>& ids) {
    using namespace KComm;
    // The arguments are chosen to show the encoding: a space becomes %20, and the hex digits are
    // lower case, as in %3d. Some arguments do not appear in the URL at all, such as the three
    // numbers of GetLevels. The last text given to Serve is appended as it stands, space included,
    // while its request is encoded.
    return {
        {"GetTags", [](void* u) { return LevelSharing_GetTags(u); }, "gettags.jsp", "", TagOf(&LevelSharing_GetTags),
         true},
        {"Login", [](void* u) { return LevelSharing_Login("bob", "pw", u); }, "login.jsp", "",
         TagOf(&LevelSharing_Login), true},
        {"Hello", [](void* u) { return LevelSharing_Hello("a b", "p&w=1", "x", u); },
         "hello.jsp?username=a%20b&password=p%26w%3d1", "", TagOf(&LevelSharing_Hello), true},
        {"ClearCommand", [](void* u) { return ClearCommand("bob", "pw", u); }, "clearcommand.jsp", "",
         TagOf(&ClearCommand), true},
        {"GetLevels", [](void* u) { return LevelSharing_GetLevels(1, 2, 3, u); }, "getlevels.jsp", "",
         TagOf(&LevelSharing_GetLevels), true},
        {"GetNewLevels", [](void* u) { return LevelSharing_GetNewLevels("2026-01-02 10:00", 5, 20, -3, u); },
         "getnewlevels.jsp?since=2026-01-02%2010%3a00&start=5&count=20&filter=-3&ignore=0", "",
         TagOf(&LevelSharing_GetNewLevels), true},
        {"GetHotLevels", [](void* u) { return LevelSharing_GetHotLevels(0, 10, 1LL << 40, u); },
         "gethotlevels.jsp?start=0&count=10&filter=1099511627776&ignore=0", "", TagOf(&LevelSharing_GetHotLevels),
         true},
        {"GetStarLevels", [](void* u) { return LevelSharing_GetStarLevels(-1, 7, 0, u); },
         "getstarlevels.jsp?start=-1&count=7&filter=0&ignore=0", "", TagOf(&LevelSharing_GetStarLevels), true},
        {"GetRandomLevels", [](void* u) { return LevelSharing_GetRandomLevels(3, 4, 5, u); },
         "getrandomlevels.jsp?start=3&count=4&filter=5&ignore=0", "", TagOf(&LevelSharing_GetRandomLevels), true},
        {"SearchLevels", [](void* u) { return LevelSharing_SearchLevels("a b&c", "", true, 2, 9, 6, u); },
         "searchlevels.jsp?name=a%20b%26c&author=&newest=1&start=2&count=9&filter=6&ignore=0", "",
         TagOf(&LevelSharing_SearchLevels), true},
        {"GetComments", [](void* u) { return LevelSharing_GetComments(3, u); }, "getcomments.jsp?id=3", "",
         TagOf(&LevelSharing_GetComments), true},
        {"DownloadLevel", [](void* u) { return LevelSharing_DownloadLevel(-8, u); }, "downloadlevel.jsp?id=-8", "",
         TagOf(&LevelSharing_DownloadLevel), true},
        {"DownloadLevelInfo", [](void* u) { return LevelSharing_DownloadLevelInfo(8, u); },
         "downloadlevelinfo.jsp?id=8", "", TagOf(&LevelSharing_DownloadLevel), true},
        {"DownloadLevelPreview", [](void* u) { return LevelSharing_DownloadLevelPreview(12, u); },
         "downloadlevelpreview.jsp?id=12", "", TagOf(&LevelSharing_DownloadLevelPreview), true},
        {"UploadLevel",
         [&](void* u) { return LevelSharing_UploadLevel("bob", "pw", "name", 5, level, preview, "x", u); },
         "uploadlevel.jsp", "LEVEL", TagOf(&LevelSharing_UploadLevel), true},
        {"UploadLevelNoPreview",
         [&](void* u) { return LevelSharing_UploadLevelNoPreview("bob", "pw", "name", 5, level, "x", u); },
         "uploadlevelnopreview.jsp", "LEVEL", TagOf(&LevelSharing_UploadLevel), true},
        {"Publish", [](void* u) { return LevelSharing_Publish("My Level", (1LL << 32) | 1, 4, "L=1", "R/2", u); },
         "publishlevel.jsp?name=My%20Level&tags=1&replaces=4&level=L%3d1&recording=R%2f2", "",
         TagOf(&LevelSharing_Publish), true},
        {"PlayedLevel", [](void* u) { return LevelSharing_PlayedLevel(77, u); }, "playedlevel.jsp?id=77", "",
         TagOf(&LevelSharing_PlayedLevel), true},
        {"WonLevel", [](void* u) { return LevelSharing_WonLevel(78, u); }, "wonlevel.jsp?id=78", "",
         TagOf(&LevelSharing_WonLevel), true},
        {"GetLocalStats", [&](void* u) { return LevelSharing_GetLocalStats("bob", "pw", ids, u); },
         "getlocalstats.jsp?ids=4,17,9", "", TagOf(&LevelSharing_GetLocalStats), true},
        {"GetLevelStats", [&](void* u) { return LevelSharing_GetLevelStats(ids, u); }, "getlevelstats.jsp?ids=4,17,9",
         "", TagOf(&LevelSharing_GetLevelStats), true},
        {"Vote", [](void* u) { return LevelSharing_Vote(5, -1, u); }, "vote.jsp?id=5&vote=-1", "",
         TagOf(&LevelSharing_Vote), true},
        {"Comment", [](void* u) { return LevelSharing_Comment("bob", "pw", 6, "nice one!", u); },
         "comment.jsp?id=6&comment=nice%20one!", "", TagOf(&LevelSharing_Comment), true},
        {"DeleteLevel", [](void* u) { return LevelSharing_DeleteLevel("bob", "pw", 9, u); }, "deletelevel.jsp?id=9", "",
         TagOf(&LevelSharing_DeleteLevel), true},
        {"Recover", [](void* u) { return LevelSharing_Recover("bob@x", u); }, "recoveraccount.jsp?username=bob%40x", "",
         TagOf(&LevelSharing_Recover), true},
        {"SendActivation", [](void* u) { return LevelSharing_SendActivation("bob", u); }, "sendactivation.jsp", "",
         TagOf(&LevelSharing_SendActivation), true},
        {"CreateAccount", [](void* u) { return LevelSharing_CreateAccount("bob", "p w", "b@x.org", true, u); },
         "createaccount.jsp?username=bob&password=p%20w&email=b%40x.org&claim=1", "",
         TagOf(&LevelSharing_CreateAccount), true},
        {"Serve", [](void* u) { return LevelSharing_Serve("bob", "pw", "a b", "&x=1 2", u); },
         "serve.jsp?request=a%20b&x=1 2", "", TagOf(&LevelSharing_Serve), true},
        {"Boost", [](void* u) { return LevelSharing_Boost("bob", "pw", 3, 'c', "x", u); }, "boostlevel.jsp", "",
         TagOf(&LevelSharing_Boost), true},
        {"GetGUID", [](void* u) { return GetGUID("x", u); }, "getguid.jsp", "", TagOf(&GetGUID), true},
        {"ReportAbuse", [](void* u) { return LevelSharing_ReportAbuse(10, "rude #1", u); },
         "reportabuse.jsp?id=10&reason=rude%20%231", "", TagOf(&LevelSharing_ReportAbuse), true},
        {"Log", [](void* u) { return Log("text", u); }, "log.jsp", "", TagOf(&Log), true},
        {"SendData", [&](void* u) { return SendData(data, "a", "b", u); }, "senddata.jsp", "DATA", TagOf(&SendData),
         true},
        {"ReportDeviceID", [](void* u) { return ReportDeviceID("dev", u); }, "reportdeviceid.jsp", "",
         TagOf(&ReportDeviceID), true},
        {"Ping", [](void*) { return Ping([](QueryRef) {}); }, "ping.jsp", "", TagOf(&Ping), false},
    };
}

// Compares the queries that the builders return with literal URLs and bodies. On the placeholder
// host a query is already done when its builder returns, so most tests here read it straight away.
// Where a reply matters, SetLocalServer puts in a function that answers inside the same call.
// Tests that must show that nothing is sent run a real server beside the builders and look at what
// it received.
class KCommBuilders : public kcomm_support::KCommTest {};

TEST_F(KCommBuilders, EveryBuilderFinishesOnThePlaceholderWithoutATransfer) {
    backend_fixture::BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    // Even with a base address set, nothing may reach it.
    KComm::SetURL(("http://127.0.0.1:" + std::to_string(fixture.Port()) + "/").c_str());
    IOBuffer level, preview, data;
    Fill(level, "LEVEL");
    Fill(preview, "PREVIEW");
    Fill(data, "DATA");
    Array<int> ids;
    ids.Add(4);
    ids.Add(17);
    ids.Add(9);
    std::vector<Row> rows = Rows(level, preview, data, ids);
    // Stops the test when a row is added or lost without the number being changed too.
    ASSERT_EQ(rows.size(), 35u);
    int userData = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QueryRef q = row.build(&userData);
        ASSERT_FALSE(q.IsNull());
        // The expected start is the template address and not the one given to SetURL above, so the
        // address set there must not find its way into the query.
        EXPECT_STREQ(q->mURL.c(), (std::string(KComm::kTemplateURL) + row.url).c_str());
        EXPECT_EQ(Body(q), row.body);
        EXPECT_EQ(q->mBuilder, row.tag);
        EXPECT_EQ(q->mUserData, row.takesUserData ? &userData : nullptr);
        EXPECT_TRUE(q->mDone.load());
        EXPECT_FLOAT_EQ(q->mProgress.load(), 1.0f);
        EXPECT_EQ(Reply(q), "");
    }
    // The callers' buffers are unchanged.
    EXPECT_EQ(level.ToString(-1), String("LEVEL"));
    EXPECT_EQ(data.ToString(-1), String("DATA"));
    EXPECT_EQ(mHost.Transfers(), 0);
    EXPECT_EQ(mHost.mThreads.load(), 0);
    // A request sent by mistake could arrive late, so the server gets a moment before its list is
    // taken as final.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(fixture.Requests().empty());
}

// With no ids the parameter is still written, with nothing after the equals sign. A negative id
// keeps its minus sign unencoded.
TEST_F(KCommBuilders, StatisticsIdsArePlainAndTheBareListEndsInIds) {
    Array<int> none;
    // The query is a temporary that lives to the end of the whole statement, so its URL text is
    // still valid while it is compared.
    EXPECT_STREQ(KComm::LevelSharing_GetLevelStats(none, nullptr)->mURL.c(),
                 (std::string(KComm::kTemplateURL) + "getlevelstats.jsp?ids=").c_str());
    Array<int> one;
    one.Add(-5);
    EXPECT_STREQ(KComm::LevelSharing_GetLocalStats("", "", one, nullptr)->mURL.c(),
                 (std::string(KComm::kTemplateURL) + "getlocalstats.jsp?ids=-5").c_str());
}

// The tags come in as 64 bits and are cut to 31, so the number written is never negative: -1 turns
// into 2147483647, and bit 31 in the second case is dropped, leaving 2.
TEST_F(KCommBuilders, PublishKeepsTheLow31BitsOfTheTags) {
    struct Case {
        int64_t tags;
        const char* want;
    } cases[] = {{(1LL << 32) | 1, "tags=1&"},
                 {(1LL << 31) | 2, "tags=2&"},
                 {0x7FFFFFFF, "tags=2147483647&"},
                 {-1, "tags=2147483647&"},
                 {0, "tags=0&"}};
    for (const Case& c : cases) {
        // The URL is copied into a string because the query returned here is gone once the
        // statement ends.
        std::string url = KComm::LevelSharing_Publish("n", c.tags, 0, "", "", nullptr)->mURL.c();
        EXPECT_NE(url.find(c.want), std::string::npos) << url;
    }
}

// The filter is kept between calls and is added by the listing builders themselves; it is not one
// of their arguments.
TEST_F(KCommBuilders, TheIgnoreFilterGoesIntoEveryListing) {
    std::vector<std::function<QueryRef()>> listings = {
        [] { return KComm::LevelSharing_GetNewLevels("", 0, 1, 2, nullptr); },
        [] { return KComm::LevelSharing_GetHotLevels(0, 1, 2, nullptr); },
        [] { return KComm::LevelSharing_GetStarLevels(0, 1, 2, nullptr); },
        [] { return KComm::LevelSharing_GetRandomLevels(0, 1, 2, nullptr); },
        [] { return KComm::LevelSharing_SearchLevels("", "", false, 0, 1, 2, nullptr); },
    };
    // Both setters write the same value, so each is tried against all five listings.
    for (auto set : {&KComm::SetIgnoreFilter, &KComm::Plazaro_SetIgnoreFilter}) {
        set(12);
        for (auto& build : listings) {
            std::string url = build()->mURL.c();
            // 19 is the length of the expected ending: 9 characters for &filter=2 and 10 for
            // &ignore=12. Comparing the end also shows that nothing follows the filter.
            EXPECT_EQ(url.substr(url.size() - 19), "&filter=2&ignore=12") << url;
        }
        set(0);
    }
    KComm::Plazaro_SetIgnoreFilter(-9000000000LL);
    // The value does not fit in 32 bits, so it would come back changed if it were narrowed
    // anywhere on its way to the URL.
    EXPECT_EQ(KComm::GetIgnoreFilter(), -9000000000LL);
    std::string url = KComm::LevelSharing_GetHotLevels(0, 1, 2, nullptr)->mURL.c();
    EXPECT_EQ(url.substr(url.find("ignore=")), "ignore=-9000000000");
    // newest false is written as 0.
    url = KComm::LevelSharing_SearchLevels("", "", false, 0, 1, 2, nullptr)->mURL.c();
    EXPECT_NE(url.find("&newest=0&"), std::string::npos);
}

// The preview travels as a second query behind the first. On the placeholder neither is sent, but
// both must end as done, or code waiting for the second would never go on.
TEST_F(KCommBuilders, ALevelUploadOnThePlaceholderGivesUpItsPreview) {
    IOBuffer level, preview;
    Fill(level, "LEVEL");
    Fill(preview, "PREVIEW");
    int userData = 0;
    QueryRef first = KComm::LevelSharing_UploadLevel("", "", "", 0, level, preview, "", &userData);
    ASSERT_FALSE(first->mNext.IsNull());
    // A plain pointer is enough here: the first query holds the reference that keeps the second
    // one alive.
    MarrowickQuery* second = first->mNext.Get();
    EXPECT_EQ(first->mChainTest, &KComm::PZUploadCallback);
    EXPECT_STREQ(second->mURL.c(), (std::string(KComm::kTemplateURL) + "uploadlevelpreview.jsp").c_str());
    EXPECT_EQ(second->mPost.ToString(-1), String("PREVIEW"));
    EXPECT_EQ(second->mUserData, &userData);
    // Both halves carry the tag and the user data of the upload, so a receiver cannot tell them
    // apart by these.
    EXPECT_EQ(second->mBuilder, TagOf(&KComm::LevelSharing_UploadLevel));
    EXPECT_TRUE(first->mDone.load());
    EXPECT_TRUE(second->mDone.load());
    EXPECT_FLOAT_EQ(second->mProgress.load(), 1.0f);
    EXPECT_EQ(mHost.Transfers(), 0);
}

// The local server answers the level page; it sees the preview only after "OK".
struct Served {
    std::string levelReply;
    std::vector<std::string> pages;
};
// Global because AnswerUploads is given only the query and has no other way to reach the test's
// data.
Served gServed;

bool AnswerUploads(MarrowickQuery* q) {
    std::string url = q->mURL.c();
    // Keeps only the page name, the part after the last slash, in the order in which the queries
    // arrive.
    gServed.pages.push_back(url.substr(url.rfind('/') + 1));
    // The pattern includes .jsp, so uploadlevelpreview.jsp does not match it and the preview gets
    // an empty reply.
    if (url.find("uploadlevel.jsp") != std::string::npos)
        q->mResult.WriteRaw(gServed.levelReply.data(), static_cast<int>(gServed.levelReply.size()));
    return true;
}

// The reply must be the two letters alone, in either case. It is not trimmed and a longer word
// does not count, so OK with a line break after it holds the preview back.
TEST_F(KCommBuilders, ALevelUploadSendsThePreviewOnlyAfterOK) {
    struct Case {
        std::string reply;
        bool preview;
    } cases[] = {{"OK", true}, {"ok", true},   {"oK", true},   {"OK\n", false},
                 {"", false},  {" OK", false}, {"OKAY", false}};
    KComm::SetLocalServer(AnswerUploads);
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.reply + "'");
        // Starts each case with its own reply and an empty page list, since the record outlives
        // the loop round.
        gServed = Served{c.reply, {}};
        IOBuffer level, preview;
        Fill(level, "LEVEL");
        Fill(preview, "PREVIEW");
        QueryRef first = KComm::LevelSharing_UploadLevel("", "", "", 0, level, preview, "", nullptr);
        std::vector<std::string> want = {"uploadlevel.jsp"};
        if (c.preview) want.push_back("uploadlevelpreview.jsp");
        // The pages can be checked directly after the call because the local server answers within
        // it.
        EXPECT_EQ(gServed.pages, want);
        // The second query ends as done even when it was held back, so waiting for the chain
        // always comes to an end.
        EXPECT_TRUE(first->mNext->mDone.load());
        // Asking the chain test directly gives the same decision as the one seen in the pages.
        EXPECT_EQ(KComm::PZUploadCallback(first.Get(), first->mNext.Get()), c.preview);
    }
}

// What the dynamic sprite pool does with a preview download: build it under
// the module lock, poll done, then read IsKespML and the reply under it.
TEST_F(KCommBuilders, APreviewDownloadCanBePolledUnderTheModuleLock) {
    // Static, so that the lambda below can read it without a capture.
    static const char* answer;
    KComm::SetLocalServer([](MarrowickQuery* q) {
        // The length is taken with strlen, so replies used here must not contain a zero byte.
        q->mResult.WriteRaw(answer, static_cast<int>(std::strlen(answer)));
        return true;
    });
    struct Case {
        const char* reply;
        bool text;
    } cases[] = {{"\x89PNG-bytes-of-a-preview", false}, {"->TEXTRESPONSE<-no such level", true}};
    for (const Case& c : cases) {
        answer = c.reply;
        int request = 0;
        PointerList<QueryRef> pending;
        // The lock is held while the query is built and answered. If that needed another thread to
        // take the same lock, the call would never return.
        KComm::KCThreadLock();
        pending.Add(KComm::LevelSharing_DownloadLevelPreview(31, &request));
        KComm::KCThreadUnlock();
        KComm::KCThreadLock();
        ASSERT_EQ(pending.mCount, 1);
        // A reference of its own, so the query stays alive when it is removed from the list below.
        QueryRef q = pending[0];
        EXPECT_TRUE(q->mDone.load());
        EXPECT_EQ(q->mUserData, &request);
        // The reply that opens with the text marker is reported as text; the image bytes are not.
        EXPECT_EQ(q->IsKespML(), c.text);
        // The marker stays part of the reply, so a reader of the text has to skip it.
        EXPECT_EQ(Reply(q), c.reply);
        pending.Remove(0);
        KComm::KCThreadUnlock();
    }
}

// The worker does not test for the placeholder: a builder's query given to it
// fails at the name lookup, and nothing reaches the fixture.
TEST_F(KCommBuilders, TheWorkerSendsABuilderQueryNowhere) {
    backend_fixture::BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    KComm::SetURL(("http://127.0.0.1:" + std::to_string(fixture.Port()) + "/").c_str());
    QueryRef q = KComm::LevelSharing_GetComments(5, nullptr);
    // The builder has already finished the query on the placeholder. The flag is cleared so that
    // finding it set below proves that the worker did it.
    q->mDone = false;
    // Called directly, so the worker runs on this thread and is through when the call returns.
    KComm::KQuery_Stub(q.Get());
    EXPECT_TRUE(q->mDone.load());
    EXPECT_EQ(Reply(q), "");
    // One download was attempted, so the empty reply comes from a failed transfer and not from one
    // that was skipped.
    EXPECT_EQ(mHost.mDownloads.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(fixture.Requests().empty());
}

}  // namespace
