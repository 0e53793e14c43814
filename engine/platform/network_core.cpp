/*
 * Transfers data over HTTP through libcurl: downloads, file uploads and general requests, each run
 * on the caller's thread or on a worker. Every transfer first passes through CurlReady, which
 * loads and initialises the library, then builds an easy handle whose callbacks fill a buffer, and
 * hands that buffer over when the transfer has ended. The forms with a worker put their arguments
 * in a heap job, which the worker frees after calling the completion on its own thread. Startup
 * must come before Download and Upload, which otherwise return false at once. The cancel flag and
 * the count of running transfers are shared by all threads.
 */
#include "engine/platform/network_core.h"

// libcurl is loaded at the first transfer (below): only its declarations are
// used here, called through pointers, so the type-checking macros are off.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/platform/os_core.h"
#include "engine/platform/os_core_threads.h"

namespace Network_Core {

std::atomic<bool> gIsStarted{false};
std::atomic<bool> gCancel{false};
std::atomic<int> gProcessCount{0};
const char gAgent[] = "Mozilla/5.0";
// In seconds. Upload uses it twice, as its limit for connecting and as its limit for the whole
// transfer.
int gTimeOut = 600;
std::atomic<long> gDownloadConnectSeconds{30};
std::atomic<long> gDownloadTotalSeconds{120};
// 64u << 20 is 67108864 bytes, or 64 MiB. Each Receiver reads it once when it is made, so a change
// affects later downloads and uploads, not a running one. Requests take their cap from
// RequestLimits instead.
std::atomic<size_t> gMaxReplyBytes{64u << 20};
// The field name and file name given to the uploaded file's form part. Both are read and written
// here under FormLock, and their size is tied to the 271 in CopyForm.
char gUploadFormParam[272];
char gUploadFormValue[272];

namespace {

// libcurl can also speak other protocols, such as file, which would let a URL read the local disk;
// this list shuts them out.
const char kProtocols[] = "http,https";

// ---- libcurl, loaded when first needed ----------------------------------------------
// Most runs of the game's programs transfer nothing, and the library brings
// two dozen others (TLS, Kerberos, LDAP, SSH) that every start would load.
struct CurlLibrary {
    // These types are written by hand because a symbol looked up by name carries none. One that
    // differs from curl.h would go unnoticed until the call misbehaves.
    CURLcode (*global_init)(long flags);
    void (*global_cleanup)();
    CURL* (*easy_init)();
    // Being variadic, it converts no argument: number options must be passed as long (1L, not 1)
    // and the _LARGE ones as curl_off_t.
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* curl);
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* curl);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
    curl_mime* (*mime_init)(CURL* curl);
    void (*mime_free)(curl_mime* mime);
    curl_mimepart* (*mime_addpart)(curl_mime* mime);
    CURLcode (*mime_name)(curl_mimepart* part, const char* name);
    CURLcode (*mime_filename)(curl_mimepart* part, const char* name);
    CURLcode (*mime_type)(curl_mimepart* part, const char* type);
    CURLcode (*mime_data)(curl_mimepart* part, const char* data, size_t size);
    CURLcode (*mime_data_cb)(curl_mimepart* part, curl_off_t size, curl_read_callback read, curl_seek_callback seek,
                             curl_free_callback free, void* arg);
};

// All null until CurlReady has returned true, so nothing may be called through it before that. It
// is filled once, under gCurlLock, and only read afterwards.
CurlLibrary gCurl;
// libcurl's TLS library when it is OpenSSL's libcrypto (null otherwise).
void (*gTlsThreadStop)() = nullptr;
std::mutex gCurlLock;
// Guarded by gCurlLock. The first two are never reset, so the library is looked for once per
// process; the third is cleared by Shutdown and set again by the next transfer.
bool gCurlTried = false, gCurlLoaded = false, gCurlInitialised = false;

