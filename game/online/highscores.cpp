#include "game/online/highscores.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>

#include "engine/app/kesp_app.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core_files.h"
#include "game/levels/community_levels.h"
#include "game/levels/game_services.h"
#include "game/levels/level_sha256.h"

HighscoreSender* gSender = nullptr;

namespace {

const char kPending[] = "sandbox://highscores.pending";
constexpr size_t kPendingCap = 1u << 20;

struct Answer {
    int status = 0;
    UploadSaid said = UploadSaid::kNothing;
    std::string reason;
    std::string recording;  // the recording the upload carried
};

std::map<int, Win> gWins;
// The check of a win's recording while it runs, by level.
std::map<int, std::unique_ptr<RunCheck>> gChecks;
// What the service serves for a level's id now: filled on the request's
// worker thread, under gLock.
struct Served {
    bool done = false;
    bool ok = false;
    int status = 0;
    std::string sha256;
};
// A win its check passed, while the game asks the service what it serves
// for the level's id: the bytes checked, the check's verdict.
struct Checked {
    std::string bytes;
    RunVerdict verdict;
    std::shared_ptr<Served> served;
};
std::map<int, Checked> gCheckedWins;
std::map<int, Answer> gAnswers;
std::map<int, LevelTimes> gTimes;
// True once this run has read (or had no) pending file with a configured
// backend and a recordings folder; only then may SavePending delete it.
bool gPendingRead = false;
// The pending file as the game last read or wrote it, and its lines then:
// lines at its name that are none of these are another game's (another
// machine's, through a sync client) and join the table.
PlayersFile gPendingFile(kPending);
std::set<std::string> gPendingBase;
// A list of this game's the rule kept beside the pending file (its name was
// a placeholder, or no file): read at start, gone once the pending file
// holds its lines.
std::string gPendingKeptBeside;
// The kept copy as the game read or wrote it: it goes only so.
FileStamp gPendingKeptStamp;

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

bool ValidRecordingName(const std::string& name) {
    return OS_Core::IsPlainName(name.c_str()) && name.size() > 7 && name.compare(name.size() - 7, 7, ".qvxrec") == 0;
}

// A recording's bytes, up to what one upload may carry: 1 read, 0 it can't
// be read now (why says why: it may be readable later), -1 it is larger than
// an upload may carry.
int ReadRecordingBytes(const std::string& path, std::string& bytes, std::string& why) {
    bytes.clear();
    const std::string real = Host().FixPath(path.c_str());
    const int fd = real.empty() ? -1 : open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = real.empty() ? "it has no place" : std::strerror(errno);
        return 0;
    }
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            close(fd);
            return 0;
        }
        if (n == 0) break;
        bytes.append(block, static_cast<size_t>(n));
        if (bytes.size() > kBackendFileCap) {
            close(fd);
            bytes.clear();
            return -1;
        }
    }
    close(fd);
    if (bytes.empty()) {
        why = "it is empty";
        return 0;
    }
    return 1;
}

// The level's check and what waits on it go.
void Forget(int level) {
    gChecks.erase(level);
    gCheckedWins.erase(level);
}

// Asks the service for the bytes it serves for the level's id now; their
// SHA-256 arrives in the answer.
std::shared_ptr<Served> AskServed(int level) {
    auto served = std::make_shared<Served>();
    Fetch("/levels/" + std::to_string(level) + "/file", kBackendFileCap, nullptr, [served](const BackendReply& reply) {
        const std::string sha = reply.ok ? LevelSha256(reply.answer) : std::string();
        Locked lock;
        served->ok = reply.ok;
        served->status = reply.status;
        served->sha256 = sha;
        served->done = true;
    });
    return served;
}

// Whether a recording's sharing ids name the level: its id in the game's
// listing, or, when it names none, its id on the service.
bool NamesLevel(const RunVerdict& verdict, int level) {
    return verdict.levelId != 0 ? verdict.levelId == level : verdict.sharingId == level;
}

// The first letter small, for a reason inside a sentence.
std::string Lowered(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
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
        char name[256];
        char content[80] = {0};
        // A NUL inside the line ends it for sscanf, as for the file's reader.
        // A level or time beyond 32 bits is no win of this game: never one
        // cut to another level's.
        const int fields = std::sscanf(line.c_str(), "%lld %lld %255s %79s", &level, &ticks, name, content);
        if (fields < 3 || level <= 0 || level > INT32_MAX || ticks < INT32_MIN || ticks > INT32_MAX) continue;
        PendingLine read{static_cast<int>(level), static_cast<int>(ticks), name, 0, std::string()};
        // The content's SHA-256 (this game's lines), or the 32-bit hash of
        // an older game's.
        if (fields == 4 && IsSha256Text(content)) {
            read.levelSha256 = content;
        } else if (fields == 4) {
            unsigned hash = 0;
            if (std::sscanf(content, "%8x", &hash) == 1) read.levelHash = hash;
        }
        lines.push_back(std::move(read));
    }
    return lines;
}

