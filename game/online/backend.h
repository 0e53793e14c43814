#pragma once
// The level-sharing service's client: its address and account, GET requests
// with raw or parsed answers, the download of a shared run, the upload of a
// won run, a level's best times, the community listings and the tag names.
//
// Every request returns at once and reports exactly once through its
// callback, which runs on the request's own worker thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/kesp_string.h"
#include "engine/platform/network_core.h"
#include "game/levels/run_check.h"
#include "game/online/json.h"

struct BackendConfig {
    std::string url;  // no '/' at its end; empty: no service
    std::string user;
    std::string password;
};
extern BackendConfig gBackend;
// Guards the community listings; -1 until the start-up creates it.
extern int gBackendLock;

// What the client needs of the application, installed at start-up. Every
// member may be empty; an empty one answers "" (or does nothing).
struct OnlineHooks {
    std::function<std::string()> sessionToken;  // "QVXSession"
    std::function<std::string()> userName;      // "Game.Username"
    std::function<void(const std::string&)> gameLog;
    std::function<void(const std::string&)> webMenuTell;
    std::function<std::string()> rec3Folder;
    std::function<std::string()> rec3OpenName;
    std::function<std::string()> rec3LastFinished;
    // Why the last write of the recording of that name failed (empty: it
    // didn't), and whether a segment of it is being played now (its file
    // doesn't hold it yet).
    std::function<std::string(const std::string&)> recordingWriteFailure;
    std::function<bool(const std::string&)> recordingBeingWritten;
    // The content hash of the level a recording's bytes name (false: none).
    std::function<bool(const std::string&, uint32_t*)> recordingLevel;
    // Keeps a copy of the level file at path (content hash) beside the
    // recordings, once; and the path of the copy kept of a level ("" none).
    std::function<bool(const std::string&, uint32_t)> keepLevelCopy;
    std::function<std::string(uint32_t)> keptLevelCopy;
    // Starts the headless check of a recording's bytes (the file's name) on
    // a level file, in a process of its own; null when it can't start.
    std::function<std::unique_ptr<RunCheck>(std::string, const std::string&, const std::string&)> startRunCheck;
};
// Fills the recorder's hooks (a recording's write failure, whether it is
// being written, its level, the level copies kept, its check) with the
// answers of the installed services table.
void UseServicesForRecordings(OnlineHooks& hooks);
void SetOnlineHooks(OnlineHooks hooks);
OnlineHooks& Hooks();

// Limits of the transfers: answers parsed as JSON, and raw files.
constexpr size_t kBackendJsonCap = 1u << 20;
constexpr size_t kBackendFileCap = 16u << 20;
constexpr size_t kBackendCfgCap = 64u << 10;
// The address used when nothing is configured (a build setting, empty by
// default: no service).
const char* BackendDefaultUrl();

// Reads "sandbox://backend.cfg" and the environment, fills gBackend, creates
// gBackendLock and logs where the levels come from.
void StartBackendPlazaro();
// The settings of a backend.cfg text applied to cfg; unknown names are
// logged. Exposed for tests and fuzzing.
void ParseBackendCfg(const std::string& text, BackendConfig& cfg);
bool IsBackendPlazaro();
// The account and the bearer token go only over https or to this machine.
bool BackendMaySendSecrets(const std::string& url);
// Empties gBackend and the listings (tests).
void ResetBackendForTests();

std::string URLEncode(const std::string& s);
// The url with any "user:password@" taken out, for log lines.
std::string BackendLoggedUrl(const std::string& url);
// At most 200 bytes of an answer, control bytes as '?'.
std::string BackendLogSnippet(const std::string& answer);

// What one request brought. ok: a 2xx answer that is not empty and no
// error answer; answer: the bytes that came (also of a refusal); status:
// the HTTP status (0: none); fault: why no whole answer came.
struct BackendReply {
    bool ok = false;
    std::string answer;
    int status = 0;
    Network_Core::TransferFault fault = Network_Core::TransferFault::Failed;
};
using BackendReplyDone = std::function<void(const BackendReply& reply)>;
// GET of gBackend.url + path; answers above cap bytes fail. progress, when
// given, counts the answer's bytes as they come.
void Fetch(const std::string& path, size_t cap, std::shared_ptr<Network_Core::TransferProgress> progress,
           BackendReplyDone done);
