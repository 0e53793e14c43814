/*
 * Connects the game to a level-sharing service over HTTP. StartBackendPlazaro settles address and
 * account once into gBackend, and an empty address there means the service is off. Fetch carries
 * the GET requests: it adds the account, judges the outcome, logs a failure and hands a
 * BackendReply to Get, GetJson and the three-step run download. BackendSendRun builds its own
 * POST, with the player's session token instead of the account. Results come back through
 * callbacks, which also run when a request can't be started. Level listings are kept in a table
 * guarded by gBackendLock.
 */
#include "game/online/backend.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/network_core.h"

#ifndef ZTP_DEFAULT_BACKEND_URL
// Stands in only when the build defines no address of its own.
#define ZTP_DEFAULT_BACKEND_URL ""
#endif

// An empty url means no service, which is what IsBackendPlazaro tests. gBackendLock doesn't cover
// this: start-up writes it as a whole, and requests and their handlers read it afterwards.
BackendConfig gBackend;
// Guards the table behind Listings. It stays -1 until MakeBackendLock runs, and the functions
// using the table skip locking while it is negative.
int gBackendLock = -1;

namespace {

// Each hook may be unset, so test it before calling, as BackendSendRun does with sessionToken.
OnlineHooks gHooks;
// These four are in seconds. The other three start as multiples of the patience, in the same
// proportions that SetBackendPatience uses.
std::atomic<long> gPatience{kBackendPatience};
std::atomic<long> gConnectLimit{3 * kBackendPatience};
std::atomic<long> gTotalLimit{12 * kBackendPatience};
std::atomic<long> gStallLimit{3 * kBackendPatience};

// Field lists by level id; hold gBackendLock while using the reference. The map is allocated once
// and not freed, so no static destructor can take it away from code that still runs at exit.
std::unordered_map<long long, std::vector<std::pair<std::string, std::string>>>& Listings() {
    static auto* listings = new std::unordered_map<long long, std::vector<std::pair<std::string, std::string>>>();
    return *listings;
}

void Line(const std::string& text) { gConsole.OutLine(text.c_str()); }

std::string BackendFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string BackendFormat(const char* format, ...) {
    // Longer text is cut to 2047 characters plus the terminator, so a long path or address
    // shortens the message rather than overrunning the buffer.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Leaves out '\r', which is why ParseBackendCfg strips that separately from line ends.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// At most cap bytes of a file; tooBig when it holds more.
bool BackendReadCapped(const char* path, size_t cap, std::string& text, bool& tooBig) {
    tooBig = false;
    std::ifstream in(Host().FixPath(path), std::ios::binary);
    if (!in) return false;
    // Asks for one byte beyond the cap: if that byte arrives, the file is too big and the text is
    // cut back to cap. An empty file still counts as read; only a file that can't be opened gives
    // false.
    text.assign(cap + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(cap + 1));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > cap) {
        tooBig = true;
        text.resize(cap);
    }
    return true;
}

// Reduces an address to its bare host by dropping scheme, path, account and port in that order.
// From user:pw@[::1]:8080/api the path goes first, then everything up to the last '@', then the
// port, which leaves [::1].
std::string HostOf(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    // A bracketed IPv6 host holds colons itself, so it has to be cut at the bracket before the
    // search for a port's colon. The brackets stay in the result, and BackendMaySendSecrets
    // compares with them.
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        return close == std::string::npos ? host : host.substr(0, close + 1);
    }
    const size_t colon = host.find(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

// Takes the time limits as they are now; a later change affects only requests made after it.
Network_Core::RequestLimits Limits(size_t cap) {
    Network_Core::RequestLimits limits;
    limits.connectSeconds = gConnectLimit.load();
    limits.totalSeconds = gTotalLimit.load();
    limits.stallSeconds = gStallLimit.load();
    limits.maxReplyBytes = cap;
    return limits;
}

// gBackendLock, once; released at exit, before the platform's lock table
// goes.
void MakeBackendLock() {
    // Start-up reaches this from several branches, so a second call must not make another lock.
    // The exit handler puts -1 back, after which the table's users go on without locking.
    if (gBackendLock >= 0) return;
    gBackendLock = CreateThreadLock();
    std::atexit([] {
        if (gBackendLock >= 0) KillThreadLock(gBackendLock);
        gBackendLock = -1;
    });
}

// A status of an answer that isn't one: anything but 2xx (0 is no status).
bool Refused(int status) { return status != 0 && (status < 200 || status > 299); }

// Why a request brought no answer, on the console.
void LogFailure(const std::string& logged, const Network_Core::RequestOutcome& outcome, size_t cap, long long got) {
    using Network_Core::TransferFault;
    const char* where = logged.c_str();
    if (Refused(outcome.status)) {
        // Only a 2xx answer is one: another status is the service's failure,
        // whatever its body holds.
        Line(BackendFormat("Backend: %s answered %d: %s", where, outcome.status,
                           BackendLogSnippet(outcome.reply).c_str()));
        return;
    }
    // Reached with a 2xx status or with none at all, since other statuses returned above.
    switch (outcome.fault) {
        case TransferFault::TooLarge:
            Line(BackendFormat("Backend: the answer to %s is larger than %zu bytes", where, cap));
            return;
        case TransferFault::NoAnswer:
            Line(BackendFormat("Backend: %s: the service took the request but sent no answer", where));
            return;
        case TransferFault::Stalled:
            Line(BackendFormat("Backend: %s: the answer stopped coming after %lld bytes", where, got));
            return;
        case TransferFault::TooSlow:
            Line(BackendFormat("Backend: %s: the answer took longer than %ld seconds", where, gTotalLimit.load()));
            return;
        case TransferFault::Cut:
            Line(BackendFormat("Backend: %s: the answer broke off after %lld bytes", where, got));
            return;
        case TransferFault::Insecure:
            Line(BackendFormat("Backend: %s: the secure connection was refused", where));
            return;
        case TransferFault::None:
            // The transfer went well but the answer wasn't accepted, for example a 2xx whose body
            // is an error object, so the body itself is the best explanation. An empty body falls
            // through to the general message.
            if (!outcome.reply.empty()) {
                Line(BackendFormat("Backend: %s: %s", where, BackendLogSnippet(outcome.reply).c_str()));
                return;
            }
            break;
        default:
            break;
    }
    Line(BackendFormat("Backend: no answer to %s (is the backend running? the user and password right?)", where));
}

}  // namespace

void SetOnlineHooks(OnlineHooks hooks) { gHooks = std::move(hooks); }
OnlineHooks& Hooks() { return gHooks; }

const char* BackendDefaultUrl() { return ZTP_DEFAULT_BACKEND_URL; }

long BackendPatience() { return gPatience.load(); }

// Clamps to 1..60 and derives the limits. A patience of 5 gives 15 seconds to connect, 15 without
// progress and 60 in total.
void SetBackendPatience(long seconds) {
    if (seconds < 1) seconds = 1;
    if (seconds > 60) seconds = 60;
    gPatience = seconds;
    gConnectLimit = 3 * seconds;
    gStallLimit = 3 * seconds;
    gTotalLimit = 12 * seconds;
}

// Sets the three limits as given, without clamping, and leaves the patience alone. A later
// SetBackendPatience overwrites them.
void SetBackendTimeLimits(long connectSeconds, long totalSeconds, long stallSeconds) {
    gConnectLimit = connectSeconds;
    gTotalLimit = totalSeconds;
    gStallLimit = stallSeconds;
}

// Reads name=value lines into cfg, leaving settings that aren't named as they were; when a name is
// repeated the last one wins. From "  user =  ann\r" the '\r' goes first, the name is taken from
// index 2 up to the '=' at 7 and trimmed to "user", and the value starts at "ann".
void ParseBackendCfg(const std::string& text, BackendConfig& cfg) {
    size_t start = 0;
    // With no final newline, end becomes text.size() and start one more, which ends the loop. With
    // one, a last empty line is met and skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r' || line.back() == '\0')) line.pop_back();
        if (line.empty()) continue;
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        // '#' starts a comment only as the first non-blank character; further along it belongs to
        // the value, so a password may contain it.
        if (first < line.size() && line[first] == '#') continue;
        // Splits at the first '=', so later ones stay in the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = eq > first ? line.substr(first, eq - first) : std::string();
        while (!name.empty() && (IsBlank(name.back()) || name.back() == '\0')) name.pop_back();
        size_t v = eq + 1;
        while (v < line.size() && IsBlank(line[v])) ++v;
        std::string value = line.substr(v);
        // Names must match exactly, including case. For an unknown one only the name is logged,
        // not the value.
        if (name == "url")
            cfg.url = value;
        else if (name == "user")
            cfg.user = value;
        else if (name == "password")
            cfg.password = value;
        else
            Line(BackendFormat("Backend: backend.cfg: unknown setting \"%s\"", BackendLogSnippet(name).c_str()));
    }
}