// OpenSSL, when libcurl brought it in, is started before libcurl starts it,
// without its exit-time cleanup: that cleanup frees every thread's TLS state,
// including a transfer thread's that is still ending and frees it again. A
// process that ends needs no cleanup; each worker frees its own state
// (EndWorker).
void StartTls() {
    // RTLD_NOLOAD gives a handle only when the library is already in the process. Null therefore
    // means libcurl did not bring this one in, and there is nothing to start.
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!crypto) return;
    int (*init)(uint64_t options, const void* settings) = nullptr;
    void (*threadStop)() = nullptr;
    constexpr uint64_t kNoExitCleanup = 0x00080000;  // OPENSSL_INIT_NO_ATEXIT
    // The stop function is kept only if both symbols are found and the start succeeds; otherwise
    // gTlsThreadStop stays null and EndWorker does nothing.
    if (OS_Core::BindFunction(crypto, "OPENSSL_init_crypto", init) &&
        OS_Core::BindFunction(crypto, "OPENSSL_thread_stop", threadStop) && init(kNoExitCleanup, nullptr) == 1)
        gTlsThreadStop = threadStop;
    else
        OS_Core::Printf("NETWORK: libcrypto.so.3 could not be started\n");
}

// True once libcurl is loaded and initialised; the first failure is logged
// and every transfer after it fails as one whose handle could not be made.
bool CurlReady() {
    std::lock_guard<std::mutex> guard(gCurlLock);
    if (!gCurlTried) {
        gCurlTried = true;
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        // Filled as a local and copied to gCurl only when every function was found, so a library
        // that lacks one never leaves the shared table half filled.
        CurlLibrary c{};
        gCurlLoaded = library && OS_Core::BindFunction(library, "curl_global_init", c.global_init) &&
                      OS_Core::BindFunction(library, "curl_global_cleanup", c.global_cleanup) &&
                      OS_Core::BindFunction(library, "curl_easy_init", c.easy_init) &&
                      OS_Core::BindFunction(library, "curl_easy_setopt", c.easy_setopt) &&
                      OS_Core::BindFunction(library, "curl_easy_perform", c.easy_perform) &&
                      OS_Core::BindFunction(library, "curl_easy_getinfo", c.easy_getinfo) &&
                      OS_Core::BindFunction(library, "curl_easy_cleanup", c.easy_cleanup) &&
                      OS_Core::BindFunction(library, "curl_slist_append", c.slist_append) &&
                      OS_Core::BindFunction(library, "curl_slist_free_all", c.slist_free_all) &&
                      OS_Core::BindFunction(library, "curl_mime_init", c.mime_init) &&
                      OS_Core::BindFunction(library, "curl_mime_free", c.mime_free) &&
                      OS_Core::BindFunction(library, "curl_mime_addpart", c.mime_addpart) &&
                      OS_Core::BindFunction(library, "curl_mime_name", c.mime_name) &&
                      OS_Core::BindFunction(library, "curl_mime_filename", c.mime_filename) &&
                      OS_Core::BindFunction(library, "curl_mime_type", c.mime_type) &&
                      OS_Core::BindFunction(library, "curl_mime_data", c.mime_data) &&
                      OS_Core::BindFunction(library, "curl_mime_data_cb", c.mime_data_cb);
        if (gCurlLoaded) {
            gCurl = c;
            // This has to stand between the dlopen, which brings libcrypto in, and global_init
            // below, which would start OpenSSL with its exit-time cleanup.
            StartTls();
        } else
            OS_Core::LibraryMissing("Downloads and uploads are off", "libcurl.so.4", OS_Core::LoadFailure(library));
    }
    // Kept apart from the loading so that a transfer after Shutdown and a new Startup initialises
    // libcurl again without loading it again. A failed global_init is also retried by the next
    // transfer, while a failed load is not.
    if (gCurlLoaded && !gCurlInitialised) gCurlInitialised = gCurl.global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return gCurlInitialised;
}

