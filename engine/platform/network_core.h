#pragma once
// HTTP and HTTPS transfers over libcurl's easy interface: blocking and
// threaded downloads into memory, requests with any method, headers and
// body on a worker thread, and multipart uploads.
//
// Every transfer speaks http and https only (also after a redirect), keeps
// libcurl's certificate checks and never logs headers, which carry
// credentials.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Network_Core {

extern std::atomic<bool> gIsStarted;
// Running downloads and uploads abort at their next data or progress call.
extern std::atomic<bool> gCancel;
// Transfers in progress.
extern std::atomic<int> gProcessCount;
extern const char gAgent[];
// Connect and total time limit of uploads, in seconds.
extern int gTimeOut;
// Connect and total time limits of downloads, in seconds (30 and 120).
extern std::atomic<long> gDownloadConnectSeconds;
extern std::atomic<long> gDownloadTotalSeconds;
// The most bytes a download or an upload's reply may bring (64 MiB; 0: no
// cap). A transfer past it ends as failed and hands over no data.
extern std::atomic<size_t> gMaxReplyBytes;
// Form name and file name of the uploaded file part (at most 271 characters).
extern char gUploadFormParam[272];
extern char gUploadFormValue[272];

// Called on the transfer's own thread.
using Completion = void (*)(void* data);
using RequestCompletion = std::function<void(int status, const std::string& reply)>;

// Once: initialises libcurl and sets the upload form texts.
void Startup();
void Shutdown();

// Blocking download. On success *data (when data is given) is a malloc'd
// block of *size bytes followed by a NUL that the size does not count, or
// null with size 0 for an empty body; the caller frees it. On failure null
// and 0. progress, when given, goes from 0 to 1.
bool Download(const char* url, char** data, int* size, float* progress);
// The same on a detached thread, then done(param) on that thread. The
// thread start result (0 = started).
int DownloadA(const char* url, char** data, int* size, float* progress, Completion done, void* param);
// Performs the request on a detached thread and calls done with the HTTP
// status (0 when the transfer failed) and the reply. Every method except
// exactly "GET" posts the body, also an empty one. The thread start result.
int RequestA(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
             const std::string& body, RequestCompletion done);
// Bytes of a request's answer so far, for a caller that shows them while it
// waits: body bytes received, and the length the answer announced (-1 until
// known, or when it announces none).
struct TransferProgress {
    std::atomic<long long> received{0};
    std::atomic<long long> expected{-1};
};
// Per-call limits of a request: seconds to connect and in all, the seconds
// without a byte moving after which it ends (0: none), and the most reply
// bytes kept (0: no cap). A reply past the cap ends the transfer.
struct RequestLimits {
    long connectSeconds = 30;
    long totalSeconds = 120;
    long stallSeconds = 0;
    size_t maxReplyBytes = 0;
    std::shared_ptr<TransferProgress> progress;
};
// Why a request brought no whole answer.
enum class TransferFault {
    None,         // an answer came whole, whatever its status
    Unreachable,  // no connection: refused, no such host, or the connect time ran out
    NoAnswer,     // connected, but no answer came (nothing within the limits, or closed)
    Stalled,      // the answer began, then nothing moved for the stall limit
    TooSlow,      // the total time ran out while the answer still moved
    Cut,          // the answer broke off before its end
    TooLarge,     // the answer went past the reply cap
    Insecure,     // the secure connection was refused (certificate, handshake)
    Failed,       // anything else: the transfer could not be made
};
struct RequestOutcome {
    // The HTTP status of the answer's head (0 when none came).
    int status = 0;
    // The whole answer; empty unless fault is None.
    std::string reply;
    TransferFault fault = TransferFault::Failed;
};
using LimitedCompletion = std::function<void(const RequestOutcome& outcome)>;
int RequestA(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
             const std::string& body, const RequestLimits& limits, LimitedCompletion done);
// Blocking multipart upload of *size bytes of *data as a file part, with
// the URL's query pairs as further fields. Unless cancelled, *reply (a
// malloc'd, NUL-terminated block the caller frees) and *replySize receive
// the answer. True on success.
bool Upload(const char* url, char** data, int* size, float* progress, char** reply, int* replySize);
// The same on a detached thread (the data is copied first), then
// done(param). False when the thread could not start.
bool UploadA(const char* url, char** data, int* size, float* progress, char** reply, int* replySize, Completion done,
             void* param);
void SetUploadForms(const char* name, const char* file);
void Cancel();
int GetPendingCount();

}  // namespace Network_Core
