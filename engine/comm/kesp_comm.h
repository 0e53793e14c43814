#pragma once
// KComm: the engine's older client for a web service of server pages.
//
// A query (a URL and, for an upload, a body) is built, handed to
// KCCompatibleSend and finished later: through its own handler, a local or
// remote server hook, at once when it addresses the placeholder host, or by
// a transfer on a network worker thread. A finished query may send the next
// query of its chain. Pending brings a completion back to the main thread.
//
// The level-sharing builders write every URL on the placeholder host, which
// no resolver answers and the sender finishes in place with an empty reply.

#include <cstdint>
#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/comm/kesp_comm_query.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"

namespace KComm {

// The placeholder host and the builders' template address on it.
extern const char* const kPlaceholderHost;
extern const char* const kTemplateURL;

// ---- module lock, base address, server hooks ----
void KCThreadLock();
void KCThreadUnlock();
void SetURL(String url);
void Plazaro_SetURL(String url);
String GetURL();
// The scheme of the base address (all of it without a colon) and the tail.
String GetURLPrefix(String tail);
void SetLocalServer(bool (*hook)(MarrowickQuery*));
void SetRemoteServer(void (*hook)(QueryRef));

// ---- sending ----
void KCCompatibleSend(QueryRef query);
void FinishRemoteQuery(QueryRef query);
// Performs the chain from query on the calling thread (the worker entry).
void KQuery_Stub(void* query);
void LogKQuery(QueryRef query);

// Waits on the main thread for a query's done flag, then kills itself and
// calls its completion. Drawn only from its fifth update on.
class Pending : public CPU {
public:
    Pending(QueryRef query, std::function<void(QueryRef)> completion, CPU::Callback drawHook,
            CPU::Callback initializeHook);
    ~Pending() override;
    void Update() override;
    void Core_Draw() override;

    QueryRef mQuery;
    std::function<void(QueryRef)> mCompletion;
};

// A Pending on the application's update list; sends nothing.
void FireAndForget(QueryRef query, std::function<void(QueryRef)> completion);
// A query that the handler performs one drawn frame later.
QueryRef Custom(std::function<void(QueryRef)> handler, void* userData);

// ---- level-sharing builders ----
void SetIgnoreFilter(int64_t filter);
void Plazaro_SetIgnoreFilter(int64_t filter);
int64_t GetIgnoreFilter();
// The level upload's chain test: the whole level reply is "OK", any case.
bool PZUploadCallback(MarrowickQuery* finished, MarrowickQuery* next);

QueryRef LevelSharing_GetTags(void* userData);
QueryRef LevelSharing_Login(String username, String password, void* userData);
QueryRef LevelSharing_Hello(String username, String password, String extra, void* userData);
QueryRef ClearCommand(String username, String password, void* userData);
QueryRef LevelSharing_GetLevels(int a, int b, int64_t c, void* userData);
QueryRef LevelSharing_GetNewLevels(String since, int start, int count, int64_t filter, void* userData);
QueryRef LevelSharing_GetHotLevels(int start, int count, int64_t filter, void* userData);
QueryRef LevelSharing_GetStarLevels(int start, int count, int64_t filter, void* userData);
QueryRef LevelSharing_GetRandomLevels(int start, int count, int64_t filter, void* userData);
QueryRef LevelSharing_SearchLevels(String name, String author, bool newest, int start, int count, int64_t filter,
                                   void* userData);
QueryRef LevelSharing_GetComments(int id, void* userData);
QueryRef LevelSharing_DownloadLevel(int id, void* userData);
QueryRef LevelSharing_DownloadLevelInfo(int id, void* userData);
QueryRef LevelSharing_DownloadLevelPreview(int id, void* userData);
QueryRef LevelSharing_UploadLevel(String username, String password, String name, int64_t tags, IOBuffer& level,
                                  IOBuffer& preview, String extra, void* userData);
QueryRef LevelSharing_UploadLevelNoPreview(String username, String password, String name, int64_t tags, IOBuffer& level,
                                           String extra, void* userData);
QueryRef LevelSharing_Publish(String name, int64_t tags, int replaces, String level, String recording, void* userData);
QueryRef LevelSharing_PlayedLevel(int id, void* userData);
QueryRef LevelSharing_WonLevel(int id, void* userData);
QueryRef LevelSharing_GetLocalStats(String username, String password, Array<int>& ids, void* userData);
QueryRef LevelSharing_GetLevelStats(Array<int>& ids, void* userData);
QueryRef LevelSharing_Vote(int id, int vote, void* userData);
QueryRef LevelSharing_Comment(String username, String password, int id, String comment, void* userData);
QueryRef LevelSharing_DeleteLevel(String username, String password, int id, void* userData);
QueryRef LevelSharing_Recover(String username, void* userData);
QueryRef LevelSharing_SendActivation(String username, void* userData);
QueryRef LevelSharing_CreateAccount(String username, String password, String email, bool claim, void* userData);
QueryRef LevelSharing_Serve(String username, String password, String request, String suffix, void* userData);
QueryRef LevelSharing_Boost(String username, String password, int id, char kind, String extra, void* userData);
QueryRef GetGUID(String text, void* userData);
QueryRef LevelSharing_ReportAbuse(int id, String reason, void* userData);
QueryRef Log(String text, void* userData);
QueryRef SendData(IOBuffer& data, String a, String b, void* userData);
QueryRef ReportDeviceID(String id, void* userData);
QueryRef Ping(std::function<void(QueryRef)> onFinish);

// ---- settings, execute queue, connection stubs ----
class MarrowickExecute {
public:
    explicit MarrowickExecute(const String& command) : mCommand(command.c()) {}
    String mCommand;
};

void SetGameID(int id, String version);
void Plazaro_SetGameID(int id, String version);
void SetExtraParams(String params);
void Plazaro_SetExtraParams(String params);
// What the setters stored (tests).
int GetGameID();
String GetVersionID();
String GetExtraParams();
String CreatePZURL(String a, String b);

void EXEThreadLock();
void EXEThreadUnlock();
void PushExecute(String command);
SmartPointer<MarrowickExecute> GetNextExecute();

bool IsConnected();
bool IsConnecting();
void SetConnected();
QueryRef Connect(String address);
void ConnectAndHandshake(String address);
void RequestGameID();
int GetGameGUID();
bool IsNews();
String GetNews();
void NewsAlert(String text);
void RetrieveNews();
void SetNewsRead();
void FreshenNews();
int GetFlagIcon(String country);

}  // namespace KComm