// As a static inside a function, the lock is built at its first use, so it is ready even for a
// call made while other globals are still being set up.
std::mutex& FormLock() {
    static std::mutex lock;
    return lock;
}

void CopyForm(char* to, const char* from) {
    // Null is stored as an empty string. strncpy adds no terminator when the text has 271
    // characters or more, so the last of the 272 bytes is set by hand and longer text is cut.
    std::strncpy(to, from ? from : "", 271);
    to[271] = 0;
}

// The receive buffer of downloads and uploads: malloc'd, always ending in a
// NUL that size does not count. It grows geometrically; the block handed
// out is cut to size + 1.
struct Receiver {
    // Null before Start and again after Take or Drop, so a Drop with nothing held is harmless.
    // From malloc, so whoever receives it from Take must release it with free.
    char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    // The most bytes kept (0: no cap), and whether more came.
    size_t cap = gMaxReplyBytes.load();
    bool overCap = false;

    // Allocates one byte for the NUL, so that a transfer that receives nothing still ends with a
    // valid empty string.
    bool Start() {
        data = static_cast<char*>(std::malloc(1));
        if (!data) return false;
        data[0] = 0;
        capacity = 1;
        return true;
    }
    // The block and its size, cut to fit; the receiver is empty afterwards.
    char* Take(int* count) {
        // If the shrinking realloc fails, the old block is still valid and is handed out uncut.
        if (char* cut = static_cast<char*>(std::realloc(data, size + 1))) data = cut;
        char* out = data;
        if (count) *count = static_cast<int>(size);
        data = nullptr;
        size = capacity = 0;
        return out;
    }
    void Drop() {
        std::free(data);
        data = nullptr;
        size = capacity = 0;
    }
};

size_t WriteReceived(char* bytes, size_t unit, size_t count, void* user) {
    size_t n = unit * count;
    // Any count other than n makes libcurl end the transfer. n + 1 differs from n even when n is
    // 0, where returning 0 would count as success.
    if (gCancel) return n + 1;
    Receiver* r = static_cast<Receiver*>(user);
    // size never passes cap, so the subtraction can't wrap, while size + n could. With a cap of
    // 100 and 90 bytes held, 10 more are taken and 11 end the transfer with nothing of that piece
    // stored.
    if (r->cap && n > r->cap - r->size) {
        r->overCap = true;
        return 0;
    }
    size_t need = r->size + n + 1;
    if (need > r->capacity) {
        // At least doubles, so many small pieces cost few reallocations. From capacity 1, a piece
        // of 100 bytes needs 101 and gets 101; 50 more need 151 and get 202.
        size_t grown = r->capacity * 2 > need ? r->capacity * 2 : need;
        // Near INT_MAX the doubling is given up for the exact need, and a need beyond INT_MAX is
        // refused below, because Take reports the size as an int.
        if (grown > static_cast<size_t>(INT_MAX)) grown = need;
        char* bigger =
            need <= static_cast<size_t>(INT_MAX) ? static_cast<char*>(std::realloc(r->data, grown)) : nullptr;
        if (!bigger) {
            OS_Core::Printf("Severe Error: Out of memory while downloading!");
            return 0;
        }
        // Stored only after realloc succeeded: on failure the old block still belongs to the
        // receiver, and the caller's Drop frees it.
        r->data = bigger;
        r->capacity = grown;
    }
    std::memcpy(r->data + r->size, bytes, n);
    r->size += n;
    r->data[r->size] = 0;
    return n;
}

int DownloadProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort, which lets a cancel through even while no data
    // arrives.
    if (gCancel) return 1;
    // total is 0 while the length is unknown, as when the server announces none. The fraction then
    // stays as it was until Download sets it to 1.
    if (total > 0)
        *static_cast<float*>(user) = static_cast<float>(static_cast<double>(now) / static_cast<double>(total));
    return 0;
}