using BackendGetDone = std::function<void(bool ok, const std::string& answer)>;
using BackendJsonDone = std::function<void(bool ok, const Json& value)>;
// Fetch, told as ok and the answer.
void Get(const std::string& path, BackendGetDone done, size_t cap = kBackendFileCap);
void GetJson(const std::string& path, BackendJsonDone done);

// The time limits of every request, from the patience: the player is told
// that the service is slow after patience seconds; a request ends after
// three times that without a byte moving (or before it connects), and after
// twelve times that in all. 10 by default (the environment's
// "QVX_API_PATIENCE", 1 to 60, overrides it for tests).
constexpr long kBackendPatience = 10;
long BackendPatience();
void SetBackendPatience(long seconds);
// Test hook: the connect, total and stall seconds of every request (a stall
// limit of 0: none).
void SetBackendTimeLimits(long connectSeconds, long totalSeconds, long stallSeconds = 0);

// The handlers' decisions, apart from the transport (also fuzzed).
// An answer: a 2xx status, not empty, and no error answer.
bool BackendAnswerOk(int status, const std::string& answer);
// GetJson's parse: one value and only whitespace after it.
bool BackendParseAnswer(const std::string& answer, Json& out);
struct BackendRunRecord {
    std::string player;
    long long level = 0;
};
BackendRunRecord BackendReadRunRecord(const Json& value);
// What an upload's answer said of the run: a 2xx answer that reads as a
// JSON object whose "stored" is true or false (a boolean, or those words)
// says it was stored or refused; anything else says nothing. error: the
// answer's "error" text.
enum class UploadSaid { kNothing, kStored, kRefused };
UploadSaid BackendReadUploadAnswer(int status, const std::string& answer, std::string& error);

using BackendRunDone = std::function<void(std::string error, std::string player, long long level, std::string recording,
                                          std::string levelFile)>;
// What the player is told of a request that failed for the service's or
// the connection's sake ("" when it is none of those: an error answer, an
// answer that isn't there).
std::string BackendFailureText(const BackendReply& reply);
// The step of a download and its bytes, for a watcher who waits: 1 the
// run's record, 2 its recording, 3 its level.
struct BackendRunProgress {
    std::atomic<int> step{0};
    std::shared_ptr<Network_Core::TransferProgress> bytes = std::make_shared<Network_Core::TransferProgress>();
};
void BackendDownloadRun(const std::string& id, BackendRunDone done,
                        std::shared_ptr<BackendRunProgress> progress = nullptr);
bool BackendIsRunId(const std::string& id);

using BackendSendDone = std::function<void(int status, UploadSaid said, const std::string& error)>;
void BackendSendRun(long long level, const std::string& recording, BackendSendDone done);
// The multipart body and its header lines (exposed for tests and benches).
std::string BackendRunBoundary();
std::string BackendRunBody(const std::string& boundary, const std::string& recording);

struct BackendHighscore {
    std::string player;
    int ticks = 0;
    int deaths = 0;
    std::string run;
};
using BackendHighscoresDone = std::function<void(bool ok, const std::vector<BackendHighscore>& list)>;
void BackendGetHighscores(long long level, BackendHighscoresDone done);
std::vector<BackendHighscore> BackendReadHighscores(const Json& value);
// Base-10 text to a number: leading blanks and a sign, up to the first
// other byte, no digits give 0; clamped on overflow; locale-free.
long long BackendToInt64(const std::string& text);
int BackendToInt32(const std::string& text);

// The listings remembered per community level.
void BackendRememberLevel(int level, const std::vector<std::pair<std::string, std::string>>& fields);
String BackendListing(int level, const char* name);
