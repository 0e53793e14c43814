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
// Per-call limits of a request: seconds to connect and in all, and the most
// reply bytes kept (0: no cap). A reply past the cap ends the transfer.
struct RequestLimits {
    long connectSeconds = 30;
    long totalSeconds = 120;
    size_t maxReplyBytes = 0;
};
// done gets the status (0 when the transfer failed or went past the cap),
// the reply and whether the cap stopped it.
using LimitedCompletion = std::function<void(int status, const std::string& reply, bool overCap)>;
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
