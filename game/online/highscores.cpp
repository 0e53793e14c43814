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
#include "game/levels/game_services.h"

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
// The check of a win's recording while it runs, by level.
std::map<int, std::unique_ptr<RunCheck>> gChecks;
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

// A recording's bytes, up to what one upload may carry; false when there
// are none or more.
bool ReadRecordingBytes(const std::string& path, std::string& bytes) {
    int count = 0;
    char* data = Host().ReadFile(path.c_str(), &count);
    const bool read = data && count > 0 && static_cast<size_t>(count) <= kBackendFileCap;
    bytes = read ? std::string(data, static_cast<size_t>(count)) : std::string();
    delete[] data;
    return read;
}

}  // namespace

void UseServicesForRecordings(OnlineHooks& hooks) {
    hooks.recordingWriteFailure = [](const std::string& name) { return Services().RecordingWriteFailure(name); };
    hooks.recordingBeingWritten = [](const std::string& name) { return Services().RecordingBeingWritten(name); };
    hooks.recordingLevel = [](const std::string& bytes, uint32_t* level) {
        return Services().RecordingLevel(bytes, level);
    };
    hooks.keepLevelCopy = [](const std::string& path, uint32_t level) {
        return Services().RecordingKeepLevelCopy(path, level);
    };
    hooks.keptLevelCopy = [](uint32_t level) { return Services().RecordingKeptLevelCopy(level); };
    hooks.startRunCheck = [](std::string bytes, const std::string& name, const std::string& level) {
        return Services().StartRunCheck(std::move(bytes), name, level);
    };
}

std::vector<PendingLine> ParsePending(const std::string& text) {
    std::vector<PendingLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line(text.c_str() + start, end - start);
        start = end + 1;
        long long level = 0, ticks = 0;
        unsigned hash = 0;
        char name[256];
        // A NUL inside the line ends it for sscanf, as for the file's reader.
        // A level or time beyond 32 bits is no win of this game: never one
        // cut to another level's.
        const int fields = std::sscanf(line.c_str(), "%lld %lld %255s %8x", &level, &ticks, name, &hash);
        if (fields < 3 || level <= 0 || level > INT32_MAX || ticks < INT32_MIN || ticks > INT32_MAX) continue;
        lines.push_back(
            {static_cast<int>(level), static_cast<int>(ticks), name, fields == 4 ? static_cast<uint32_t>(hash) : 0u});
    }
    return lines;
}

void SavePending() {
    std::string text;
    for (const auto& [level, win] : gWins) {
        if (win.state != 0 && win.state != 1) continue;
        text += std::to_string(level) + " " + std::to_string(win.ticks) + " " + win.recording;
        if (win.levelHash != 0) {
            char hash[16];
            std::snprintf(hash, sizeof hash, " %08x", static_cast<unsigned>(win.levelHash));
            text += hash;
        }
        text += "\n";
    }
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
    win.levelHash = facts.levelHash;
    gChecks.erase(level);
    // Its check plays on this level's content, whatever the player plays
    // meanwhile.
    if (Hooks().keepLevelCopy && !Hooks().keepLevelCopy(facts.levelPath, facts.levelHash))
        Log(HighscoresFormat("Highscores: the level of the win of level %d couldn't be kept for its check", level));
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
        win.levelHash = line.levelHash;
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

std::vector<RunOfLevel> HighscoreRuns() {
    std::vector<RunOfLevel> runs;
    const int now = Host().AppUpdateCount();
    for (const auto& [level, win] : gWins) {
        RunOfLevel run;
        run.level = level;
        run.ticks = win.ticks;
        run.state = win.state;
        run.checking = gChecks.count(level) > 0;
        run.heldBack = win.state == 0 && win.retryTime == std::numeric_limits<int>::max();
        run.later = win.state == 0 && !run.heldBack && win.retryTime > now;
        run.reason = win.reason.c();
        runs.push_back(run);
    }
    return runs;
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
    // A run the check couldn't decide (it couldn't run, or ended without a
    // verdict): kept waiting, and checked again a minute later.
    const auto later = [now](int level, Win& win, const std::string& why) {
        win.retryTime = now + 3000;
        Log(HighscoresFormat("Highscores: the win of level %d couldn't be checked now (%s): again in a minute", level,
                             why.c_str()));
    };
    // A run that can't be sent as a whole play: dropped, and the player told.
    const auto drop = [](int level, Win& win, const std::string& why) {
        win.state = 3;
        gChecks.erase(level);
        Log(HighscoresFormat("Highscores: the win of level %d isn't sent: %s", level, why.c_str()));
        if (Hooks().webMenuTell) Hooks().webMenuTell("This run can't be sent: " + why + ".");
        SavePending();
    };
    for (auto& [level, win] : gWins) {
        if (win.state != 0 || win.retryTime > now) continue;
        // Its win is in its file once the segment played is written.
        if (Hooks().recordingBeingWritten && Hooks().recordingBeingWritten(win.recording)) continue;
        const std::string failure =
            Hooks().recordingWriteFailure ? Hooks().recordingWriteFailure(win.recording) : std::string();
        if (!failure.empty()) {
            drop(level, win, "its recording couldn't be written (" + failure + ")");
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
        auto running = gChecks.find(level);
        if (running == gChecks.end()) {
            // Only a run the game's own check verifies, on the level's
            // content, is sent: its check starts here.
            if (!ValidRecordingName(win.recording) || folder.empty()) {
                drop(level, win, "its recording can't be read");
                continue;
            }
            std::string bytes;
            if (!ReadRecordingBytes(folder + "/" + win.recording, bytes)) {
                drop(level, win, "its recording can't be read");
                continue;
            }
            uint32_t played = 0;
            if (!Hooks().recordingLevel || !Hooks().recordingLevel(bytes, &played)) {
                drop(level, win, "its recording can't be read");
                continue;
            }
            if (win.levelHash == 0) {
                drop(level, win, "the game doesn't know which level's content it was won on");
                continue;
            }
            if (played != win.levelHash) {
                drop(level, win, "it was played on another level");
                continue;
            }
            const std::string levelCopy = Hooks().keptLevelCopy ? Hooks().keptLevelCopy(win.levelHash) : std::string();
            if (levelCopy.empty()) {
                drop(level, win, "the game kept no copy of its level to check it on");
                continue;
            }
            // Checked as read now: what is sent is what was checked.
            std::unique_ptr<RunCheck> check = Hooks().startRunCheck
                                                  ? Hooks().startRunCheck(std::move(bytes), win.recording, levelCopy)
                                                  : std::unique_ptr<RunCheck>();
            if (!check) {
                later(level, win, "its check couldn't start");
                continue;
            }
            Log(HighscoresFormat("Highscores: checking the win of level %d (%s)", level, win.recording.c_str()));
            running = gChecks.emplace(level, std::move(check)).first;
        }
        RunVerdict verdict;
        if (!running->second->Poll(&verdict)) continue;
        // Sent as the check verified it: the bytes it read, its figures.
        const std::string bytes = running->second->Bytes();
        gChecks.erase(running);
        Log(HighscoresFormat("Highscores: the check of the win of level %d: %s", level, verdict.detail.c_str()));
        if (verdict.undecided) {
            later(level, win, verdict.detail);
            continue;
        }
        if (!verdict.passed || !verdict.won) {
            drop(level, win, verdict.why);
            continue;
        }
        win.ticks = verdict.timer;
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
    // Nothing is said of a run the game hasn't checked but when that is.
    if (win.state == 0) return String("Your run is checked when you leave.");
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
    gChecks.clear();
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
