// The KComm settings, the execute queue and the connection stubs.

#include <gtest/gtest.h>

#include <string>

#include "engine/comm/kesp_comm.h"

namespace {

// Order and duplicates both count: "second" is pushed twice and must come back twice. The queue is
// drained completely, because the check after the loop expects a null pointer from an empty queue.
TEST(KCommSettings, TheExecuteQueueKeepsItsOrder) {
    for (const char* text : {"first", "second", "second", "third"}) KComm::PushExecute(text);
    for (const char* want : {"first", "second", "second", "third"}) {
        SmartPointer<KComm::MarrowickExecute> next = KComm::GetNextExecute();
        ASSERT_FALSE(next.IsNull());
        EXPECT_STREQ(next->mCommand.c(), want);
    }
    EXPECT_TRUE(KComm::GetNextExecute().IsNull());
    // A command keeps its own copy of the text.
    String text("mutable");
    KComm::PushExecute(text);
    text = "changed";
    EXPECT_STREQ(KComm::GetNextExecute()->mCommand.c(), "mutable");
    // The execute lock is a lock of its own, recursive.
    KComm::EXEThreadLock();
    // With a non-recursive lock, this second call on the same thread would never return. The KC
    // lock is then taken while the EXE lock is held, and two unlocks match the two locks.
    KComm::EXEThreadLock();
    KComm::KCThreadLock();
    KComm::KCThreadUnlock();
    KComm::EXEThreadUnlock();
    KComm::EXEThreadUnlock();
}

TEST(KCommSettings, TheSettersStoreTheirValues) {
    // The defaults are read before any setter runs here, so the game ID must not have been changed
    // earlier in the same process.
    EXPECT_EQ(KComm::GetGameID(), -1);
    EXPECT_STREQ(KComm::GetVersionID().c(), "");
    // Both setters write the same state. Resetting to -1 and "" after each pass means the second
    // setter cannot pass on values left by the first.
    for (auto set : {&KComm::SetGameID, &KComm::Plazaro_SetGameID}) {
        set(7, "1.2.3");
        EXPECT_EQ(KComm::GetGameID(), 7);
        EXPECT_STREQ(KComm::GetVersionID().c(), "1.2.3");
        set(-1, "");
    }
    for (auto set : {&KComm::SetExtraParams, &KComm::Plazaro_SetExtraParams}) {
        set("a=1&b=2");
        EXPECT_STREQ(KComm::GetExtraParams().c(), "a=1&b=2");
        set("");
    }
}

TEST(KCommSettings, TheConnectionStubsAnswerFixedValues) {
    EXPECT_TRUE(KComm::IsConnected());
    EXPECT_FALSE(KComm::IsConnecting());
    EXPECT_EQ(KComm::GetGameGUID(), 0);
    KComm::SetConnected();
    // The calls run while the array is being built; the loop below only reports, naming each
    // answer that was wrong.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"IsConnected", KComm::IsConnected()},
        {"IsConnecting", !KComm::IsConnecting()},
        {"GetGameGUID", KComm::GetGameGUID() == 0},
        {"Connect", KComm::Connect("host").IsNull()},
        {"IsNews", !KComm::IsNews()},
        {"GetNews", KComm::GetNews().TerminatedLength() == 0},
        {"GetFlagIcon", KComm::GetFlagIcon("de") == 0},
        {"CreatePZURL", KComm::CreatePZURL("a", "b").TerminatedLength() == 0},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.ok) << c.name;
    KComm::ConnectAndHandshake("host");
    KComm::RequestGameID();
    KComm::NewsAlert("x");
    KComm::RetrieveNews();
    KComm::SetNewsRead();
    KComm::FreshenNews();
    EXPECT_EQ(KComm::GetGameGUID(), 0);
}

}  // namespace
