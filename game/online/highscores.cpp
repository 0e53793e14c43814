#include "game/online/highscores.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core_files.h"

HighscoreSender* gSender = nullptr;

namespace {

const char kPending[] = "sandbox://highscores.pending";
constexpr size_t kPendingCap = 1u << 20;

struct Answer {
    int status = 0;
    bool stored = false;
    std::string reason;
    std::string recording;  // the recording the upload carried
};

std::map<int, Win> gWins;
std::map<int, Answer> gAnswers;
std::map<int, LevelTimes> gTimes;
// True once this run has read (or had no) pending file with a configured
// backend and a recordings folder; only then may SavePending delete it.
bool gPendingRead = false;

// gLock: made once by whichever thread locks first; released at exit,
// before the platform's lock table goes.
int LockIndex() {
    static const int index = [] {
        const int made = CreateThreadLock();
        std::atexit([] { KillThreadLock(LockIndex()); });
        return made;
    }();
    return index;
}

struct Locked {
    Locked() { ThreadLock(LockIndex()); }
    ~Locked() { ThreadUnlock(LockIndex()); }
};

std::string HighscoresFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string HighscoresFormat(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void Log(const std::string& line) {
    if (Hooks().gameLog) Hooks().gameLog(line);
}
std::string Token() { return Hooks().sessionToken ? Hooks().sessionToken() : std::string(); }
std::string Folder() { return Hooks().rec3Folder ? Hooks().rec3Folder() : std::string(); }
std::string OpenName() { return Hooks().rec3OpenName ? Hooks().rec3OpenName() : std::string(); }
std::string LastFinished() { return Hooks().rec3LastFinished ? Hooks().rec3LastFinished() : std::string(); }

void MakeSender() {
    if (gSender) return;
    gSender = new HighscoreSender();
    if (!Host().AddToUpdateList(gSender)) Log("Highscores: the sender could not join the update list");
}

bool HighscoresReadCapped(const char* path, size_t cap, std::string& text) {
    std::ifstream in(Host().FixPath(path), std::ios::binary);
    if (!in) return false;
    // In pieces: the file is usually a few lines, the cap a mebibyte.
    text.clear();
    char piece[4096];
    while (text.size() < cap) {
        in.read(piece, static_cast<std::streamsize>(std::min(sizeof piece, cap - text.size())));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        text.append(piece, static_cast<size_t>(got));
    }
    return true;
}

bool ValidRecordingName(const std::string& name) {
    return OS_Core::IsPlainName(name.c_str()) && name.size() > 7 && name.compare(name.size() - 7, 7, ".qvxrec") == 0;
}

}  // namespace

std::vector<PendingLine> ParsePending(const std::string& text) {
    std::vector<PendingLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line(text.c_str() + start, end - start);
        start = end + 1;
        long long level = 0, ticks = 0;
        char name[256];
        // A NUL inside the line ends it for sscanf, as for the file's reader.
        // A level or time beyond 32 bits is no win of this game: never one
        // cut to another level's.
        if (std::sscanf(line.c_str(), "%lld %lld %255s", &level, &ticks, name) != 3 || level <= 0 ||
            level > INT32_MAX || ticks < INT32_MIN || ticks > INT32_MAX)
            continue;
        lines.push_back({static_cast<int>(level), static_cast<int>(ticks), name});
    }
    return lines;
}

void SavePending() {
    std::string text;
    for (const auto& [level, win] : gWins)
        if (win.state == 0 || win.state == 1)
            text += std::to_string(level) + " " + std::to_string(win.ticks) + " " + win.recording + "\n";
    if (!text.empty()) {
        IOBuffer buffer;
        buffer.SetMemorySource(text.data(), static_cast<int>(text.size()));
        if (!buffer.CommitFile(kPending)) Log("Highscores: the pending file couldn't be written");
    } else if (gPendingRead && Host().DoesFileExist(kPending)) {
        if (Host().DeleteFile(kPending) != 0 && Host().DoesFileExist(kPending))
            Log("Highscores: the pending file couldn't be deleted");
    }
}

void HighscoreWon(const WinFacts& facts) {
    const int level = facts.level;
    auto refuse = [level](const char* reason) {
        Log(HighscoresFormat("Highscores: the win of level %d isn't sent: %s", level, reason));
    };
    if (level <= 0) return refuse("not a community level");
    if (!IsBackendPlazaro()) return refuse("no backend");
    if (facts.testPlay) return refuse("a test play");
    const std::string open = OpenName();
    if (Folder().empty() || open.empty()) return refuse("not recorded");
    const int ticks = facts.ticks;
    const LevelTimes times = TimesOf(level);
    if (times.known) {
        const bool qualifies = times.entries.size() < 5 || ticks < times.entries[4].ticks;
        if (!qualifies) {
            // The remembered "TAGS" as an unsigned decimal; no number reads as 0.
            const std::string tagText = BackendListing(level, "TAGS").c();
            unsigned long long mask = 0;
            for (char c : tagText) {
                if (c < '0' || c > '9') break;
                const unsigned digit = static_cast<unsigned>(c - '0');
                mask = mask > (~0ull - digit) / 10 ? ~0ull : mask * 10 + digit;
            }
            if (facts.died || (mask >> 63)) return refuse("too slow for the best times");
        }
    }
    auto it = gWins.find(level);
    if (it != gWins.end() && it->second.state == 0 && it->second.ticks <= ticks) return refuse("a faster one waits");
    Win& win = gWins[level];
    win.recording = open;
    win.ticks = ticks;
    win.state = 0;
    win.retryTime = 0;
    win.reason = String("");
    SavePending();
    Log(HighscoresFormat("Highscores: the win of level %d (%d ticks, %s) is to be sent once the level ends%s", level,
                         ticks, open.c_str(), Token().empty() ? ", after a login" : ""));
    MakeSender();
}