namespace {

// A pending line as the file holds it (the key of what the game read or
// wrote).
std::string PendingLineText(int level, int ticks, const std::string& recording, const std::string& sha, uint32_t hash) {
    std::string text = std::to_string(level) + " " + std::to_string(ticks) + " " + recording;
    if (!sha.empty()) {
        text += " " + sha;
    } else if (hash != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " %08x", static_cast<unsigned>(hash));
        text += hex;
    }
    return text;
}

std::string PendingText() {
    std::string text;
    for (const auto& [level, win] : gWins)
        if (win.state == 0 || win.state == 1 || win.state == 5)
            text += PendingLineText(level, win.ticks, win.recording, win.levelSha256, win.levelHash) + "\n";
    return text;
}

// A line's win in the table, as read back: waiting, or set aside when it
// names no content.
void WinFromLine(const PendingLine& line, const char* from) {
    Win& win = gWins[line.level];
    win.recording = line.recording;
    win.ticks = line.ticks;
    win.state = 0;
    win.retryTime = 0;
    win.reason = String("");
    win.levelSha256 = line.levelSha256;
    win.levelHash = line.levelHash;
    win.told.clear();
    Forget(line.level);
    if (win.levelSha256.empty()) {
        // Its line names no content the game downloaded for the level:
        // kept as it is, never sent as that level's.
        win.state = 5;
        win.told = "it was won in an older version of the game, which didn't note the level's content";
        Log(HighscoresFormat("Highscores: the win of level %d (%d ticks, %s) %s is set aside: %s", line.level,
                             line.ticks, line.recording.c_str(), from, win.told.c_str()));
        return;
    }
    Log(HighscoresFormat("Highscores: the win of level %d (%d ticks, %s) %s is still to be sent", line.level,
                         line.ticks, line.recording.c_str(), from));
}

// The lines of text the game neither read nor wrote (another game's)
// join the table, but where a run of the level as fast waits, or is being
// sent; whether any joined.
bool TakeOthersLines(const std::string& text) {
    bool took = false;
    for (const PendingLine& line : ParsePending(text)) {
        if (gPendingBase.count(
                PendingLineText(line.level, line.ticks, line.recording, line.levelSha256, line.levelHash)))
            continue;
        const auto found = gWins.find(line.level);
        if (found != gWins.end()) {
            const Win& win = found->second;
            if (win.state == 1) continue;
            if ((win.state == 0 || win.state == 5) && win.ticks <= line.ticks) continue;
        }
        WinFromLine(line, "from another game");
        took = true;
    }
    return took;
}

// Notes the lines the file now holds as the game's.
void NotePendingLines(const std::string& text) {
    gPendingBase.clear();
    for (const PendingLine& line : ParsePending(text))
        gPendingBase.insert(PendingLineText(line.level, line.ticks, line.recording, line.levelSha256, line.levelHash));
}

}  // namespace

