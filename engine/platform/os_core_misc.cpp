/*
 * Passes small platform requests on to SDL, libc and the game's file helpers, and gives fixed
 * answers where no service exists. Log and SecureLog share one LogState and hold its mutex through
 * their file work, so their lines do not mix between threads; the mutex is not recursive, so
 * nothing called under it may log through them again. Both end in AppendTo, which opens and closes
 * the file for each line. GetOSVersion gets its text from getLinuxDistributionName, which reads
 * the file and leaves the parsing to ParseOSRelease.
 */
#include "engine/platform/os_core_misc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/time_source.h"

namespace {

constexpr long kSecureLogLimit = 64000;
const char kSecureLogNew[] = "*** Previous SecureLog did not exist, created new ***\r\n";
const char kSecureLogBig[] = "*** Previous SecureLog was too big, created new ***\r\n";

// lock guards all the other fields. on survives ResetLogState; the rest are decisions made once
// per run.
struct LogState {
    std::mutex lock;
    bool on = false;
    bool started = false;  // Log: path decided, old file deleted
    std::string path;
    bool secureChecked = false;  // SecureLog: size check done this run
};

// Built at first use, so logging also works from another file's static initializers.
LogState& Logs() {
    static LogState state;
    return state;
}

// Appends text to the real file; silently nothing when it cannot be opened.
// A file in the player's folders is opened through their door.
void AppendTo(const std::string& path, const char* text, const char* end) {
    const bool players = InFolders(OS_Core::PlayersFolders(), path);
    // O_APPEND puts each write at the file's current end, even if another process has written
    // meanwhile; a file created by this open belongs to its owner alone (0600).
    const int fd =
        players ? OpenGameFileForAppend(path) : open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string line = std::string(text) + end;
    // write may take only part of the line: with 100 bytes to send and 60 taken, the next turn
    // sends the 40 from done on. A call interrupted by a signal is repeated; after another error
    // the rest is dropped.
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<size_t>(n);
    }
    close(fd);
}

void WriteNew(const std::string& path, const char* text) { WriteGameFile(path.c_str(), text, std::strlen(text)); }

// Only the presence of a variable counts: ZTP_HIDDEN set to 0 or to nothing still means headless.
bool HeadlessRun() { return std::getenv("ZTP_HIDDEN") || std::getenv("ZTP_PADTEST"); }

}  // namespace