// The options every transfer has; false when one cannot be set.
bool CommonOptions(CURL* curl, const char* url) {
    // An option the loaded library doesn't know makes the whole transfer fail here, instead of
    // letting it run without the protocol limit. NOSIGNAL keeps libcurl from using signals for its
    // timeouts, which would not suit transfers on several threads.
    return gCurl.easy_setopt(curl, CURLOPT_URL, url) == CURLE_OK &&
           gCurl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols) == CURLE_OK &&
           gCurl.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols) == CURLE_OK &&
           gCurl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
}

// ---- threaded forms --------------------------------------------------------------

// The TLS library keeps per-thread state (its random generators, its error
// queue) that it frees only when the thread ends. A worker frees it before it
// reports completion, so nothing of a finished transfer outlives the report.
void EndWorker() {
    if (gTlsThreadStop) gTlsThreadStop();
}

// Owns its copy of the URL, but the pointers are the caller's and must stay valid until done has
// run. Jobs are built from a braced list, so a new field must also be placed in that list.
struct DownloadJob {
    std::string url;
    char** data;
    int* size;
    float* progress;
    Completion done;
    void* param;
};

void RunDownload(void* job) {
    std::unique_ptr<DownloadJob> j(static_cast<DownloadJob*>(job));
    Download(j->url.c_str(), j->data, j->size, j->progress);
    EndWorker();
    if (j->done) j->done(j->param);
}

// Serves both forms of RequestA: each sets one of the two completions and leaves the other empty.
// Being an aggregate too, it depends on the order of its fields.
struct RequestJob {
    std::string method, url, body;
    std::vector<std::string> headers;
    RequestCompletion done;
    RequestLimits limits;
    LimitedCompletion limitedDone;
};

// What the callbacks of one request share. It lives on the stack of RunRequest, which hands its
// address to libcurl, so it must outlast easy_perform.
struct ReplySink {
    std::string bytes;
    size_t cap = 0;
    bool overCap = false;
    TransferProgress* progress = nullptr;
    // The stall limit (0: none), when bytes last moved either way, how many
    // had, and whether the limit ended the transfer.
    long stallSeconds = 0;
    std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
    curl_off_t moved = 0;
    bool stalled = false;
};

size_t AppendReply(char* bytes, size_t unit, size_t count, void* user) {
    ReplySink* sink = static_cast<ReplySink*>(user);
    const size_t n = unit * count;
    // The same test as in WriteReceived: the bytes held never exceed the cap, so the difference
    // can't wrap. overCap lets FaultOf tell this end from other write errors.
    if (sink->cap && n > sink->cap - sink->bytes.size()) {
        sink->overCap = true;
        return 0;
    }
    sink->bytes.append(bytes, n);
    if (sink->progress) sink->progress->received = static_cast<long long>(sink->bytes.size());
    return n;
}

// Notes the announced length, and ends a transfer in which no byte moved
// either way for the stall limit.
int RequestProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t sent) {
    ReplySink* sink = static_cast<ReplySink*>(user);
    if (total > 0 && sink->progress) sink->progress->expected = static_cast<long long>(total);
    const auto clock = std::chrono::steady_clock::now();
    // Sent and received bytes are added up, so a long upload with no reply yet still counts as
    // moving. With a limit of 10 seconds and the last change at second 5, the first call at second
    // 15 or later ends the transfer.
    if (now + sent != sink->moved) {
        sink->moved = now + sent;
        sink->lastMove = clock;
        return 0;
    }
    if (sink->stallSeconds > 0 && clock - sink->lastMove >= std::chrono::seconds(sink->stallSeconds)) {
        sink->stalled = true;
        return 1;
    }
    return 0;
}