void SavePending() {
    // Under the rule for the player's files: a file that changed under the
    // game (another game, a sync client) is read again and both lists kept.
    RuleWrite rule;
    rule.merge = [](const std::string& theirs, std::string& ours) {
        TakeOthersLines(theirs);
        ours = PendingText();
        return true;
    };
    std::string text = PendingText();
    if (text.empty()) {
        // A placeholder (0 bytes, a sync client's) is not there yet: never
        // deleted.
        if (!gPendingRead || !Host().DoesFileExist(kPending) || gPendingFile.Noted().IsPlaceholder()) return;
        std::string why;
        if (gPendingFile.Remove(&why)) {
            gPendingBase.clear();
            return;
        }
        // It changed since the game read it: what another game added stays.
        std::string theirs;
        if (gPendingFile.Read(theirs, &why, kPendingCap) != WholeRead::kRead) {
            Log("Highscores: the pending file couldn't be deleted (" + why + ")");
            return;
        }
        if (TakeOthersLines(theirs)) MakeSender();
        text = PendingText();
        if (text.empty()) {
            if (gPendingFile.Remove(&why)) gPendingBase.clear();
            return;
        }
    }
    const RuleOutcome outcome = gPendingFile.Write(text, rule);
    switch (outcome.kind) {
        case RuleOutcome::Kind::kMerged:
            Log("Highscores: the pending file changed meanwhile: its wins and this game's are kept together");
            MakeSender();
            [[fallthrough]];
        case RuleOutcome::Kind::kWritten:
        case RuleOutcome::Kind::kRecreated:
            NotePendingLines(outcome.written);
            // This game's list kept beside it is in it now.
            if (!gPendingKeptBeside.empty()) {
                RemoveIfUnchanged(gPendingKeptBeside.c_str(), gPendingKeptStamp);
                gPendingKeptBeside.clear();
            }
            break;
        case RuleOutcome::Kind::kKeptBoth:
            gPendingKeptBeside = outcome.keptAs;
            gPendingKeptStamp = gPendingFile.Kept().stamp;
            Log("Highscores: the pending file can't be written over (" + outcome.why +
                "): the waiting wins are kept in " + outcome.keptAs);
            break;
        case RuleOutcome::Kind::kFailed:
            Log("Highscores: the pending file couldn't be written (" + outcome.why + ")");
            break;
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
    if (!IsSha256Text(facts.levelSha256)) return refuse("the game doesn't know which content of the level was played");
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
    // Its check plays on the content downloaded for the level, kept in the
    // level's file of that content whatever the player plays meanwhile.
    win.levelSha256 = facts.levelSha256;
    win.levelHash = 0;
    win.told.clear();
    Forget(level);
    SavePending();
    Log(HighscoresFormat("Highscores: the win of level %d (%d ticks, %s) is to be sent once the level ends%s", level,
                         ticks, open.c_str(), Token().empty() ? ", after a login" : ""));
    MakeSender();
}

void HighscoresStart() {
    if (!IsBackendPlazaro() || Folder().empty()) return;
    gPendingRead = true;
    gPendingBase.clear();
    // A list this game kept beside the file (its name a placeholder, or no
    // file, then) joins first.
    const std::string beside = KeepBothPath(kPending);
    if (Host().DoesFileExist(beside.c_str())) {
        std::string text, why;
        FileStamp stamp;
        if (ReadFileWhole(beside.c_str(), text, stamp, &why, kPendingCap) == WholeRead::kRead) {
            for (const PendingLine& line : ParsePending(text)) WinFromLine(line, "kept beside the pending file");
            gPendingKeptBeside = beside;
            gPendingKeptStamp = stamp;
        }
    }
    std::string text, why;
    const WholeRead read = gPendingFile.Read(text, &why, kPendingCap);
    if (read == WholeRead::kTooLarge) {
        // No list of waiting wins is that long: set aside whole, not read in
        // part.
        const std::string aside = SetAsideUnreadable(kPending, StampFile(kPending));
        const std::string told = "Your waiting wins (" + Host().FixPath(kPending) +
                                 ") are more than a list of them can be: " +
                                 (aside.empty() ? std::string("the file stays as it is, and is not written.")
                                                : "the file is kept as " + aside + ".");
        Log("Highscores: " + told);
        TellFileNote(told);
        gPendingFile.Look();
    } else if (read == WholeRead::kFailed || read == WholeRead::kNotAFile) {
        Log("Highscores: the pending file can't be read (" + why + "): it stays as it is");
    } else if (gPendingFile.Noted().IsPlaceholder()) {
        Log("Highscores: the pending file is empty: it may still be arriving");
    }
    for (const PendingLine& line : ParsePending(text)) WinFromLine(line, "from an earlier session");
    NotePendingLines(text);
    if (!gWins.empty()) MakeSender();
}

int HighscoresWaiting() {
    int count = 0;
    for (const auto& entry : gWins)
        if (entry.second.state == 0 || entry.second.state == 1 || entry.second.state == 5) ++count;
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
        run.checking = gChecks.count(level) > 0 || gCheckedWins.count(level) > 0;
        run.heldBack = win.state == 0 && win.retryTime == std::numeric_limits<int>::max();
        run.later = win.state == 0 && !run.heldBack && win.retryTime > now;
        run.reason = win.reason.c();
        run.told = win.told;
        runs.push_back(run);
    }
    return runs;
}

void HighscoresDropWaiting() {
    for (auto& [level, win] : gWins)
        if (win.state == 0 || win.state == 5) {
            win.state = 3;
            Forget(level);
            Log(HighscoresFormat("Highscores: the win of level %d isn't sent: the player gave it up", level));
        }
    SavePending();
}

