// The KComm client: sending, finishing and chains, the worker entry,
// Pending, custom queries, the module lock and the base address.
//
// No URL, body or reply is ever logged: URLs may carry passwords.

#include "engine/comm/kesp_comm.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_delayed.h"

namespace KComm {

const char* const kPlaceholderHost = "kcomm.invalid";
const char* const kTemplateURL = "https://kcomm.invalid/";

namespace {

int gKCThreadLock = -1;
std::once_flag gKCThreadLockOnce;
String gURL("");
bool (*gLocalServer)(MarrowickQuery*) = nullptr;
void (*gRemoteServer)(QueryRef) = nullptr;
// Nothing adds to it; it exists for the life of the module.
PointerList<QueryRef> gPendingKQueryList;

struct CommListFlags {
    CommListFlags() {
        gPendingKQueryList.mUnique = false;
        gPendingKQueryList.mAllowNull = false;
        gPendingKQueryList.mAutoGrow = true;
        gPendingKQueryList.mShrink = true;
    }
} gCommListFlags;

void FinishQuery(QueryRef query);

// Gives up the chain behind a finished query: done and progress 1 on each
// later query, none of them sent or asked.
void GiveUpChain(MarrowickQuery* finished) {
    for (MarrowickQuery* q = finished->mNext.Get(); q; q = q->mNext.Get()) {
        q->mProgress.store(1.0f);
        q->mDone.store(true);
    }
}

void FinishQuery(QueryRef query) {
    MarrowickQuery* q = query.Get();
    if (!q) return;
    q->mProgress.store(1.0f);
    q->mResult.SeekBeginning();
    if (q->mOnFinish) q->mOnFinish(query);
    // Written after the reply is in place: readers poll it without a lock.
    q->mDone.store(true, std::memory_order_release);
    bool go = q->mContinue ? q->mContinue(query) : true;
    if (q->mNext.IsNull()) return;
    if (q->mChainTest) {
        bool chain = q->mChainTest(q, q->mNext.Get());
        if (go && chain) {
            KCCompatibleSend(q->mNext);
            return;
        }
    } else if (go) {
        KCCompatibleSend(q->mNext);
        return;
    }
    GiveUpChain(q);
}

// The completion of a network transfer. buffer is the reply buffer of a
// download or the body of an upload and holds the query; the completion
// keeps a reference of its own, so the buffer is alive here even when the
// transfer was disowned. A disowned transfer (application quitting, buffer
// reset or reloaded) leaves the query unfinished, but its hold is dropped,
// so a query and its buffer never keep each other alive.
TransferDone Completion(QueryRef query) {
    return [query](void* buffer) {
        bool ok = IOBuffer::IsDownloadOK(buffer);
        QueryBuffer* through = static_cast<QueryBuffer*>(static_cast<IOBuffer*>(buffer));
        QueryRef held = std::move(through->mQuery);
        if (ok) FinishQuery(query);
    };
}

}  // namespace

// ---------------------------------------------------------------------------
// Lock, base address, hooks

void KCThreadLock() {
    // Made once, by whichever thread comes first; released at exit, before
    // the platform's lock table goes.
    std::call_once(gKCThreadLockOnce, [] {
        gKCThreadLock = CreateThreadLock();
        std::atexit([] { KillThreadLock(gKCThreadLock); });
    });
    ThreadLock(gKCThreadLock);
}

void KCThreadUnlock() { ThreadUnlock(gKCThreadLock); }

void SetURL(String url) {
    KCThreadLock();
    gURL = String(url.c());
    KCThreadUnlock();
}

void Plazaro_SetURL(String url) { SetURL(url); }

String GetURL() { return String(gURL.c()); }

String GetURLPrefix(String tail) {
    String base(gURL.c());
    int colon = base.Find(':');
    String head = colon >= 0 ? base.GetSubString(0, colon) : base;
    return head + tail;
}

void SetLocalServer(bool (*hook)(MarrowickQuery*)) { gLocalServer = hook; }

void SetRemoteServer(void (*hook)(QueryRef)) { gRemoteServer = hook; }

void LogKQuery(QueryRef) {}

// ---------------------------------------------------------------------------
// Sending

void KCCompatibleSend(QueryRef query) {
    MarrowickQuery* q = query.Get();
    if (!q) return;
    if (q->mCustomHandler) {
        q->mCustomHandler(query);
        q->mProgress.store(1.0f);
        return;
    }
    if (gLocalServer) {
        q->mResult.Reset(true);
        if (gLocalServer(q)) {
            FinishQuery(query);
            return;
        }
    }
    if (gRemoteServer) {
        q->mResult.Reset(true);
        q->mProgress.store(0.0f);
        gRemoteServer(query);
        return;
    }
    if (q->mURL.Find(kPlaceholderHost) >= 0) {
        q->mResult.Reset(true);
        FinishQuery(query);
        return;
    }
    const String base(gURL.c());
    if (!q->mURL.StartsWith(base.c())) q->mURL.Insert(base, 0);
    if (q->mPost.mData && q->mPost.mSize > 0) {
        q->mPost.mQuery = query;
        q->mPost.UploadA(q->mURL, &q->mResult, q->ProgressSlot(), Completion(query));
    } else {
        q->mResult.mQuery = query;
        q->mResult.DownloadA(q->mURL, q->ProgressSlot(), Completion(query));
    }
}

void FinishRemoteQuery(QueryRef query) { FinishQuery(std::move(query)); }

void KQuery_Stub(void* first) {
    MarrowickQuery* head = static_cast<MarrowickQuery*>(first);
    for (MarrowickQuery* q = head; q; q = q->mNext.Get()) {
        q->mProgress.store(0.0f);
        if (q->mCustomHandler) {
            q->mCustomHandler(QueryRef::Share(q));
        } else if (q->mPost.mData && q->mPost.mSize > 0) {
            q->mPost.Upload(q->mURL, &q->mResult, q->ProgressSlot());
        } else {
            q->mResult.Download(q->mURL, q->ProgressSlot());
        }
        q->mProgress.store(1.0f);
        if (q->mChainTest && !q->mChainTest(q, q->mNext.Get())) {
            for (MarrowickQuery* rest = q->mNext.Get(); rest; rest = rest->mNext.Get()) rest->mProgress.store(1.0f);
            break;
        }
    }
    for (MarrowickQuery* q = head; q; q = q->mNext.Get()) q->mDone.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Pending, FireAndForget, Custom

Pending::Pending(QueryRef query, std::function<void(QueryRef)> completion, CPU::Callback drawHook,
                 CPU::Callback initializeHook)
    : mQuery(std::move(query)), mCompletion(std::move(completion)) {
    mDrawHook = std::move(drawHook);
    mInitializeHook = std::move(initializeHook);
}

Pending::~Pending() = default;

void Pending::Update() {
    if (mQuery.IsNull() || !mQuery->mDone.load(std::memory_order_acquire)) return;
    Kill();
    if (mCompletion) mCompletion(mQuery);
}

void Pending::Core_Draw() {
    if (mUpdateCount >= 5) CPU::Core_Draw();
}

void FireAndForget(QueryRef query, std::function<void(QueryRef)> completion) {
    Pending* pending = new Pending(std::move(query), std::move(completion), {}, {});
    if (gAppPtr)
        gAppPtr->mUpdateList.Add(pending);
    else
        delete pending;
}

QueryRef Custom(std::function<void(QueryRef)> handler, void* userData) {
    QueryRef query(new MarrowickQuery);
    RunAfterNextDraw([query, userData, handler]() {
        query->mUserData = userData;
        query->mBuilder = TagOf(&Custom);
        query->mCustomHandler = handler;
        KCCompatibleSend(query);
    });
    return query;
}

}  // namespace KComm
