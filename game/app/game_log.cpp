// The game log. Every console line and every GameLog line becomes one
// time-stamped line of "sandbox://logs/game.log"; lines logged while no file
// is open wait in memory. LogLine is the console's sink: nothing below may
// print to the console, or the line would come back here under the lock.

#include "game/app/game_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_files.h"

namespace {

constexpr int32_t kRotateSize = 0x80000;  // 512 KiB
constexpr size_t kEarlyLimit = 0x40000;   // 256 KiB
constexpr size_t kEarlyKeep = 0x20000;    // 128 KiB
constexpr size_t kReadChunk = 16384;
constexpr size_t kFormatSize = 2048;

std::string gLogPath;
std::string gLogOldPath;
std::string gLogEarly;
std::mutex gLogLock;
FILE* gLogFile = nullptr;
int32_t gLogSize = 0;
// Set once the statics above are being destroyed at exit: later lines are
// dropped instead of touching destroyed strings.
std::atomic<bool> gLogGone{false};
// The lines kept for the console while one exists (under gLogLock).
constexpr size_t kConsoleLines = 150;
bool gKeepForConsole = false;
std::deque<std::string> gConsoleLines;

void LogLine(const char* text);

// Installs the sink before main runs; takes it out again at exit, before the
// strings above are destroyed (it is constructed after them).
struct SinkInstaller {
    SinkInstaller() { gConsoleSink = LogLine; }
    ~SinkInstaller() {
        std::lock_guard<std::mutex> hold(gLogLock);
        if (gConsoleSink == LogLine) gConsoleSink = nullptr;
        gLogGone = true;
    }
};
SinkInstaller aSinkInstaller;

std::string GameLogStamp() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    const long long micros = static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_usec;
    const int millis = static_cast<int>((micros / 1000) % 1000);
    const time_t seconds = now.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%.2d-%.2d %.2d:%.2d:%.2d.%.3d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, millis);
    return text;
}

// Opens the file for appending, readable by the user only.
FILE* OpenForAppend(const std::string& path) {
    const int fd = OpenGameFileForAppend(path);
    if (fd < 0) return nullptr;
    fchmod(fd, 0600);
    FILE* file = fdopen(fd, "ab");
    if (!file) close(fd);
    return file;
}

// Reads the whole file; a file that cannot be opened reads as empty.
std::string ReadWhole(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char chunk[kReadChunk];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, count);
    std::fclose(file);
    return bytes;
}

// Keeps the early buffer under its limit, cut at a line start.
void TrimEarly() {
    if (gLogEarly.size() <= kEarlyLimit) return;
    const size_t window = gLogEarly.size() - kEarlyKeep;
    const size_t newline = gLogEarly.find('\n', window);
    gLogEarly.erase(0, newline == std::string::npos ? window : newline + 1);
}

// Writes one finished line and rotates at the size limit; lock held.
void Write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), gLogFile);
    std::fflush(gLogFile);
    const int64_t size = static_cast<int64_t>(gLogSize) + static_cast<int64_t>(line.size());
    gLogSize = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    if (gLogSize < kRotateSize) return;
    std::fclose(gLogFile);
    // The older log is replaced by the rename.
    RenameGameFile(gLogPath.c_str(), gLogOldPath.c_str());
    gLogFile = OpenForAppend(gLogPath);
    gLogSize = 0;
}

void LogLine(const char* text) {
    if (gLogGone) return;
    std::lock_guard<std::mutex> hold(gLogLock);
    if (gLogGone) return;
    if (gKeepForConsole) {
        gConsoleLines.emplace_back(text ? text : "");
        while (gConsoleLines.size() > kConsoleLines) gConsoleLines.pop_front();
    }
    std::string line = GameLogStamp();
    line += ' ';
    line += text ? text : "";
    line += '\n';
    if (gLogFile) {
        Write(line);
        return;
    }
    gLogEarly += line;
    TrimEarly();
}

}  // namespace

void GameLog(const char* format, ...) {
    char text[kFormatSize];
    text[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        const int count = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (count < 0) text[0] = 0;
    }
    LogLine(text);
}

void StartGameLog() {
    MakePlayersFolders("sandbox://logs/");
    // Resolved before the lock: nothing that may print runs under it.
    const std::string path = ResolvePath(String("sandbox://logs/game.log")).c();
    const std::string oldPath = ResolvePath(String("sandbox://logs/game.1.log")).c();
    std::lock_guard<std::mutex> hold(gLogLock);
    if (gLogFile || gLogGone) return;
    gLogPath = path;
    gLogOldPath = oldPath;
    gLogFile = OpenForAppend(gLogPath);
    if (!gLogFile) return;
    std::fseek(gLogFile, 0, SEEK_END);
    const long length = std::ftell(gLogFile);
    gLogSize = length < 0 ? 0 : (length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
    std::string start = "\n" + GameLogStamp() + " ---- the game starts\n" + gLogEarly;
    gLogEarly.clear();
    Write(start);
}

std::string GameLogTail(uint64_t count) {
    std::lock_guard<std::mutex> hold(gLogLock);
    if (gLogGone) return std::string();
    if (!gLogFile) {
        if (gLogEarly.size() <= count) return gLogEarly;
        return gLogEarly.substr(gLogEarly.size() - count);
    }
    std::string text = ReadWhole(gLogPath);
    if (text.size() < count) text = ReadWhole(gLogOldPath) + text;
    if (text.size() <= count) return text;
    std::string tail = text.substr(text.size() - count);
    const size_t newline = tail.find('\n');
    if (newline == std::string::npos) return tail;
    return tail.substr(newline + 1);
}

void GameLogKeepForConsole(bool on) {
    if (gLogGone) return;
    std::lock_guard<std::mutex> hold(gLogLock);
    gKeepForConsole = on;
    if (!on) gConsoleLines.clear();
}

std::vector<std::string> TakeGameLogConsoleLines() {
    std::vector<std::string> lines;
    if (gLogGone) return lines;
    std::lock_guard<std::mutex> hold(gLogLock);
    lines.assign(gConsoleLines.begin(), gConsoleLines.end());
    gConsoleLines.clear();
    return lines;
}