// Why a request that libcurl ended with code brought no whole answer.
TransferFault FaultOf(CURL* curl, CURLcode code, const ReplySink& sink, long totalSeconds) {
    if (code == CURLE_OK) return TransferFault::None;
    // Tested before the codes: the refused write comes back as a general write error, which the
    // default case would call Cut once headers had arrived.
    if (sink.overCap) return TransferFault::TooLarge;
    curl_off_t connected = 0, elapsed = 0;
    long headBytes = 0;
    if (curl) {
        gCurl.easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        gCurl.easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &elapsed);
        gCurl.easy_getinfo(curl, CURLINFO_HEADER_SIZE, &headBytes);
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return TransferFault::Unreachable;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return TransferFault::Insecure;
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_OPERATION_TIMEDOUT:
            // Read as stages: no connection made, connected but no header received, then an answer
            // that began and did not finish. A stall before the first header is therefore
            // NoAnswer, not Stalled.
            if (connected <= 0) return TransferFault::Unreachable;
            if (headBytes <= 0) return TransferFault::NoAnswer;
            if (sink.stalled) return TransferFault::Stalled;
            // Within half a second of the total limit: the limit ended it.
            return elapsed >= static_cast<curl_off_t>(totalSeconds) * 1000000 - 500000 ? TransferFault::TooSlow
                                                                                       : TransferFault::Stalled;
        case CURLE_GOT_NOTHING:
            return TransferFault::NoAnswer;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            if (headBytes > 0) return TransferFault::Cut;
            return connected > 0 ? TransferFault::NoAnswer : TransferFault::Unreachable;
        default:
            return headBytes > 0 ? TransferFault::Cut : TransferFault::Failed;
    }
}

void RunRequest(void* job) {
    std::unique_ptr<RequestJob> j(static_cast<RequestJob*>(job));
    ++gProcessCount;
    curl_slist* headers = nullptr;
    bool ok = CurlReady();
    for (const std::string& line : j->headers) {
        if (!ok) break;
        // slist_append returns null on failure and leaves the old list as it was, so headers is
        // replaced only on success and can still be freed below.
        curl_slist* more = gCurl.slist_append(headers, line.c_str());
        if (!more) {
            ok = false;
            break;
        }
        headers = more;
    }
    ReplySink reply;
    reply.cap = j->limits.maxReplyBytes;
    reply.progress = j->limits.progress.get();
    long status = 0;
    RequestOutcome outcome;
    CURL* curl = ok ? gCurl.easy_init() : nullptr;
    if (curl) {
        ok = CommonOptions(curl, j->url.c_str()) &&
             gCurl.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, j->method.c_str()) == CURLE_OK;
        // POSTFIELDS turns the request into a POST, and CUSTOMREQUEST puts the real method's name
        // in its place. A body given with GET is not sent. libcurl doesn't copy the body, which
        // stays alive in the job; the explicit size lets it contain NUL bytes.
        if (ok && j->method != "GET")
            ok = gCurl.easy_setopt(curl, CURLOPT_POSTFIELDS, j->body.data()) == CURLE_OK &&
                 gCurl.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(j->body.size())) ==
                     CURLE_OK;
        ok = ok && gCurl.easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendReply) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_WRITEDATA, &reply) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_USERAGENT, gAgent) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, j->limits.connectSeconds) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_TIMEOUT, j->limits.totalSeconds) == CURLE_OK;
        reply.stallSeconds = j->limits.stallSeconds;
        if (ok && (reply.progress || reply.stallSeconds > 0))
            ok = gCurl.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
                 gCurl.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, RequestProgress) == CURLE_OK &&
                 gCurl.easy_setopt(curl, CURLOPT_XFERINFODATA, &reply) == CURLE_OK;
        if (ok) {
            // Restarts the stall clock, so that time spent loading the library and setting options
            // doesn't count against the limit.
            reply.lastMove = std::chrono::steady_clock::now();
            const CURLcode code = gCurl.easy_perform(curl);
            // The status and FaultOf are both read from the handle, so they must come before
            // easy_cleanup. An HTTP error such as 404 is still a whole answer, with no fault and
            // status 404.
            gCurl.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            outcome.fault = FaultOf(curl, code, reply, j->limits.totalSeconds);
        }
    }
    if (headers) gCurl.slist_free_all(headers);
    if (curl) gCurl.easy_cleanup(curl);
    // Lowered before the completion runs, so a completion that asks GetPendingCount doesn't find
    // its own request in it.
    --gProcessCount;
    EndWorker();
    if (j->limitedDone) {
        outcome.status = static_cast<int>(status);
        if (outcome.fault == TransferFault::None) outcome.reply.swap(reply.bytes);
        j->limitedDone(outcome);
    }
    // The older form: a status only for a whole answer.
    if (j->done) j->done(outcome.fault == TransferFault::None ? static_cast<int>(status) : 0, reply.bytes);
}