namespace OS_Core {

void GetTime(int offset, int* hour, int* minute, int* second, int* month, int* day, int* year, int* weekday) {
    time_t when = TimeNow() + static_cast<time_t>(offset);
    struct tm local {};
    // A time that cannot be converted leaves every output as the caller had it.
    if (!localtime_r(&when, &local)) return;
    if (hour) *hour = local.tm_hour;
    if (minute) *minute = local.tm_min;
    if (second) *second = local.tm_sec;
    // tm counts months from 0 and years from 1900: December 2024 is held as 11 and 124 and comes
    // out as 12 and 2024.
    if (month) *month = local.tm_mon + 1;
    if (day) *day = local.tm_mday;
    if (year) *year = local.tm_year + 1900;
    if (weekday) *weekday = local.tm_wday;
}

void CopyToClipboard(const char* text) { SDL_SetClipboardText(text ? text : ""); }

String PasteFromClipboard() {
    char* text = SDL_GetClipboardText();
    String copy(text ? text : "");
    SDL_free(text);
    return copy;
}

std::vector<SDL_MessageBoxButtonData> MessageBoxButtons(int kind) {
    const Uint32 kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    if (kind == 0) return {{kReturn | kEscape, 1, "OK"}};
    if (kind == 1) return {{kReturn, 1, "Yes"}, {0, 0, "No"}};
    return {{kReturn, 1, "Yes"}, {0, 0, "No"}, {kEscape, -1, "Cancel"}};
}

int MessageBox(const char* title, const char* message, int kind) {
    // A box blocks until somebody answers it, which never happens headless.
    if (!HeadlessRun()) {
        // data keeps only a pointer to the buttons, so the vector must live until
        // SDL_ShowMessageBox returns.
        std::vector<SDL_MessageBoxButtonData> buttons = MessageBoxButtons(kind);
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.window = nullptr;
        data.title = title ? title : "";
        data.message = message ? message : "";
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        data.colorScheme = nullptr;
        int id = 1;  // stays 1 when SDL reports no button
        if (SDL_ShowMessageBox(&data, &id) == 0) return id;
    }
    // Reached headless or when SDL fails to show the box. A question is answered 0 (No), so an
    // unattended run never agrees to anything; a kind 0 box has only OK to give.
    return kind == 0 ? 1 : 0;
}

bool Execute(const char* text) {
    if (!text || !std::strstr(text, "://")) return true;
    // Only web addresses go to the URL opener: a file:// or custom-scheme
    // URL from outside text could start local programs.
    if (!Utils::StartsWithIgnoringCase(text, "http://") && !Utils::StartsWithIgnoringCase(text, "https://"))
        return true;
    return SDL_OpenURL(text) != 0;
}

const char* GetLocalName() {
    // The static string keeps the returned pointer valid for later calls; a change to USER after
    // the first call has no effect.
    static const std::string name = [] {
        const char* user = std::getenv("USER");
        return std::string(user && *user ? user : "Anonymous");
    }();
    return name.c_str();
}

void GetOSVersion(char* out) {
    if (!out) return;
    String name = getLinuxDistributionName();
    std::snprintf(out, kTextSize, "%s", name.c());
}

const char* GetOSQuarantine() { return ""; }

bool ParseOSRelease(const char* text, int count, std::string& name, std::string& error) {
    name.clear();
    error.clear();
    if (!text || count <= 0) return true;
    if (std::memchr(text, 0, static_cast<size_t>(count))) {
        error = "the file holds a zero byte";
        return false;
    }
    static const char kKey[] = "PRETTY_NAME=";
    const char* end = text + count;
    for (const char* line = text; line < end;) {
        const char* stop = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!stop) stop = end;
        // sizeof counts the final zero, hence the - 1 and 12 characters for the key. The length
        // test comes first so that memcmp never reads past a short last line.
        if (stop - line >= static_cast<long>(sizeof kKey - 1) && std::memcmp(line, kKey, sizeof kKey - 1) == 0) {
            std::string value(line + sizeof kKey - 1, stop);
            // The carriage return has to go before the quotes: in a file with CRLF line ends the
            // value "Demo 1" is still followed by \r, which would hide the closing quote from the
            // test below.
            if (!value.empty() && value.back() == '\r') value.pop_back();
            if (!value.empty() && value.front() == '"') value.erase(0, 1);
            if (!value.empty() && value.back() == '"') value.pop_back();
            // unsigned char keeps UTF-8 bytes from 0x80 up positive; as negative values they would
            // count as below 0x20 and be refused.
            for (unsigned char c : value) {
                if (c < 0x20 || c == 0x7F) {
                    error = "PRETTY_NAME holds a control character";
                    return false;
                }
            }
            // 2047 bytes is the longest value that fits a kTextSize buffer with its final zero.
            if (value.size() >= static_cast<size_t>(kTextSize)) {
                error = "PRETTY_NAME is too long";
                return false;
            }
            name = value;
            return true;
        }
        line = stop + 1;
    }
    return true;
}

void LogEnable(bool on) {
    std::lock_guard<std::mutex> guard(Logs().lock);
    Logs().on = on;
}