void HighscoresStart() {
    if (!IsBackendPlazaro() || Folder().empty()) return;
    gPendingRead = true;
    if (!Host().DoesFileExist(kPending)) return;
    std::string text;
    if (!HighscoresReadCapped(kPending, kPendingCap, text)) return;
    for (const PendingLine& line : ParsePending(text)) {
        Win& win = gWins[line.level];
        win.recording = line.recording;
        win.ticks = line.ticks;
        win.state = 0;
        win.retryTime = 0;
        win.reason = String("");
        Log(HighscoresFormat(
            "Highscores: the win of level %d (%d ticks, %s) from an earlier session is still to be sent", line.level,
            line.ticks, line.recording.c_str()));
    }
    if (!gWins.empty()) MakeSender();
}

int HighscoresWaiting() {
    int count = 0;
    for (const auto& entry : gWins)
        if (entry.second.state == 0 || entry.second.state == 1) ++count;
    return count;
}

void HighscoresDropWaiting() {
    for (auto& [level, win] : gWins)
        if (win.state == 0) {
            win.state = 3;
            Log(HighscoresFormat("Highscores: the win of level %d isn't sent: the player gave it up", level));
        }
    SavePending();
}

HighscoreSender::~HighscoreSender() = default;

void HighscoreSender::Update() {
    std::map<int, Answer> answers;
    {
        Locked lock;
        answers.swap(gAnswers);
    }
    const int now = Host().AppUpdateCount();
    for (auto& [level, answer] : answers) {
        auto found = gWins.find(level);
        if (found != gWins.end() && found->second.recording != answer.recording) {
            // The level was won again after this upload started: the answer
            // is about the older run, not the record that waits now.
            Log(HighscoresFormat("Highscores: an answer for an older win of level %d: %d %s", level, answer.status,
                                 answer.recording.c_str()));
            continue;
        }
        Win& win = gWins[level];
        const char* outcome;
        if (answer.status == 200 || answer.status == 202) {
            win.state = answer.stored ? 2 : 3;
            outcome = answer.stored ? "kept, to be checked" : "not kept: it couldn't count";
        } else if (answer.status == 0 || answer.status == 401 || answer.status == 429 || answer.status >= 500) {
            win.state = 0;
            win.retryTime = now + 3000;
            outcome = "again in a minute";
        } else {
            win.state = 4;
            const std::string reason =
                answer.reason.empty() ? HighscoresFormat("error %d", answer.status) : answer.reason;
            win.reason = String(reason.c_str());
            std::string told = "THE LEVEL SERVER DIDN'T TAKE YOUR TIME: " + reason;
            for (char& c : told)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (Hooks().webMenuTell) Hooks().webMenuTell(told);
            outcome = "refused";
        }
        Log(HighscoresFormat("Highscores: sent the win of level %d: %d %s: %s", level, answer.status,
                             BackendLogSnippet(answer.reason).c_str(), outcome));
        SavePending();
    }
    if (Token().empty()) return;
    const std::string folder = Folder();
    // A run that can't be sent as a whole play: dropped, and the player told.
    const auto drop = [](int level, Win& win, const std::string& why) {
        win.state = 3;
        Log(HighscoresFormat("Highscores: the win of level %d isn't sent: %s", level, why.c_str()));
        std::string told = "YOUR TIME CAN'T BE SENT: " + why + ".";
        for (char& c : told)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (Hooks().webMenuTell) Hooks().webMenuTell(told);
        SavePending();
    };
    for (auto& [level, win] : gWins) {
        if (win.state != 0 || win.retryTime > now) continue;
        if (OpenName() == win.recording && LastFinished() != win.recording) {
            // Still being written, unless its write failed.
            const std::string failure =
                Hooks().recordingWriteFailure ? Hooks().recordingWriteFailure(win.recording) : std::string();
            if (!failure.empty()) drop(level, win, "its recording couldn't be written (" + failure + ")");
            continue;
        }
        if (!BackendMaySendSecrets(gBackend.url)) {
            // Kept in the pending file for a session with a safe address,
            // but not tried again in this one.
            win.retryTime = std::numeric_limits<int>::max();
            Log(HighscoresFormat(
                "Highscores: the win of level %d is held back: the level server is plain http to another "
                "machine, and the account and token go only over https or to this machine",
                level));
            continue;
        }
        std::string bytes;
        bool readable = false;
        if (ValidRecordingName(win.recording) && !folder.empty()) {
            const std::string path = folder + "/" + win.recording;
            int count = 0;
            char* data = Host().ReadFile(path.c_str(), &count);
            if (data && count > 0) {
                bytes.assign(data, static_cast<size_t>(count));
                readable = bytes.size() <= kBackendFileCap;
            }
            delete[] data;
        }
        if (!readable) {
            win.state = 3;
            Log(HighscoresFormat("Highscores: the win of level %d isn't sent: its recording %s can't be read", level,
                                 BackendLogSnippet(win.recording).c_str()));
            SavePending();
            continue;
        }
        const std::string notWhole =
            Hooks().recordingNotAWholeWin ? Hooks().recordingNotAWholeWin(bytes) : std::string();
        if (!notWhole.empty()) {
            drop(level, win, notWhole);
            continue;
        }
        win.state = 1;
        Log(HighscoresFormat("Highscores: sending the win of level %d (%d ticks, %s, %d bytes)", level, win.ticks,
                             win.recording.c_str(), static_cast<int>(bytes.size())));
        const std::string recording = win.recording;
        const int id = level;
        BackendSendRun(id, bytes, [id, recording](int status, bool stored, const std::string& error) {
            Locked lock;
            gAnswers[id] = Answer{status, stored, error, recording};
        });
    }
}