// ---- uploads ---------------------------------------------------------------------

struct UploadSource {
    const char* bytes;
    size_t size;
    size_t sent;
    float* progress;
};

size_t ReadUpload(char* buffer, size_t unit, size_t count, void* user) {
    if (gCancel) return CURL_READFUNC_ABORT;
    UploadSource* s = static_cast<UploadSource*>(user);
    size_t n = unit * count;
    // The last piece is cut to what is left: with 100000 bytes, 65536 sent and room for 65536, it
    // copies 34464. The next call returns 0, which tells libcurl the data has ended.
    if (n > s->size - s->sent) n = s->size - s->sent;
    std::memcpy(buffer, s->bytes + s->sent, n);
    s->sent += n;
    if (s->progress && s->size > 0)
        *s->progress = static_cast<float>(static_cast<double>(s->sent) / static_cast<double>(s->size));
    return n;
}

// libcurl calls this to rewind when it must send the body again. Resetting sent also moves the
// reported progress back. An offset equal to the size is allowed and leaves nothing to read.
int SeekUpload(void* user, curl_off_t offset, int origin) {
    UploadSource* s = static_cast<UploadSource*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > s->size) return CURL_SEEKFUNC_FAIL;
    s->sent = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// The query pairs "name=value" after the first '?', separated by '&'.
std::vector<std::pair<std::string, std::string>> QueryPairs(const char* url) {
    // For "/u?a=1&b=x=y&c" the result is a with 1 and b with x=y: only the first '=' splits, and
    // c, having none, is left out. Nothing is percent-decoded.
    std::vector<std::pair<std::string, std::string>> pairs;
    const char* query = std::strchr(url, '?');
    if (!query) return pairs;
    std::string rest = query + 1;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('&', start);
        std::string piece = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = piece.find('=');
        if (eq != std::string::npos) pairs.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pairs;
}

// bytes is the job's own copy of the file, and data and size describe it in the form Upload takes.
// The progress and reply pointers remain the caller's and must last until done has run.
struct UploadJob {
    std::string url;
    std::vector<char> bytes;
    char* data;
    int size;
    float* progress;
    char** reply;
    int* replySize;
    Completion done;
    void* param;
};

void RunUpload(void* job) {
    std::unique_ptr<UploadJob> j(static_cast<UploadJob*>(job));
    Upload(j->url.c_str(), &j->data, &j->size, j->progress, j->reply, j->replySize);
    EndWorker();
    if (j->done) j->done(j->param);
}

}  // namespace

void Startup() {
    if (gIsStarted) return;
    // Sets the default names, replacing any set before Startup. It comes before the flag, so an
    // upload that sees the flag finds names in place.
    SetUploadForms("upload_file", "file.dat");
    gIsStarted = true;
}

void Shutdown() {
    if (!gIsStarted) return;
    {
        // Holds the lock so that it can't overlap a first transfer's loading or initialising. It
        // doesn't wait for workers: the caller must see to it that no transfer is running, since
        // global_cleanup takes away what they use.
        std::lock_guard<std::mutex> guard(gCurlLock);
        if (gCurlInitialised) gCurl.global_cleanup();
        gCurlInitialised = false;
    }
    gIsStarted = false;
}