void Log(const char* format, ...) {
    LogState& state = Logs();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.on || !format) return;
    char line[10000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Happens at the first line really logged, so a run with Log switched off leaves the previous
    // log.txt in place.
    if (!state.started) {
        state.started = true;
        char folder[Common::kPathSize] = "";
        GetAppStorageFolder(folder);
        state.path = std::string(folder) + "log.txt";
        if (MayChange(state.path, "a removal")) std::remove(state.path.c_str());
        char head[Common::kPathSize + 64];
        std::snprintf(head, sizeof head, "--- Starting  %s --------------------------", gAppName);
        AppendTo(state.path, head, "\n");
    }
    AppendTo(state.path, line, "\n");
}

void SecureLog(const char* path, const char* line) {
    std::string real = Common::FixPath(path);
    if (real.empty()) return;
    LogState& state = Logs();
    std::lock_guard<std::mutex> guard(state.lock);
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        // secureChecked stays as it was, so a new file does not use up the run's size check.
        WriteNew(real, kSecureLogNew);
    } else if (!state.secureChecked) {
        state.secureChecked = true;
        // Exactly 64000 bytes still passes; 64001 starts a new file.
        if (st.st_size > kSecureLogLimit) {
            // The older backup is replaced by the rename.
            const std::string backup = real + "_backup";
            RenameGameFile(real.c_str(), backup.c_str());
            WriteNew(real, kSecureLogBig);
        }
    }
    AppendTo(real, line ? line : "", "\r\n");
}

void ResetLogState() {
    LogState& state = Logs();
    std::lock_guard<std::mutex> guard(state.lock);
    // on is not touched: if logging was on, the next Log call asks for the folder again and starts
    // a new log.txt.
    state.started = false;
    state.path.clear();
    state.secureChecked = false;
}

void CatchCrashes(const char* text) {}
void SetWindowAsTool() {}
void MakeTrayApp(const char* text) {}
void SetTrayTooltip(const char* text) {}
void SetTrayBubble(const char* title, const char* text) {}
// progress is never written, here or in UnArchive, so a caller must not wait for it to move.
void Archive(const char* folder, const std::vector<std::string>& files, const char* archive, float* progress) {}
void UnArchive(const char* archive, const char* folder, float* progress) {}
const char* GetFilename(const char* title, const char* filter, bool save) { return ""; }
void GetAppID(char* out) {}
long long PartnerQuery(long long code) { return 0; }
long long PartnerQuery(const char* text, void* data) { return 0; }
const char* PartnerQueryString(const char* text, void* data) { return nullptr; }
void PartnerQueryBytes(const char* text, char** data, int* length) {}

}  // namespace OS_Core

String getLinuxDistributionName(const char* file) {
    FILE* f = file ? std::fopen(file, "rb") : nullptr;
    if (!f) return String("Unknown");
    std::string text;
    char chunk[4096];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, n);
        // Tested after each chunk, so at most 4096 bytes more than 1 MiB are held, and a size that
        // reaches ParseOSRelease fits its int count.
        if (text.size() > (1u << 20)) {
            tooLarge = true;
            break;
        }
    }
    std::fclose(f);
    std::string name, error;
    if (tooLarge) error = "the file is larger than 1 MiB";
    if (error.empty() && OS_Core::ParseOSRelease(text.data(), static_cast<int>(text.size()), name, error))
        return String(name.c_str());
    OS_Core::Printf("%s: %s", file, error.c_str());
    return String("Unknown");
}

void InitKUtility() {}
void ShutdownKUtility() {}
void WriteKUtility(const char* text) {}
void ClearKUtility() {}
void QueueCleanup() {}
// _Exit skips atexit handlers and static destructors, so whatever must be saved has to be written
// before this call.
void QueueCrashCatcher(int status) { std::_Exit(status); }

namespace Social_Core {
void Startup() {}
void Shutdown() {}
void SignOut() {}
void Pump() {}
bool IsConnected() { return false; }
bool IsConnecting() { return false; }
const char* GetPlayerName() { return ""; }
void ShowScores() {}
void ShowAchievements() {}
void SubmitScore(const char* name, int value) {}
void SubmitAchievement(const char* name, float progress) {}
}  // namespace Social_Core
