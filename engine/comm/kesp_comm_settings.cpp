// The KComm settings, the execute queue and the connection stubs, which
// answer fixed values.

#include <cstdlib>
#include <mutex>

#include "engine/app/kesp_app.h"
#include "engine/comm/kesp_comm.h"

namespace KComm {

namespace {

int gGameID = -1;
String gVersionID("");
String gExtraParams("");
String gPZ_StubURL;
bool gPZ_IsConnecting = false;
bool gPZ_IsConnected = false;
bool gPZ_News = false;
int gPZ_GameGUID = 0;
// The handle is -1 until the first EXEThreadLock call makes the lock.
int gEXEThreadLock = -1;
std::once_flag gEXEThreadLockOnce;
PointerList<SmartPointer<MarrowickExecute>> gPendingExecuteList;

// Objects in one source file are constructed in order of definition, so the list above already
// exists when this constructor sets its flags. Null items are refused, duplicates are kept, and
// storage follows the count both ways.
struct CommSettingsListFlags {
    CommSettingsListFlags() {
        gPendingExecuteList.mUnique = false;
        gPendingExecuteList.mAllowNull = false;
        gPendingExecuteList.mAutoGrow = true;
        gPendingExecuteList.mShrink = true;
    }
} gCommSettingsListFlags;

}  // namespace

void SetGameID(int id, String version) {
    // One lock spans both assignments, so a thread holding the same lock never sees a new id
    // beside an old version.
    KCThreadLock();
    gGameID = id;
    gVersionID = String(version.c());
    KCThreadUnlock();
}

void Plazaro_SetGameID(int id, String version) { SetGameID(id, version); }

void SetExtraParams(String params) {
    KCThreadLock();
    gExtraParams = String(params.c());
    KCThreadUnlock();
}

void Plazaro_SetExtraParams(String params) { SetExtraParams(params); }

int GetGameID() { return gGameID; }
String GetVersionID() { return String(gVersionID.c()); }
String GetExtraParams() { return String(gExtraParams.c()); }

String CreatePZURL(String, String) { return String(); }

void EXEThreadLock() {
    // Made once, by whichever thread comes first; released at exit, before
    // the platform's lock table goes.
    std::call_once(gEXEThreadLockOnce, [] {
        gEXEThreadLock = CreateThreadLock();
        std::atexit([] { KillThreadLock(gEXEThreadLock); });
    });
    // Every caller returns from call_once only after the handle is stored, so a thread that lost
    // the race still locks the finished lock.
    ThreadLock(gEXEThreadLock);
}

// Needs an earlier EXEThreadLock by the caller, since that call also creates the handle.
void EXEThreadUnlock() { ThreadUnlock(gEXEThreadLock); }

// Appends at the tail while GetNextExecute takes from the head, so commands come out in push
// order. Neither takes a lock itself, so threads sharing the queue must serialise their calls.
void PushExecute(String command) {
    gPendingExecuteList.Add(SmartPointer<MarrowickExecute>(new MarrowickExecute(command)));
}

SmartPointer<MarrowickExecute> GetNextExecute() {
    if (gPendingExecuteList.mCount == 0) return SmartPointer<MarrowickExecute>();
    // This copy holds its own reference, which keeps the command alive when Remove drops the
    // list's one.
    SmartPointer<MarrowickExecute> first = gPendingExecuteList[0];
    gPendingExecuteList.Remove(0);
    return first;
}

bool IsConnected() { return true; }
bool IsConnecting() { return false; }

void SetConnected() {
    gPZ_IsConnecting = false;
    gPZ_IsConnected = true;
}

// The returned reference has no block, so Get() yields null and callers must test it before use.
QueryRef Connect(String) { return QueryRef(); }
void ConnectAndHandshake(String) {}
void RequestGameID() {}
int GetGameGUID() { return gPZ_GameGUID; }
bool IsNews() { return gPZ_News; }
String GetNews() { return String(); }
void NewsAlert(String) {}
void RetrieveNews() {}
void SetNewsRead() {}
void FreshenNews() {}
int GetFlagIcon(String) { return 0; }

}  // namespace KComm