LevelTimes TimesOf(int level) {
    Locked lock;
    auto it = gTimes.find(level);
    return it == gTimes.end() ? LevelTimes() : it->second;
}

void AskHighscores(int level) {
    if (level <= 0 || !IsBackendPlazaro()) return;
    BackendGetHighscores(level, [level](bool ok, const std::vector<BackendHighscore>& list) {
        if (!ok) return;
        Locked lock;
        LevelTimes& times = gTimes[level];
        times.known = true;
        times.entries = list;
    });
}

bool HighscoresKnown(int level) { return TimesOf(level).known; }
int HighscoreCount(int level) { return static_cast<int>(TimesOf(level).entries.size()); }

bool HighscoreEntry(int level, int index, String* player, int* ticks, std::string* run) {
    const LevelTimes times = TimesOf(level);
    if (index < 0 || index >= static_cast<int>(times.entries.size())) return false;
    const BackendHighscore& entry = times.entries[static_cast<size_t>(index)];
    if (player) *player = String(entry.player.c_str());
    if (ticks) *ticks = entry.ticks;
    if (run) *run = entry.run;
    return true;
}

String HighscoreTime(int ticks) {
    const int seconds = ticks / 50;
    const int hundredths = (ticks % 50) * 2;
    char text[64];
    if (ticks < 180000) {
        const int minutes = ticks / 3000;
        std::snprintf(text, sizeof text, "%d:%.2d:%.2d", minutes, seconds - minutes * 60, hundredths);
    } else {
        std::snprintf(text, sizeof text, "%d:%.2d:%.2d:%.2d", seconds / 3600, (seconds / 60) % 60, seconds % 60,
                      hundredths);
    }
    return String(text);
}

String HighscoreMessage(int level) {
    auto it = gWins.find(level);
    if (it == gWins.end()) return String("");
    const Win& win = it->second;
    if (win.state == 3) return String("");
    if (win.state == 4) return String("THE LEVEL SERVER DIDN'T TAKE YOUR TIME");
    const std::string token = Token();
    if (win.state == 0 && token.empty()) return String("LOG IN TO KEEP YOUR TIME");
    const LevelTimes times = TimesOf(level);
    const std::string user = Hooks().userName ? Hooks().userName() : std::string();
    if (!token.empty())
        for (const BackendHighscore& entry : times.entries)
            if (Utils::EqualsIgnoringCase(entry.player, user) && entry.ticks == win.ticks) return String("");
    return String("YOUR TIME WILL APPEAR IN THE BEST TIMES ONCE IT HAS BEEN CHECKED");
}

std::vector<std::string> WrapHighscoreMessage(const std::string& text, float width,
                                              const std::function<float(const std::string&)>& measure) {
    std::vector<std::string> lines;
    std::string line, word;
    const std::string all = text + " ";
    for (char c : all) {
        if (c != ' ') {
            word += c;
            continue;
        }
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && measure(candidate) > width) {
            lines.push_back(line);
            candidate = word;
        }
        line = candidate;
        word.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::map<int, Win>& WinsForTests() { return gWins; }

void ResetHighscoresForTests() {
    gWins.clear();
    gPendingRead = false;
    Locked lock;
    gAnswers.clear();
    gTimes.clear();
}

void SetTimesForTests(int level, const LevelTimes& times) {
    Locked lock;
    gTimes[level] = times;
}

void PostAnswerForTests(int level, int status, bool stored, const std::string& reason, const std::string& recording) {
    Locked lock;
    gAnswers[level] = Answer{status, stored, reason, recording};
}