bool Download(const char* url, char** data, int* size, float* progress) {
    if (!gIsStarted) return false;
    gCancel = false;
    ++gProcessCount;
    Receiver received;
    CURL* curl = received.Start() && url && CurlReady() ? gCurl.easy_init() : nullptr;
    bool ok = false;
    if (curl) {
        ok = CommonOptions(curl, url) && gCurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteReceived) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_WRITEDATA, &received) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_USERAGENT, gAgent) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, gDownloadConnectSeconds.load()) == CURLE_OK &&
             gCurl.easy_setopt(curl, CURLOPT_TIMEOUT, gDownloadTotalSeconds.load()) == CURLE_OK;
        // libcurl calls no progress function unless NOPROGRESS is turned off. Without a progress
        // pointer, a cancel is noticed only when bytes arrive or by the test after easy_perform.
        if (ok && progress) {
            *progress = 0.0f;
            ok = gCurl.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
                 gCurl.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, DownloadProgress) == CURLE_OK &&
                 gCurl.easy_setopt(curl, CURLOPT_XFERINFODATA, progress) == CURLE_OK;
        }
        ok = ok && gCurl.easy_perform(curl) == CURLE_OK && !gCancel;
    }
    if (ok) {
        if (progress) *progress = 1.0f;
        // An empty reply is a success with a null block and size 0, so the return value, not the
        // pointer, tells whether the download worked.
        if (received.size > 0 && data) {
            *data = received.Take(size);
        } else {
            received.Drop();
            if (data) *data = nullptr;
            if (size) *size = 0;
        }
    } else {
        received.Drop();
        OS_Core::Printf("CURL FAILED TO DOWNLOAD\n");
        if (data) *data = nullptr;
        if (size) *size = 0;
    }
    if (curl) gCurl.easy_cleanup(curl);
    --gProcessCount;
    return ok;
}

int DownloadA(const char* url, char** data, int* size, float* progress, Completion done, void* param) {
    DownloadJob* job = new DownloadJob{url ? url : "", data, size, progress, done, param};
    int result = OS_Core::Thread(RunDownload, job);
    // A result of 0 means the worker now owns the job and may already have freed it, so it must
    // not be touched. Otherwise no worker exists, done is never called, and the job is freed here.
    if (result != 0) delete job;
    return result;
}

int RequestA(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
             const std::string& body, RequestCompletion done) {
    RequestJob* job = new RequestJob{method, url, body, headers, std::move(done), RequestLimits{}, {}};
    int result = OS_Core::Thread(RunRequest, job);
    if (result != 0) delete job;
    return result;
}

int RequestA(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
             const std::string& body, const RequestLimits& limits, LimitedCompletion done) {
    RequestJob* job = new RequestJob{method, url, body, headers, {}, limits, std::move(done)};
    int result = OS_Core::Thread(RunRequest, job);
    if (result != 0) delete job;
    return result;
}