HighscoreRun HighscoreRunOf(int level) {
    HighscoreRun run;
    run.level = level;
    const auto found = gWins.find(level);
    if (found == gWins.end()) return run;
    run.state = found->second.state;
    run.ticks = found->second.ticks;
    run.told = found->second.state == 4 ? std::string(found->second.reason.c()) : found->second.told;
    return run;
}

std::vector<HighscoreRun> HighscoreRunsWaiting() {
    std::vector<HighscoreRun> runs;
    for (const auto& entry : gWins)
        if (entry.second.state == 0 || entry.second.state == 1 || entry.second.state == 5)
            runs.push_back(HighscoreRunOf(entry.first));
    return runs;
}

std::vector<std::string> HighscoreContentsWaiting(int level) {
    std::vector<std::string> contents;
    const auto found = gWins.find(level);
    if (found != gWins.end() && !found->second.levelSha256.empty() &&
        (found->second.state == 0 || found->second.state == 1 || found->second.state == 5))
        contents.push_back(found->second.levelSha256);
    return contents;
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
        if (found == gWins.end() && answer.said == UploadSaid::kNothing) {
            // No win of the level waits: there is nothing to try again.
            Log(HighscoresFormat("Highscores: an answer for level %d, which holds no win: %d %s", level, answer.status,
                                 answer.recording.c_str()));
            continue;
        }
        Win& win = gWins[level];
        const char* outcome;
        // The run leaves the pending file only on an answer that says what
        // became of it; any other is tried again a minute later.
        if (answer.said == UploadSaid::kStored) {
            win.state = 2;
            win.told.clear();
            outcome = "kept, to be checked";
        } else if (answer.said == UploadSaid::kRefused) {
            win.state = 4;
            const std::string reason = answer.reason.empty() ? "it didn't keep it" : answer.reason;
            win.reason = String(reason.c_str());
            win.told.clear();
            std::string told = "THE LEVEL SERVER DIDN'T TAKE YOUR TIME: " + reason;
            for (char& c : told)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (Hooks().webMenuTell) Hooks().webMenuTell(told);
            outcome = "refused";
        } else {
            win.state = 0;
            win.retryTime = now + 3000;
            if (answer.status == 0)
                win.told = "the level-sharing service didn't answer";
            else if (answer.status >= 200 && answer.status <= 299)
                win.told = "the level-sharing service's answer couldn't be read";
            else
                win.told = "the level-sharing service answered with an error (" + std::to_string(answer.status) + ")";
            outcome = "again in a minute";
        }
        Log(HighscoresFormat("Highscores: sent the win of level %d: %d %s: %s", level, answer.status,
                             BackendLogSnippet(answer.reason).c_str(), outcome));
        SavePending();
    }
    if (Token().empty()) return;
    const std::string folder = Folder();
    // A run that can't be sent or judged now (its recording unreadable, its
    // check undecided): kept waiting, told in Waiting runs, and tried again
    // a minute later.
    const auto later = [now](int level, Win& win, const std::string& why, const std::string& detail = "") {
        win.retryTime = now + 3000;
        win.told = why;
        Forget(level);
        Log(HighscoresFormat("Highscores: the win of level %d couldn't be sent now (%s): again in a minute", level,
                             (detail.empty() ? why : why + ": " + detail).c_str()));
    };
    // A run that can't be sent as a whole play: dropped, and the player told.
    const auto drop = [](int level, Win& win, const std::string& why) {
        win.state = 3;
        win.told.clear();
        Forget(level);
        Log(HighscoresFormat("Highscores: the win of level %d isn't sent: %s", level, why.c_str()));
        if (Hooks().webMenuTell) Hooks().webMenuTell("This run can't be sent: " + why + ".");
        SavePending();
    };
    // A run that can't be sent as its level's: kept in the pending file,
    // never sent, and the player told.
    const auto aside = [](int level, Win& win, const std::string& why) {
        win.state = 5;
        win.told = why;
        Forget(level);
        Log(HighscoresFormat("Highscores: the win of level %d is set aside: %s", level, why.c_str()));
        if (Hooks().webMenuTell) Hooks().webMenuTell("This run is set aside, not sent: " + why + ".");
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
            win.told =
                "the level server is plain http to another machine, and runs go only over https or to this "
                "machine";
            Log(HighscoresFormat(
                "Highscores: the win of level %d is held back: the level server is plain http to another "
                "machine, and the account and token go only over https or to this machine",
                level));
            continue;
        }
        // Checked: sent once the service's level of that id is known to be
        // the content it was won on.
        if (const auto checked = gCheckedWins.find(level); checked != gCheckedWins.end()) {
            Served served;
            {
                Locked lock;
                served = *checked->second.served;
            }
            if (!served.done) continue;
            const Checked done = std::move(checked->second);
            gCheckedWins.erase(checked);
            if (!served.ok && served.status == 404) {
                aside(level, win, "the level-sharing service no longer has level " + std::to_string(level));
                continue;
            }
            if (!served.ok) {
                later(level, win,
                      served.status == 0
                          ? "the level-sharing service didn't answer"
                          : "the level-sharing service answered with an error (" + std::to_string(served.status) + ")",
                      "asked for the level it serves as level " + std::to_string(level));
                continue;
            }
            if (served.sha256 != win.levelSha256) {
                aside(level, win,
                      "the level-sharing service's level " + std::to_string(level) +
                          " is other content than the one it was won on");
                continue;
            }
            win.ticks = done.verdict.timer;
            win.state = 1;
            win.told.clear();
            Log(HighscoresFormat("Highscores: sending the win of level %d (%d ticks, %s, %d bytes)", level, win.ticks,
                                 win.recording.c_str(), static_cast<int>(done.bytes.size())));
            const std::string recording = win.recording;
            const int id = level;
            BackendSendRun(id, done.bytes, [id, recording](int status, UploadSaid said, const std::string& error) {
                Locked lock;
                gAnswers[id] = Answer{status, said, error, recording};
            });
            continue;
        }
        auto running = gChecks.find(level);
        if (running == gChecks.end()) {
            // Only a run the game's own check verifies, on the content the
            // game downloaded for the level, is sent: its check starts here.
            if (!ValidRecordingName(win.recording) || folder.empty()) {
                drop(level, win, "its recording can't be read");
                continue;
            }
            std::string bytes, why;
            const int read = ReadRecordingBytes(folder + "/" + win.recording, bytes, why);
            if (read < 0) {
                drop(level, win, "its recording is larger than one upload may carry");
                continue;
            }
            if (read == 0) {
                later(level, win, "its recording can't be read now: " + Lowered(why));
                continue;
            }
            const String levelFile = FindCommunityLevel(level, win.levelSha256);
            if (levelFile.c()[0] == 0) {
                aside(level, win, "the game no longer has the content of the level it was won on");
                continue;
            }
            // Checked as read now: what is sent is what was checked.
            std::unique_ptr<RunCheck> check =
                Hooks().startRunCheck ? Hooks().startRunCheck(std::move(bytes), win.recording, levelFile.c())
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
            later(level, win, "the game couldn't check it", verdict.detail);
            continue;
        }
        if (!verdict.passed || !verdict.won) {
            drop(level, win, verdict.why);
            continue;
        }
        if (verdict.recordingSha256 != LevelSha256(bytes)) {
            later(level, win, "its check didn't name the recording it read");
            continue;
        }
        // A play of the content downloaded for this level, by the SHA-256
        // its recording names: nothing else goes out as this level's run.
        if (!verdict.levelNamedBySha256) {
            aside(level, win, "its recording names its level only by the older 32-bit hash");
            continue;
        }
        if (verdict.levelSha256 != win.levelSha256) {
            aside(level, win, "it was played on other content than the level's");
            continue;
        }
        // The play's own sharing ids name this level.
        if (!NamesLevel(verdict, level)) {
            aside(level, win,
                  "its recording names another level of the service (level " + std::to_string(verdict.levelId) +
                      ", service id " + std::to_string(verdict.sharingId) + ")");
            continue;
        }
        // What the service serves for the id now decides; the win goes once
        // it is known.
        gCheckedWins[level] = Checked{bytes, verdict, AskServed(level)};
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
    if (win.state == 3 || win.state == 5) return String("");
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
    gCheckedWins.clear();
    gPendingRead = false;
    gPendingFile.SetPath(kPending);
    gPendingBase.clear();
    gPendingKeptBeside.clear();
    Locked lock;
    gAnswers.clear();
    gTimes.clear();
}

void SetTimesForTests(int level, const LevelTimes& times) {
    Locked lock;
    gTimes[level] = times;
}

void PostAnswerForTests(int level, int status, UploadSaid said, const std::string& reason,
                        const std::string& recording) {
    Locked lock;
    gAnswers[level] = Answer{status, said, reason, recording};
}