// Decides whether an account or session token may go to this address: over https, or over plain
// http to this same machine. The host is compared whole, after HostOf has removed the account, so
// a user name of "localhost" doesn't count as the host.
bool BackendMaySendSecrets(const std::string& url) {
    if (Utils::StartsWith(url, "https://")) return true;
    const std::string host = HostOf(url);
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

// Later sources override earlier ones field by field: backend.cfg, then the environment, then the
// built-in address if neither gave one. gBackend is assigned only once the address has passed the
// scheme check, so the early returns leave it untouched.
void StartBackendPlazaro() {
    if (const char* patience = std::getenv("QVX_API_PATIENCE")) {
        // atol gives 0 for text that isn't a number, so such a value is ignored like one outside
        // 1..60, instead of being clamped.
        const long seconds = std::atol(patience);
        if (seconds >= 1 && seconds <= 60) SetBackendPatience(seconds);
    }
    BackendConfig cfg;
    std::string source;
    const char* path = "sandbox://backend.cfg";
    if (Host().DoesFileExist(path)) {
        std::string text;
        bool tooBig = false;
        if (BackendReadCapped(path, kBackendCfgCap, text, tooBig)) {
            if (tooBig) Line("Backend: backend.cfg is larger than 64 KiB; only its start is read");
            ParseBackendCfg(text, cfg);
            struct stat info;
            // 077 covers every permission bit of group and others. A match only brings the
            // warning; the password is used all the same.
            if (!cfg.password.empty() && stat(Host().FixPath(path).c_str(), &info) == 0 && (info.st_mode & 077))
                Line("Backend: backend.cfg holds a password that others can read; chmod 600 it");
        }
        if (!cfg.url.empty()) source = "backend.cfg";
    }
    const char* env = std::getenv("QVX_API_URL");
    // A variable that is set but empty counts as unset and doesn't wipe what the file gave.
    if (env && *env) {
        cfg.url = env;
        source = "QVX_API_URL";
    }
    env = std::getenv("QVX_API_USER");
    if (env && *env) cfg.user = env;
    env = std::getenv("QVX_API_PASSWORD");
    if (env && *env) cfg.password = env;
    while (!cfg.url.empty() && cfg.url.back() == '/') cfg.url.pop_back();
    // Trailing slashes were removed just above, because request paths begin with their own. An
    // address made only of slashes is therefore empty here too.
    if (cfg.url.empty()) {
        // Any non-empty value except "0" keeps the built-in address out of use. This return logs
        // nothing and makes no lock, which the table's users allow for.
        const char* hidden = std::getenv("ZTP_HIDDEN");
        if (hidden && *hidden && std::strcmp(hidden, "0") != 0) return;
        cfg.url = BackendDefaultUrl();
        while (!cfg.url.empty() && cfg.url.back() == '/') cfg.url.pop_back();
        source = "the default";
        if (cfg.url.empty()) {
            MakeBackendLock();
            Line("Plazaro: no level-sharing service is configured, so community levels and shared runs are off");
            return;
        }
    }
    if (!Utils::StartsWith(cfg.url, "http://") && !Utils::StartsWith(cfg.url, "https://")) {
        // The address may carry an account, so BackendLoggedUrl removes that before it is printed.
        Line(BackendFormat("Plazaro: the backend address %s (from %s) is neither http:// nor https://; levels stay off",
                           BackendLogSnippet(BackendLoggedUrl(cfg.url)).c_str(), source.c_str()));
        MakeBackendLock();
        return;
    }
    gBackend = cfg;
    MakeBackendLock();
    Line(BackendFormat("Plazaro: levels from the backend at %s (from %s)%s", BackendLoggedUrl(gBackend.url).c_str(),
                       source.c_str(), gBackend.user.empty() ? "" : ", with a user and password"));
    if (!BackendMaySendSecrets(gBackend.url))
        Line("Backend: the address is plain http to another machine, so no user, password or sign-in is sent");
}

bool IsBackendPlazaro() { return !gBackend.url.empty(); }

// Clears the settings and the listings only; the lock, the hooks and the time limits stay as they
// are.
void ResetBackendForTests() {
    gBackend = BackendConfig();
    if (gBackendLock >= 0) ThreadLock(gBackendLock);
    Listings().clear();
    if (gBackendLock >= 0) ThreadUnlock(gBackendLock);
}

// Keeps letters, digits and - . _ ~ and writes every other byte as %XX: "a b" becomes "a%20b".
// Because ':' and '@' are escaped too, Fetch can join user and password with them unambiguously.
std::string URLEncode(const std::string& s) {
    std::string out;
    // The unsigned type matters: a negative char would be widened and print as eight hex digits,
    // which hex can't hold. Byte 0xC3 has to give "%C3".
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Drops the account from an address for printing. Only an '@' between the scheme and the first
// '/', '?' or '#' counts, so one inside the path leaves the text unchanged.
std::string BackendLoggedUrl(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const size_t end = url.find_first_of("/?#", start);
    const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start) return url;
    return url.substr(0, start) + url.substr(at + 1);
}

// Makes outside text fit for one console line: at most 200 bytes, with control characters, line
// breaks included, turned into '?'. The cut goes by bytes and can split a multi-byte character.
std::string BackendLogSnippet(const std::string& answer) {
    std::string out = answer.substr(0, 200);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// The comparison covers the nine characters of {"error": at the very start, so an error object
// counts only when written in exactly that form. An empty body is a failure even with a 2xx
// status.
bool BackendAnswerOk(int status, const std::string& answer) {
    return status >= 200 && status <= 299 && !answer.empty() && answer.compare(0, 9, "{\"error\":") != 0;
}

bool BackendParseAnswer(const std::string& answer, Json& out) {
    // ParseValue at depth 0, then ParseJson's rule: only whitespace follows.
    // The text ends at its first NUL, as in ParseJson.
    const std::string text(answer.c_str());
    const char* cursor = text.c_str();
    if (!ParseValue(cursor, out, 0)) return false;
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n') ++cursor;
    return *cursor == '\0';
}

// Starts a GET and returns; done gets the outcome, good or bad. The path must begin with '/' and
// be escaped already, as it is appended as it stands.
void Fetch(const std::string& path, size_t cap, std::shared_ptr<Network_Core::TransferProgress> progress,
           BackendReplyDone done) {
    using Network_Core::TransferFault;
    std::string url = gBackend.url;
    // The account goes right after "://", in front of the host. Where secrets may not be sent, the
    // request still goes out, just without it.
    if (!gBackend.user.empty() && BackendMaySendSecrets(gBackend.url)) {
        const std::string account = URLEncode(gBackend.user) + ":" + URLEncode(gBackend.password) + "@";
        const size_t scheme = url.find("://");
        url.insert(scheme == std::string::npos ? 0 : scheme + 3, account);
    }
    url += path;
    // The handler reads the received count for its log line, so there must be a progress object
    // even if the caller gave none.
    if (!progress) progress = std::make_shared<Network_Core::TransferProgress>();
    Network_Core::RequestLimits limits = Limits(cap);
    limits.progress = progress;
    // Captures copies, since it can run after Fetch has returned. The logged address is rebuilt
    // from gBackend.url rather than taken from url, which may hold the password.
    auto handler = [path, done, cap, progress](const Network_Core::RequestOutcome& outcome) {
        const std::string logged = BackendLoggedUrl(gBackend.url) + BackendLogSnippet(path);
        BackendReply reply;
        reply.status = outcome.status;
        reply.fault = outcome.fault;
        reply.answer = outcome.reply;
        reply.ok = outcome.fault == TransferFault::None && BackendAnswerOk(outcome.status, outcome.reply);
        if (!reply.ok) LogFailure(logged, outcome, cap, progress->received.load());
        done(reply);
    };
    // Non-zero means the request didn't start. The handler is then run on a blank outcome, so done
    // is called before Fetch returns; callers must be ready for that.
    if (Network_Core::RequestA("GET", url, {}, std::string(), limits, handler) != 0) {
        Network_Core::RequestOutcome failed;
        handler(failed);
    }
}

void Get(const std::string& path, BackendGetDone done, size_t cap) {
    Fetch(path, cap, nullptr, [done](const BackendReply& reply) { done(reply.ok, reply.answer); });
}

namespace {

// The value of an answer that came: true when it parses; an answer that
// doesn't is said on the console.
bool JsonOfReply(const std::string& path, const BackendReply& reply, Json& value) {
    // Stays quiet here because Fetch has already logged why the request failed.
    if (!reply.ok) return false;
    if (BackendParseAnswer(reply.answer, value)) return true;
    Line(BackendFormat("Backend: the answer to %s%s is not JSON (is QVX_API_URL the API address, ending in /api/v1?)",
                       BackendLoggedUrl(gBackend.url).c_str(), BackendLogSnippet(path).c_str()));
    return false;
}

}  // namespace

// Go by the flag before using the value: after a failure done is still handed a Json, which then
// means nothing.
void GetJson(const std::string& path, BackendJsonDone done) {
    Fetch(path, kBackendJsonCap, nullptr, [path, done](const BackendReply& reply) {
        Json value;
        const bool ok = JsonOfReply(path, reply, value);
        done(ok, value);
    });
}

// Reads leading whitespace, one optional sign and then digits, stopping at the first other
// character: "12x" gives 12, "2.5" gives 2, and text without digits gives 0. Numbers out of range
// clamp to LLONG_MAX or LLONG_MIN.
long long BackendToInt64(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned long long value = 0;
    // The magnitude is gathered unsigned, because the negative side reaches one further (2^63)
    // than the positive.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1ull : LLONG_MAX;
    bool clamped = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests value * 10 + digit > limit without overflowing. At 922337203685477580 the digit 7
        // still fits LLONG_MAX, while for 8 the bound drops to 922337203685477579 and the value
        // clamps. Once at the limit this stays true, so further digits change nothing.
        if (value > (limit - digit) / 10) {
            clamped = true;
            value = limit;
        } else if (!clamped) {
            value = value * 10 + digit;
        }
    }
    // A magnitude of 2^63 has no positive long long to negate, so it is returned as LLONG_MIN
    // directly.
    if (negative)
        return value == static_cast<unsigned long long>(LLONG_MAX) + 1ull ? LLONG_MIN : -static_cast<long long>(value);
    return static_cast<long long>(value);
}

// Wraps instead of clamping: "4294967297" gives 1, and a number clamped to LLONG_MAX gives -1.
int BackendToInt32(const std::string& text) {
    const long long v = BackendToInt64(text);
    // Cut to 32 bits, as a long read into an int.
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}

BackendRunRecord BackendReadRunRecord(const Json& value) {
    BackendRunRecord record;
    record.player = value["player"].text;
    // An id text that doesn't start with a number gives level 0.
    record.level = BackendToInt64(value["level"]["id"].text);
    return record;
}

UploadSaid BackendReadUploadAnswer(int status, const std::string& answer, std::string& error) {
    Json value;
    const std::string text(answer.c_str());
    const char* cursor = text.c_str();
    const bool parsed = ParseValue(cursor, value, 0);
    // Filled in before the status is looked at, so the service's message reaches the caller even
    // with a 4xx answer.
    error = value["error"].text;
    // Only a 2xx answer that reads as an object saying true or false says
    // what became of the run; a page of a captive portal, a redirect or a
    // half answer says nothing.
    if (status < 200 || status > 299 || !parsed || value.type != JsonObject) return UploadSaid::kNothing;
    const Json& stored = value["stored"];
    // Takes both true and "true"; a number or a missing field doesn't tell what became of the run.
    if (stored.type != JsonBool && stored.type != JsonString) return UploadSaid::kNothing;
    if (stored.text == "true") return UploadSaid::kStored;
    if (stored.text == "false") return UploadSaid::kRefused;
    return UploadSaid::kNothing;
}

// Checks length and alphabet, not where the dashes stand. BackendDownloadRun relies on this to put
// the id into a path unescaped, as no '/', '?' or '%' gets through.
bool BackendIsRunId(const std::string& id) {
    if (id.size() != 36) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-')) return false;
    return true;
}

std::string BackendFailureText(const BackendReply& reply) {
    using Network_Core::TransferFault;
    // The status comes before the fault: an answer of 503 is reported as such even if its transfer
    // also broke off.
    if (Refused(reply.status))
        return "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (" + std::to_string(reply.status) + ").";
    switch (reply.fault) {
        case TransferFault::None:
            // Empty means the connection itself did nothing wrong; StepFailure then uses the
            // step's own text.
            return std::string();
        case TransferFault::NoAnswer:
            return "THE LEVEL-SHARING SERVICE ISN'T ANSWERING.";
        case TransferFault::Stalled:
            return "THE LEVEL-SHARING SERVICE STOPPED ANSWERING IN THE MIDDLE OF THE DOWNLOAD.";
        case TransferFault::TooSlow:
            return "THE LEVEL-SHARING SERVICE IS TOO SLOW: THE DOWNLOAD DIDN'T END IN TIME.";
        case TransferFault::Cut:
            return "THE DOWNLOAD FROM THE LEVEL-SHARING SERVICE WAS CUT OFF.";
        case TransferFault::TooLarge:
            return "THE LEVEL-SHARING SERVICE SENT MORE THAN A REPLAY CAN HOLD.";
        case TransferFault::Insecure:
            return "THE LEVEL-SHARING SERVICE CAN'T BE REACHED SAFELY.";
        case TransferFault::Unreachable:
        case TransferFault::Failed:
            break;
    }
    return "THE LEVEL-SHARING SERVICE CAN'T BE REACHED.";
}

namespace {

// The text of a failed step: the service's or the connection's failure,
// else (a run or file that isn't there, or no answer the step can use) the
// step's own.
std::string StepFailure(const BackendReply& reply, const char* missing) {
    // 404 and 410 mean the thing asked for is gone, so they get the step's text rather than the
    // general service error.
    if (reply.status == 404 || reply.status == 410) return missing;
    const std::string failure = BackendFailureText(reply);
    return failure.empty() ? missing : failure;
}

// The next step of a download: its number, and its bytes counted afresh.
void NextStep(const std::shared_ptr<BackendRunProgress>& progress, int step) {
    // The counts are cleared before the step number changes, so the new step doesn't show the
    // bytes of the previous one.
    progress->bytes->received = 0;
    progress->bytes->expected = -1;
    progress->step = step;
}

}  // namespace

// Fetches the run's record, then its recording, then its level, each request started from the
// handler of the one before. The first failure ends the chain, so done is called once: with an
// error and blank values, or with an empty error and everything filled in.
void BackendDownloadRun(const std::string& id, BackendRunDone done, std::shared_ptr<BackendRunProgress> progress) {
    if (!BackendIsRunId(id)) {
        done("THIS ISN'T A LINK TO A REPLAY.", std::string(), 0, std::string(), std::string());
        return;
    }
    if (!IsBackendPlazaro()) {
        done("THE GAME HAS NO CONNECTION TO THE COMMUNITY LEVELS.", std::string(), 0, std::string(), std::string());
        return;
    }
    if (!progress) progress = std::make_shared<BackendRunProgress>();
    const std::string runPath = "/runs/" + id;
    const auto fail = [done](const std::string& error) { done(error, std::string(), 0, std::string(), std::string()); };
    NextStep(progress, 1);
    Fetch(runPath, kBackendJsonCap, progress->bytes, [runPath, fail, done, progress](const BackendReply& run) {
        Json value;
        if (!JsonOfReply(runPath, run, value)) {
            fail(StepFailure(run, "THIS REPLAY ISN'T THERE (ANY MORE)."));
            return;
        }
        // Copied out of the JSON value, which is gone by the time the later handlers need player
        // and level.
        const BackendRunRecord record = BackendReadRunRecord(value);
        NextStep(progress, 2);
        Fetch(runPath + "/recording", kBackendFileCap, progress->bytes,
              [runPath, fail, done, record, progress](const BackendReply& recording) {
                  if (!recording.ok) {
                      fail(StepFailure(recording, "THE REPLAY'S RECORDING COULDN'T BE LOADED."));
                      return;
                  }
                  NextStep(progress, 3);
                  Fetch(runPath + "/level", kBackendFileCap, progress->bytes,
                        [fail, done, record, recording](const BackendReply& level) {
                            if (!level.ok) {
                                fail(StepFailure(level, "THE REPLAY'S LEVEL COULDN'T BE LOADED."));
                                return;
                            }
                            // Neither file is empty here, since BackendAnswerOk turns down an
                            // empty answer.
                            done(std::string(), record.player, record.level, recording.answer, level.answer);
                        });
              });
    });
}

std::string BackendRunBoundary() {
    uint32_t number = 0;
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so the rest is requested until the number is
    // full. On failure the missing bytes stay zero, and the boundary is still well formed.
    while (got < sizeof number) {
        const ssize_t n = getrandom(reinterpret_cast<char*>(&number) + got, sizeof number - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return "----QVXRun" + std::to_string(number);
}

// Builds a multipart body with one file part. The boundary comes without the two leading dashes
// that the body puts before it, and the closing one has two more after it. The recording is
// appended by length, so NUL bytes survive.
std::string BackendRunBody(const std::string& boundary, const std::string& recording) {
    static const char kDisposition[] =
        "Content-Disposition: form-data; name=\"recording\"; filename=\"run.qvxrec\"\r\n";
    static const char kType[] = "Content-Type: application/octet-stream\r\n\r\n";
    std::string body;
    // Room for the whole body in one allocation; each sizeof also counts a terminator, so this is
    // two bytes more than needed.
    body.reserve(2 + boundary.size() + 2 + sizeof kDisposition + sizeof kType + recording.size() + 8 + boundary.size());
    body.append("--").append(boundary).append("\r\n");
    body.append(kDisposition);
    body.append(kType);
    body.append(recording);
    // The line break before the closing boundary belongs to the delimiter, not to the recording.
    body.append("\r\n--").append(boundary).append("--\r\n");
    return body;
}

// Uploads a run for the signed-in player. If there is no service, no usable token or no address
// that may get secrets, nothing is sent and done is called at once with status 0 and kNothing.
void BackendSendRun(long long level, const std::string& recording, BackendSendDone done) {
    const std::string token = Hooks().sessionToken ? Hooks().sessionToken() : std::string();
    bool signedIn = !token.empty();
    // The token becomes part of a header line, where a line break would end the header early; a
    // space or control character therefore counts as not signed in.
    for (unsigned char c : token)
        if (c < 0x21 || c == 0x7F) signedIn = false;
    if (!IsBackendPlazaro() || !signedIn || !BackendMaySendSecrets(gBackend.url)) {
        done(0, UploadSaid::kNothing, std::string());
        return;
    }
    const std::string boundary = BackendRunBoundary();
    const std::string path = "/levels/" + std::to_string(level) + "/runs";
    const std::vector<std::string> headers = {"Content-Type: multipart/form-data; boundary=" + boundary,
                                              "Accept: application/json", "Authorization: Bearer " + token};
    auto handler = [path, done](const Network_Core::RequestOutcome& outcome) {
        // An answer that didn't come whole is no answer (status 0), and only
        // a 2xx answer says what the service kept.
        const int status = outcome.fault == Network_Core::TransferFault::None ? outcome.status : 0;
        std::string error;
        const UploadSaid said = BackendReadUploadAnswer(status, outcome.reply, error);
        // Statuses other than 200 and 202 are logged, with the path and the service's message but
        // not the token.
        if (status != 200 && status != 202)
            Line(BackendFormat("Backend: POST %s: %d %s", path.c_str(), status, BackendLogSnippet(error).c_str()));
        done(status, said, error);
    };
    // As in Fetch, a request that doesn't start still reaches done through the handler, before
    // this function returns.
    if (Network_Core::RequestA("POST", gBackend.url + path, headers, BackendRunBody(boundary, recording),
                               Limits(kBackendJsonCap), handler) != 0)
        handler(Network_Core::RequestOutcome());
}

// Keeps the service's order and drops no entry; a tick or death count that isn't a number becomes
// 0.
std::vector<BackendHighscore> BackendReadHighscores(const Json& value) {
    std::vector<BackendHighscore> list;
    const Json& scores = value["highscores"];
    for (const Json& item : scores.items) {
        BackendHighscore entry;
        entry.player = item["player"].text;
        entry.ticks = BackendToInt32(item["ticks"].text);
        entry.deaths = BackendToInt32(item["deaths"].text);
        entry.run = item["run"].text;
        list.push_back(std::move(entry));
    }
    return list;
}

void BackendGetHighscores(long long level, BackendHighscoresDone done) {
    if (level <= 0 || !IsBackendPlazaro()) {
        done(false, {});
        return;
    }
    // The list is built even after a failure, so the receiver has to check ok to tell a failed
    // request from an empty table.
    GetJson("/levels/" + std::to_string(level) + "/highscores",
            [done](bool ok, const Json& value) { done(ok, BackendReadHighscores(value)); });
}

void BackendRememberLevel(int level, const std::vector<std::pair<std::string, std::string>>& fields) {
    if (gBackendLock >= 0) ThreadLock(gBackendLock);
    // Replaces the level's earlier fields as a whole; nothing is merged.
    Listings()[level] = fields;
    if (gBackendLock >= 0) ThreadUnlock(gBackendLock);
}

// Gives the remembered field as text. An empty result can mean no service, an unknown level, a
// missing field or an empty one. If a name occurs twice, the last wins.
String BackendListing(int level, const char* name) {
    if (!IsBackendPlazaro()) return String("");
    std::string result;
    if (gBackendLock >= 0) ThreadLock(gBackendLock);
    // The iterator is good only while the lock is held, so the field is copied into result and the
    // String is made after release.
    auto it = Listings().find(level);
    if (it != Listings().end())
        for (const auto& field : it->second)
            if (field.first == name) result = field.second;
    if (gBackendLock >= 0) ThreadUnlock(gBackendLock);
    return String(result.c_str());
}