bool Upload(const char* url, char** data, int* size, float* progress, char** reply, int* replySize) {
    if (!gIsStarted) return false;
    gCancel = false;
    ++gProcessCount;
    // A null or empty input gives a count of 0, and the form then carries an empty file. libcurl
    // reads from the copy, not from the caller's block.
    size_t count = size && *size > 0 && data && *data ? static_cast<size_t>(*size) : 0;
    std::vector<char> copy(count);
    if (count) std::memcpy(copy.data(), *data, count);
    UploadSource source{copy.data(), count, 0, progress};
    std::string formName, fileName;
    {
        // The names are copied under the lock, so SetUploadForms on another thread changes a later
        // upload and never half of this one.
        std::lock_guard<std::mutex> guard(FormLock());
        formName = gUploadFormParam;
        fileName = gUploadFormValue;
    }

    Receiver received;
    CURL* curl = received.Start() && url && CurlReady() ? gCurl.easy_init() : nullptr;
    curl_mime* form = curl ? gCurl.mime_init(curl) : nullptr;
    bool built = form != nullptr;
    if (built) {
        curl_mimepart* file = gCurl.mime_addpart(form);
        built = file && gCurl.mime_name(file, formName.c_str()) == CURLE_OK &&
                gCurl.mime_filename(file, fileName.c_str()) == CURLE_OK &&
                gCurl.mime_type(file, "application/octet-stream") == CURLE_OK &&
                gCurl.mime_data_cb(file, static_cast<curl_off_t>(count), ReadUpload, SeekUpload, nullptr, &source) ==
                    CURLE_OK;
        // The query's pairs go out as form fields as well, while the URL keeps its query. Once a
        // step has failed, field is null in each further round and built stays false.
        for (const auto& [name, value] : QueryPairs(url)) {
            curl_mimepart* field = built ? gCurl.mime_addpart(form) : nullptr;
            built = field && gCurl.mime_name(field, name.c_str()) == CURLE_OK &&
                    gCurl.mime_data(field, value.c_str(), value.size()) == CURLE_OK &&
                    gCurl.mime_type(field, "application/x-www-form-urlencoded") == CURLE_OK;
        }
        built = built && gCurl.easy_setopt(curl, CURLOPT_MIMEPOST, form) == CURLE_OK && CommonOptions(curl, url) &&
                gCurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteReceived) == CURLE_OK &&
                gCurl.easy_setopt(curl, CURLOPT_WRITEDATA, &received) == CURLE_OK &&
                gCurl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(gTimeOut)) == CURLE_OK &&
                gCurl.easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(gTimeOut)) == CURLE_OK;
    }
    bool ok = false;
    if (built) {
        if (progress) *progress = 0.0f;
        ok = gCurl.easy_perform(curl) == CURLE_OK && !gCancel;
    }
    if (!gCancel && received.data && !received.overCap) {
        if (progress) *progress = 1.0f;
        // Unlike Download, an empty answer still gives a block here: a single NUL with size 0. The
        // caller frees it with free.
        if (reply) {
            *reply = received.Take(replySize);
        } else {
            received.Drop();
            if (replySize) *replySize = 0;
        }
    } else {
        received.Drop();
        if (reply) *reply = nullptr;
        if (replySize) *replySize = 0;
    }
    // The form stays ours after MIMEPOST and is read during easy_perform, so it can be freed only
    // once that has returned.
    if (form) gCurl.mime_free(form);
    if (curl) gCurl.easy_cleanup(curl);
    --gProcessCount;
    return ok;
}

bool UploadA(const char* url, char** data, int* size, float* progress, char** reply, int* replySize, Completion done,
             void* param) {
    UploadJob* job = new UploadJob{url ? url : "", {}, nullptr, 0, progress, reply, replySize, done, param};
    // Copies the file before the thread starts, so the caller may free or change its block as soon
    // as this returns.
    if (data && *data && size && *size > 0) job->bytes.assign(*data, *data + *size);
    // Taken after assign, which allocates the storage; a pointer taken earlier would not refer to
    // it.
    job->data = job->bytes.data();
    job->size = static_cast<int>(job->bytes.size());
    if (OS_Core::Thread(RunUpload, job) != 0) {
        delete job;
        return false;
    }
    return true;
}

void SetUploadForms(const char* name, const char* file) {
    // One lock over both copies, so an upload never pairs a new field name with an old file name.
    std::lock_guard<std::mutex> guard(FormLock());
    CopyForm(gUploadFormParam, name);
    CopyForm(gUploadFormValue, file);
}

// Only sets the flag and doesn't wait: a download or upload ends when one of its callbacks next
// runs. Requests don't read the flag and run on to their own limits.
void Cancel() { gCancel = true; }

// A transfer counts from when it starts running, not from when its job was handed to a thread, so
// 0 just after DownloadA doesn't mean that it has finished.
int GetPendingCount() { return gProcessCount; }

}  // namespace Network_Core
