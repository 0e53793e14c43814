// The replay verifier: feeds a recording's inputs back into the World and
// compares every tick with what was recorded. Its state is the replay the
// check's driver or the viewer runs, bound to the recorder's table.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/sha256.h"
#include "engine/platform/input_core.h"
#include "engine/ui/kesp_input.h"
#include "game/entities/drip_boss.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/replay/check_home.h"
#include "game/replay/rec3_state.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

// The level copy beside a recording in dir: "levels/<level_hash>.quorlet"
// when it is there, else the header's "level_copy".
std::string LevelCopyBeside(const std::string& dir, const Recording& recording) {
    const std::string current = dir + "/levels/" + recording.Header("level_hash") + ".quorlet";
    struct stat info {};
    if (stat(current.c_str(), &info) == 0) return current;
    return dir + "/" + recording.Header("level_copy");
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The header's level hash as a number; -1 when it is none.
int64_t HeaderLevelHash(const Replay& r) {
    const std::string text = r.Header("level_hash");
    if (text.size() != 8) return -1;
    int64_t v = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return -1;
        v = v * 16 + digit;
    }
    return v;
}

void ExitProcess(int code) {
    std::fflush(stdout);
    RemoveCheckHome();
    std::_Exit(code);
}

// A watched run that reached its end (its win, or the last record of a play
// that was left) compares and feeds nothing more: the World may still be
// updated, but the recording has no tick for it.
bool ViewerAtEnd(const Replay& r) { return r.viewer && r.done; }

// Whether the replay feeds and compares the updates of world now.
bool Following(const Replay* r, const World* world) {
    return r && world && world == gWorld && r->stopped.empty() && !ViewerAtEnd(*r);
}

// Index of the next tick record from the cursor; -1 when an 'R' or 'X'
// comes first or the list ends.
int64_t NextTickRecord(const Replay& r) {
    const ReplayRecordList& records = r.Records();
    for (uint64_t i = r.next; i < records.size(); ++i) {
        const char k = records[i].kind;
        if (k == 'T') return static_cast<int64_t>(i);
        if (k == 'R' || k == 'X') return -1;
    }
    return -1;
}

// The actions recorded keys make, as the game's keyboard play makes them of
// the keys it reads: Left and Right held, Jump newly pressed, Shoot, Rocket
// and RocketUp held. Its zoom keys act before the update and are recorded
// as the zoom they set; Up, Down, Map and Menu make no action.
uint32_t KeyBitsToActions(uint32_t held, uint32_t pressed) {
    uint32_t mask = 0;
    if (held & (1u << 0)) mask |= 0x1;
    if (held & (1u << 1)) mask |= 0x2;
    if (pressed & (1u << 4)) mask |= 0x4;
    if (held & (1u << 5)) mask |= 0x8;
    if (held & (1u << 6)) mask |= 0x10;
    if (held & (1u << 7)) mask |= 0x20;
    return mask;
}

// What the game's controls can make: the eight actions of the mask, or the
// twelve keys a key-bit recording stores (a key newly pressed is held).
constexpr uint32_t kActionBits = 0xFFu;
constexpr uint32_t kKeyBits = 0xFFFu;
// The zoom the game keeps a level of physics 1 in (none is recorded in a
// level of physics 2).
constexpr float kLeastZoom = 0.5f;
constexpr float kMostZoom = 1.3f;

// Why an update record's inputs are none the game can make ("" when they
// are), for update u.
std::string OutOfRange(const Replay& r, const ReplayRecord& rec, const World* world) {
    char why[256] = "";
    const uint32_t allowed = r.chain.play.actions ? kActionBits : kKeyBits;
    if ((rec.inputs & ~allowed) != 0 || (rec.pressed & ~rec.inputs) != 0) {
        std::snprintf(why, sizeof why,
                      "update %u holds input %#x (newly pressed %#x), which no control of the game makes", rec.tick,
                      rec.inputs, rec.pressed);
    } else if (rec.hasZoom) {
        float zoom;
        std::memcpy(&zoom, &rec.zoomBits, sizeof zoom);
        // The zoom comes before the update: after the one before it, as the
        // recording's event names it.
        const uint32_t after = rec.tick - 1u;
        if (world && world->physics >= 2)
            std::snprintf(why, sizeof why,
                          "a zoom is set after update %u, which the game never records in a level of physics %d", after,
                          world->physics);
        else if (!(zoom >= kLeastZoom && zoom <= kMostZoom))
            std::snprintf(why, sizeof why,
                          "the zoom set after update %u is %.9g, which the game never makes (it keeps %g to %g)", after,
                          static_cast<double>(zoom), static_cast<double>(kLeastZoom), static_cast<double>(kMostZoom));
    }
    return why;
}

// Why the page the header names (the camera's width and the page's height)
// is none the game's window makes, in a level of physics 1 where the World
// reads it ("" when it is one).
std::string PageRefusal(const Replay& r, const World* world) {
    if (!world || world->physics >= 2) return std::string();
    const std::string text = r.Header("resolution");
    if (text.empty()) return std::string();
    int width = 0;
    int height = 0;
    if (ParseReplayResolution(text, &width, &height) && ReplayPageIsMade(width, height)) return std::string();
    return "the recording's page is " + ReplayShown(text, 64) +
           ", which no window of the game makes (its page is 320 high and 569 to 8192 wide, or 569 wide and 320 "
           "to 8192 high)";
}

std::string DescribeStateDifference(const std::string& recorded, const std::string& replayed) {
    static const char* const kFields[7] = {"zoom",    "robot x",        "robot y",       "physics rng",
                                           "objects", "active objects", "paused objects"};
    const std::vector<std::string> a = ReplaySplit(recorded);
    const std::vector<std::string> b = ReplaySplit(replayed);
    std::string out;
    for (size_t i = 0; i < a.size() && i < b.size() && i <= 6; ++i)
        if (a[i] != b[i])
            out += std::string("\nREPLAY     ") + kFields[i] + ": recorded " + ReplayShown(a[i], 64) + ", replayed " +
                   ReplayShown(b[i], 64);
    return out;
}

// The recorded events of one update, compared with the replayed ones as
// they are taken; their text is kept only as far as a report shows it (a
// recording may hold many events in one update).
struct RecordedEvents {
    const std::vector<std::string>& replayed;
    size_t count = 0;
    bool same = true;
    std::string shown;  // " e1 e2 ..."
    void Add(const std::string& event) {
        if (count >= replayed.size() || replayed[count] != event) same = false;
        ++count;
        if (shown.size() < 2048) shown += " " + event;
    }
    bool Match() const { return same && count == replayed.size(); }
};

void CompareEvents(const Replay& r, int tick, const RecordedEvents& recorded) {
    if (!r.rules.events || recorded.Match()) return;
    std::string b;
    for (const std::string& e : r.tickEvents) b += " " + e;
    ReplayFinish(false, "events of update %d differ: recorded [%s ], replayed [%s ]", tick, recorded.shown.c_str(),
                 b.c_str());
}

void LookAhead(Replay& r) {
    if (!r.stopped.empty()) return;
    const ReplayRecordList& records = r.Records();
    if (r.viewer && r.step >= 0 && static_cast<size_t>(r.step) + 1 < r.path.size() &&
        r.path[static_cast<size_t>(r.step)].end < r.next) {
        ++r.step;
        r.next = r.path[static_cast<size_t>(r.step)].start;
        r.wantRestore = r.next < records.size() ? records[static_cast<size_t>(r.next)].number : 0;
        r.wantBetweenSave = false;
        return;
    }
    if (r.next >= records.size()) return;
    const ReplayRecord& rec = records[static_cast<size_t>(r.next)];
    if (rec.kind == 'X') {
        Rec3EndSegmentAs(rec.name.c_str());
        if (r.next + 1 == records.size()) {
            ReplayFinish(true, nullptr);
            return;
        }
        const ReplayRecord& after = records[static_cast<size_t>(r.next + 1)];
        if (after.kind == 'R') r.wantRestore = after.number;
        return;
    }
    if (rec.kind == 'E' && rec.name == "save" && rec.place == "between") r.wantBetweenSave = true;
}

// A header text as the report shows it.
std::string ShownHeader(const Replay& r, const char* key) { return ReplayShown(r.Header(key)); }

// What the check met that its report adds after the verdict (a restore's
// drip bosses), in order; at most kMostNotes of them are kept.
constexpr size_t kMostNotes = 16;

void ReportNote(Replay& r, const std::string& line) {
    if (r.notes.size() < kMostNotes)
        r.notes.push_back(line);
    else
        ++r.notesDropped;
}

// The saves a later restore loads: the index of the last 'R' record of each
// number (found when first needed).
void PlanRestores(Replay& r) {
    if (r.restoresPlanned) return;
    r.restoresPlanned = true;
    r.lastRestoreAt.clear();
    const ReplayRecordList& records = r.Records();
    for (size_t i = records.SkipUpdates(0); i < records.size(); i = records.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = records[i];
        if (rec.kind == 'R') r.lastRestoreAt[rec.number] = i;
    }
}

// Whether a restore of save number comes at or after record index from.
bool RestoredFrom(Replay& r, int32_t number, uint64_t from) {
    PlanRestores(r);
    auto it = r.lastRestoreAt.find(number);
    return it != r.lastRestoreAt.end() && it->second >= from;
}

// The state right after a level start or a restore, against the record at
// the cursor; false (the replay ended) when it differs.
bool StartStateMatches(Replay& r, World* world, const char* what) {
    const ReplayRecord& rec = r.Records()[static_cast<size_t>(r.next)];
    std::string difference;
    if (SameAsRecord(rec, world, r.rules, &difference)) return true;
    ReplayFinish(false, "%s differs:%s", what, difference.c_str());
    return false;
}

}  // namespace

bool SameAsRecord(const ReplayRecord& recorded, World* world, const CompareRules& rules, std::string* difference) {
    if (difference) difference->clear();
    if (!rules.states) return true;
    if (recorded.hasKeyframe) {
        const uint32_t hash = Rec3StateHash(world);
        if (hash == recorded.keyHash && world->shownTime == recorded.keyTimer) return true;
        if (difference) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "\nREPLAY     state hash: recorded %08x, replayed %08x\nREPLAY     timer: recorded %d, "
                          "replayed %d",
                          recorded.keyHash, hash, recorded.keyTimer, world->shownTime);
            *difference = text;
        }
        return false;
    }
    // An update of a text recording without its state line holds nothing to
    // compare; a segment's start always does.
    if (recorded.kind == 'T' && recorded.state.empty()) return true;
    const std::string now = RecorderStateString(world);
    if (now == recorded.state) return true;
    if (difference) *difference = DescribeStateDifference(recorded.state, now);
    return false;
}

Verdict Replay::MakeVerdict(bool passed, const std::string& message) const {
    Verdict v;
    const bool altered = !rules.states || !rules.events || dirmodReplaced;
    v.kind = !passed            ? Verdict::kFailed
             : altered          ? Verdict::kAltered
             : chain.FromSave() ? Verdict::kFromSave
                                : Verdict::kPassed;
    if (!rules.states || !rules.events)
        v.altered = "replayed with ZTP_REPLAY_INPUTS: the recorded inputs were fed and nothing was compared";
    else if (dirmodReplaced)
        v.altered = "replayed with ZTP_REPLAY_DIRMOD: a restore's drip bosses turned as it says, not as recorded";
    v.file = ReplayShown(Name(), 1024);
    v.title = ShownHeader(*this, "title");
    v.author = ShownHeader(*this, "author");
    v.plazaroId = ShownHeader(*this, "plazaro_id");
    v.seed = ShownHeader(*this, "seed");
    v.levelId = std::strtoll(Header("level_id", "0").c_str(), nullptr, 10);
    v.sharingId = std::strtoll(Header("plazaro_id", "0").c_str(), nullptr, 10);
    v.updatesMatched = updatesMatched;
    v.segments = segments;
    if (chain.FromSave()) {
        v.carriedSave = Records().front().number;
        v.chainBreak = ReplayShown(chain.brokenBecause, 1024);
    } else if (chain.links.size() > 1) {
        for (const ChainLink& link : chain.links) v.files.push_back(ReplayShown(link.name, 255));
        v.stoppedIn = ReplayShown(chain.LinkAt(next), 255);
    }
    v.winTick = winTick;
    v.winMatched = winMatched;
    v.winTimer = winTimer;
    v.deaths = deaths;
    v.physics = gWorld ? gWorld->physics : -1;
    v.notes = notes;
    v.notesDropped = notesDropped;
    v.message = message;
    v.ownFailure = !passed && ownFailure;
    v.recordingSha256 = recordingSha256;
    v.earlier = earlier;
    if (levelMatched) {
        v.levelSha256 = levelMatch.sha256;
        v.levelNamedBySha256 = levelMatch.namedBySha256;
        v.builtin = levelMatch.builtin;
        v.isBuiltin = levelMatch.isBuiltin;
    }
    return v;
}

std::string LevelCopyPath() {
    return ReplayNow() ? LevelCopyBeside(ReplayNow()->chain.play.dir, ReplayNow()->chain.play) : std::string();
}

void (*gReplayExit)(int code) = ExitProcess;

bool ReplayActiveNow() {
    const Replay* r = ReplayNow();
    return r && !r->ended;
}

std::string ReplayHeader(const char* key, const char* fallback) {
    return ReplayNow() ? ReplayNow()->Header(key, fallback) : std::string(fallback ? fallback : "");
}

std::string ReplayNotedSave(int number) {
    const Replay* r = ReplayNow();
    if (!r) return std::string();
    const auto found = r->notedSaves.find(number);
    return found == r->notedSaves.end() ? std::string() : found->second;
}

std::string ReplayNamedLevelSha256() {
    const std::string hex = ReplayHeader("level_sha256", "");
    std::string digest;
    if (hex.size() != 64) return digest;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int value = std::stoi(hex.substr(i, 2), nullptr, 16);
        digest.push_back(static_cast<char>(value));
    }
    return digest;
}

std::string ReplayFileName() { return ReplayNow() ? ReplayNow()->Name() : std::string(); }

std::string ReplaySaveFileName(int n) { return "replay_" + ReplayWorkingTag() + "_" + std::to_string(n) + ".sav"; }

namespace {

std::unique_ptr<Replay> Refused(const std::string& refusal, std::string_view recording) {
    std::printf("%s\n", refusal.c_str());
    std::fflush(stdout);
    Verdict unreadable;
    unreadable.unreadable = true;
    unreadable.kind = Verdict::kFailed;
    unreadable.recordingSha256 = recording.empty() ? std::string() : Utils::HexOf(Utils::Sha256Bytes(recording));
    unreadable.message = refusal;
    HandVerdict(unreadable);
    return nullptr;
}

// Opens the replay of a play read whole: its recording's bytes (which stay
// where they are while the replay runs) and the SHA-256 of the files its
// play goes on from, the chain followed through them. The level copy is
// set by the caller.
std::unique_ptr<Replay> OpenCheck(std::string_view recordingBytes, Chain chain, std::vector<Verdict::Input> earlier,
                                  const std::string& levelShown) {
    auto replay = std::make_unique<Replay>();
    replay->chain = std::move(chain);
    // A play in several files may turn out to be the checked file's alone.
    if (replay->chain.links.size() > 1) replay->checkedBytes = recordingBytes;
    replay->recordingSha256 = Utils::HexOf(Utils::Sha256Bytes(recordingBytes));
    if (replay->chain.links.size() <= 1 && replay->chain.play.name.size() > 7 &&
        replay->chain.play.name.compare(replay->chain.play.name.size() - 7, 7, ".qvxrec") == 0)
        replay->notedSaves = Rec3NotedSaves(recordingBytes);
    replay->earlier = std::move(earlier);
    replay->levelShown = levelShown;
    // The inputs alone, for a look at what they do now: nothing compared,
    // and a verdict of its own.
    if (const char* inputs = std::getenv("ZTP_REPLAY_INPUTS"); inputs && *inputs)
        replay->rules = CompareRules{false, false};
    return replay;
}

}  // namespace

namespace {

// The descriptor ZTP_REPLAY_VERDICT names: only one the caller opened for
// it, not the standard three; -1 for none.
int VerdictDescriptor() {
    const char* fdText = std::getenv("ZTP_REPLAY_VERDICT");
    if (!fdText || !*fdText) return -1;
    char* end = nullptr;
    const long fd = std::strtol(fdText, &end, 10);
    return *end != '\0' || fd < 3 || fd > 1023 ? -1 : static_cast<int>(fd);
}

}  // namespace

void KeepVerdictDescriptor() {
    const int fd = VerdictDescriptor();
    if (fd >= 0) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void HandVerdict(const Verdict& verdict) {
    // One verdict a check: its descriptor is closed after it.
    static bool handed = false;
    const int fd = VerdictDescriptor();
    if (fd < 0 || handed) return;
    handed = true;
    const std::string bytes = FrameVerdict(verdict);
    for (size_t done = 0; done < bytes.size();) {
        // A socket the game holds (no signal when it is gone), else a file.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

std::unique_ptr<Replay> ReplayOpen(const std::string& path) {
    std::string bytes;
    std::string refusal;
    if (!ReadRecordingFileBytes(path, &bytes, &refusal)) return Refused(refusal, std::string());
    Recording recording;
    if (!ReadRecordingBytes(path, bytes, recording, &refusal)) return Refused(refusal, bytes);
    // Each file the play goes on from read once, from beside it, and only
    // its SHA-256 kept; the level copy too, or the one ZTP_REPLAY_LEVEL
    // names.
    const std::string dir = recording.dir;
    std::string levelPath = LevelCopyBeside(dir, recording);
    if (const char* level = std::getenv("ZTP_REPLAY_LEVEL"); level && *level) levelPath = level;
    std::vector<Verdict::Input> earlier;
    Chain chain = FollowChain(std::move(recording),
                              ChainFilesIn(dir, [&earlier](const std::string& name, const std::string& read) {
                                  earlier.push_back(Verdict::Input{name, Utils::HexOf(Utils::Sha256Bytes(read))});
                              }));
    auto replay = OpenCheck(bytes, std::move(chain), std::move(earlier), levelPath);
    // The checked bytes are held once, by the replay.
    if (!replay->checkedBytes.empty()) {
        replay->checkedOwned = std::move(bytes);
        replay->checkedBytes = replay->checkedOwned;
    }
    // A virtual path ("data://NAME.nubbo") is read where the game keeps it.
    const std::string real = levelPath.find("://") == std::string::npos ? levelPath : Host().FixPath(levelPath.c_str());
    std::string level;
    if (!ReadBoundedFile(real, &level)) level.clear();
    replay->SetLevel(std::move(level));
    return replay;
}

std::unique_ptr<Replay> ReplayOpenInput(const CheckInputView& input) {
    Recording recording;
    std::string refusal;
    if (!ReadRecordingBytes(std::string(input.name), input.bytes, recording, &refusal))
        return Refused(refusal, input.bytes);
    // Each input is read where it lies and let go once read: what is held at
    // once is one input and what is made of it.
    std::vector<Verdict::Input> earlier;
    for (const auto& [name, bytes] : input.earlier) {
        earlier.push_back(Verdict::Input{name, Utils::HexOf(Utils::Sha256Bytes(bytes))});
        ReleaseMappedInput(bytes);
    }
    Chain chain = FollowChain(std::move(recording), ChainFilesOf(input.earlier));
    auto replay = OpenCheck(
        input.bytes, std::move(chain), std::move(earlier),
        input.levelShown.empty() ? std::string("(the level copy it was given)") : std::string(input.levelShown));
    ReleaseMappedInput(input.bytes);
    replay->ViewLevel(input.level);
    return replay;
}

namespace {

void Finish(bool passed, const char* message);

}  // namespace

void ReplayFinish(bool passed, const char* format, ...) {
    char message[2048] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    Finish(passed, message);
}

void ReplayFinishUnopened(const std::string& message) {
    Verdict verdict;
    verdict.kind = Verdict::kFailed;
    verdict.ownFailure = true;
    verdict.file = "(the check's input)";
    verdict.message = message;
    std::fputs(verdict.Report().c_str(), stdout);
    std::fflush(stdout);
    HandVerdict(verdict);
    gReplayExit(verdict.ExitStatus());
}

void ReplayFinishOwnFailure(const char* format, ...) {
    char message[2048] = "";
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (ReplayNow() && !ReplayNow()->finished) ReplayNow()->ownFailure = true;
    Finish(false, message);
}

namespace {

void Finish(bool passed, const char* message) {
    Replay* r = ReplayNow();
    if (!r) return;
    if (r->viewer) {
        if (passed) {
            r->done = true;
            return;
        }
        if (!r->stopped.empty()) return;
        r->stopped = message[0] ? message : "the recording ends here";
        std::printf("REPLAY FAILED %s after %d matched updates: %s\n", ReplayShown(r->Name(), 1024).c_str(),
                    r->updatesMatched, message);
        std::fflush(stdout);
        return;
    }
    if (r->finished) return;
    r->finished = true;
    Verdict verdict = r->MakeVerdict(passed, message);
    // A check that records again writes its recording once the replay
    // reached its end; one ended before leaves nothing of it.
    if (verdict.kind != Verdict::kFailed) verdict.recordedAgain = Rec3WriteReplayRecording();
    std::fputs(verdict.Report().c_str(), stdout);
    std::fflush(stdout);
    HandVerdict(verdict);
    // For benchmarks: the process's CPU time at the level start and now.
    if (const char* cpu = std::getenv("ZTP_REPLAY_CPU"); cpu && *cpu)
        std::fprintf(stderr, "REPLAY-CPU level %.6f end %.6f\n", r->levelStartCpu, ProcessCpuSeconds());
    ReplayRemoveWorkingFiles();
    gReplayExit(verdict.ExitStatus());
}

}  // namespace

bool ReplayPlanSaves() {
    Replay& r = *ReplayNow();
    r.restoresPlanned = false;
    PlanRestores(r);
    // The saves that wait for a restore at each point of the recording.
    std::set<int32_t> waiting;
    size_t most = 0;
    const ReplayRecordList& records = r.Records();
    for (size_t i = records.SkipUpdates(0); i < records.size(); i = records.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = records[i];
        if (rec.kind == 'E' && rec.name == "save") {
            if (RestoredFrom(r, rec.number, i + 1)) {
                waiting.insert(rec.number);
                most = std::max(most, waiting.size());
            }
        } else if (rec.kind == 'R' && !RestoredFrom(r, rec.number, i + 1)) {
            waiting.erase(rec.number);
        }
    }
    if (most <= static_cast<size_t>(kMaxKeptSaves)) return true;
    char refusal[512];
    std::snprintf(refusal, sizeof refusal,
                  "REPLAY %s: not a readable recording (%d saves wait for later restores at once, more than the %d "
                  "the check keeps)",
                  ReplayShown(r.chain.play.path, 255).c_str(), static_cast<int>(most), kMaxKeptSaves);
    std::printf("%s\n", refusal);
    std::fflush(stdout);
    Verdict unreadable;
    unreadable.unreadable = true;
    unreadable.kind = Verdict::kFailed;
    unreadable.recordingSha256 = r.recordingSha256;
    unreadable.message = refusal;
    HandVerdict(unreadable);
    return false;
}

bool ReplayWritesSave(const std::string& path) {
    Replay& r = *ReplayNow();
    const ReplayRecordList& records = r.Records();
    bool kept = false;
    if (r.viewer) {
        // The viewer plays only the attempts that lead to the end: a save is
        // loaded again only where its step ends and the next one restores it.
        if (r.step >= 0 && static_cast<size_t>(r.step) + 1 < r.path.size()) {
            const uint64_t end = r.path[static_cast<size_t>(r.step)].end;
            for (size_t i = records.SkipUpdates(static_cast<size_t>(r.next)); i < records.size();
                 i = records.SkipUpdates(i + 1)) {
                const ReplayRecord& rec = records[i];
                if (rec.kind == 'X') break;
                if (rec.kind == 'E' && rec.name == "save") {
                    kept = i == end;
                    break;
                }
            }
        }
    } else {
        // The check numbers its saves in order; the restores name the number.
        kept = RestoredFrom(r, r.saveNumber + 1, r.next) &&
               (ReplayWorkingFileNoted(path) || ReplayWorkingSaves() < kMaxKeptSaves);
    }
    if (kept && !ReplayNoteWorkingSave(path)) {
        ReplayFinishOwnFailure("the replay's working files can't be noted: %s", ReplayWorkingNoteError().c_str());
        return false;
    }
    return kept;
}

bool ReplayLevelOfTheRecording(std::string_view level, const std::string& path) {
    Replay& r = *ReplayNow();
    r.levelMatch = MatchRecordedLevel(r.chain.play.header, level, path);
    r.levelMatched = true;
    if (r.levelMatch.same) return true;
    ReplayFinish(false, "%s", r.levelMatch.difference.c_str());
    return false;
}

bool ReplayCarriedSaveOfTheLevel(const std::string& save) {
    String savedPath;
    int savedHash = 0;
    if (!Game::SavedLevel(String(save.c_str()), &savedPath, &savedHash)) {
        ReplayFinish(false, "the save the recording carries is no save of the game");
        return false;
    }
    if (savedHash != HeaderLevelHash(*ReplayNow())) {
        ReplayFinish(false, "the save the recording carries is of level %08x, the recording's level is %s",
                     static_cast<unsigned>(savedHash), ReplayShown(ReplayNow()->Header("level_hash")).c_str());
        return false;
    }
    return true;
}

bool ReplayStartCarriedProbe(const std::string& path) {
    Replay* r = ReplayNow();
    if (!r || r->probed) return false;
    const ChainLink* link = r->chain.LinkStartingAt(r->next);
    if (!link) return false;
    std::string why;
    if (!ReplayNoteWorkingSave(path)) {
        ReplayFinishOwnFailure("the replay's working files can't be noted: %s", ReplayWorkingNoteError().c_str());
        return false;
    }
    if (!ReplayWriteWorkingFile(path, link->carriedSave.data(), link->carriedSave.size(), &why)) {
        ReplayFinishOwnFailure(
            "the replay couldn't write its copy %s of the save %s carries (%s): the failure is the "
            "replay's, not the recording's",
            path.c_str(), ReplayShown(link->name, 255).c_str(), why.c_str());
        return false;
    }
    r->probing = true;
    return true;
}

bool ReplayEndCarriedProbe(const std::string& path) {
    ReplayDropWorkingFile(path);
    Replay* r = ReplayNow();
    if (!r || !r->probing) return true;
    r->probing = false;
    const ChainLink* link = r->chain.LinkStartingAt(r->next);
    ReplayFinish(false, "save %d, which %s carries, can't be restored on the recording's level",
                 link ? link->restores : 0, ReplayShown(link ? link->name : std::string(), 255).c_str());
    return false;
}

bool ReplaySaveLevel(String* levelPath, int* contentHash) {
    if (!ReplayActiveNow()) return false;
    *levelPath = String(ReplayNow()->Header("level_file").c_str());
    const int64_t hash = HeaderLevelHash(*ReplayNow());
    *contentHash = hash < 0 ? 0 : static_cast<int>(hash);
    return true;
}

void ReplayNoteLevelStart() {
    if (ReplayNow()) ReplayNow()->levelStartCpu = ProcessCpuSeconds();
}

void ReplayLevelStarted(World* world) {
    Replay* r = ReplayNow();
    if (!r || r->ended || !r->stopped.empty()) return;
    if (r->viewer ? !r->expectStart : r->next != 0) return;
    // A recording that carries the save it begins from has no level start:
    // the level starts only when that save could not be loaded, which the
    // restore tells.
    if (r->chain.FromSave()) return;
    r->expectStart = false;
    // The loader refused the copy the recording names: nothing of the play
    // is judged on it.
    if (world && world->levelRefused) {
        const std::string copy =
            r->viewer ? std::string("the run's level") : "the level copy " + ReplayShown(r->levelShown, 1024);
        ReplayFinish(false, "%s can't be read: %s", copy.c_str(), world->refusalReason.c());
        return;
    }
    const std::string seed = std::to_string(gPhysicsRand.mSeed);
    const std::string recorded = r->Header("seed");
    if (seed != recorded) {
        ReplayFinish(false, "the level loads with seed %s, the recording has %s (wrong level copy?)", seed.c_str(),
                     recorded.c_str());
        return;
    }
    if (r->next >= r->Records().size()) return;
    if (!StartStateMatches(*r, world, "the state right after loading")) return;
    ++r->next;
    r->segments = 1;
}

void ReplayWorldUpdateStart(World* world) {
    Replay* r = ReplayNow();
    if (!Following(r, world) || r->ended) return;
    r->inTick = true;
    r->tickEvents.clear();
    const int64_t next = NextTickRecord(*r);
    if (next < 0) return;
    const ReplayRecord& rec = r->Records()[static_cast<size_t>(next)];
    // Every recorded input is one the game can make: the page it was played
    // on, the update's controls and the zoom set before it.
    if (!r->pageLooked) {
        r->pageLooked = true;
        const std::string page = PageRefusal(*r, world);
        if (!page.empty()) {
            ReplayFinish(false, "%s", page.c_str());
            return;
        }
    }
    const std::string out = OutOfRange(*r, rec, world);
    if (!out.empty()) {
        ReplayFinish(false, "%s", out.c_str());
        return;
    }
    if (RecorderServices* recorder = Recorder()) recorder->SetUpdateCounter(static_cast<int32_t>(rec.frame));
    if (rec.hasZoom) {
        float zoom;
        std::memcpy(&zoom, &rec.zoomBits, sizeof zoom);
        world->zoom = zoom;
    }
}

bool ReplayActions(World* world, uint32_t* mask) {
    Replay* r = ReplayNow();
    if (!r || r->ended || !world || world != gWorld) return false;
    // The recorded actions, whatever keys the player who checks has bound:
    // a key-bit recording's keys as the actions they made.
    const int64_t next = NextTickRecord(*r);
    uint32_t m = 0;
    if (r->wantRestore == 0 && r->stopped.empty() && !(r->viewer && r->done) && next >= 0) {
        const ReplayRecord& rec = r->Records()[static_cast<size_t>(next)];
        m = r->chain.play.actions ? rec.inputs : KeyBitsToActions(rec.inputs, rec.pressed);
    }
    *mask = m;
    return true;
}

void ReplayKeys(unsigned char* keys) {
    // No key of the keyboard reaches a checked play: its actions are the
    // recording's.
    Input* input = gInputPtr;
    unsigned char* previous = input ? input->keys[1 - input->current] : nullptr;
    std::memset(keys, 0, Input_Core::kKeyCount);
    if (previous && previous != keys) std::memset(previous, 0, Input_Core::kKeyCount);
}

void ReplayEvent(World* world, const char* name) {
    Replay* r = ReplayNow();
    if (!Following(r, world) || r->ended || !name) return;
    if (std::strcmp(name, "win") == 0) r->winTick = world->tick;
    if (std::strcmp(name, "die") == 0) ++r->deaths;
    r->tickEvents.push_back(name);
}

void ReplayEndTick(World* world) {
    Replay* r = ReplayNow();
    if (!Following(r, world) || r->ended) return;
    const ReplayRecordList& records = r->Records();
    const int u = world->tick;
    r->inTick = false;
    RecordedEvents recorded{r->tickEvents, 0, true, {}};
    for (;;) {
        if (r->next >= records.size()) {
            ReplayFinish(false, "the replay ran update %d, but the recording has \"%s\" next", u, "(end of file)");
            return;
        }
        const ReplayRecord& rec = records[static_cast<size_t>(r->next)];
        if (rec.kind == 'E' && rec.tick == static_cast<uint32_t>(u) && rec.place != "between") {
            recorded.Add(rec.name == "save" ? "save" + std::to_string(rec.number) : rec.name);
            ++r->next;
            continue;
        }
        if (rec.kind == 'T' && rec.tick == static_cast<uint32_t>(u)) {
            CompareEvents(*r, u, recorded);
            if (!r->stopped.empty()) return;
            std::string difference;
            if (!SameAsRecord(rec, world, r->rules, &difference)) {
                if (rec.hasKeyframe)
                    ReplayFinish(false, "the keyframe after update %d differs (the %d updates before it ran):%s", u,
                                 r->updatesMatched, difference.c_str());
                else
                    ReplayFinish(false, "update %d differs (the %d updates before it matched):%s", u, r->updatesMatched,
                                 difference.c_str());
                return;
            }
            ++r->next;
            ++r->updatesMatched;
            r->lastProgressFrame = r->driverFrame;
            if (u == r->winTick) {
                r->winTimer = world->shownTime;
                r->winMatched = r->updatesMatched;
            }
            if (r->winTick >= 0 && r->viewer)
                r->done = true;
            else
                LookAhead(*r);
            return;
        }
        if (rec.kind == 'T') {
            ReplayFinish(false, "the replay ran update %d where the recording has update %d", u,
                         static_cast<int>(rec.tick));
            return;
        }
        ReplayFinish(false, "the replay ran update %d, but the recording has \"%s\" next", u,
                     ReplayShown(rec.line).c_str());
        return;
    }
}

String ReplaySaveIdentity(int* number) {
    Replay& r = *ReplayNow();
    if (r.viewer) {
        const ReplayRecordList& records = r.Records();
        // Update records play no part: a segment's are skipped at once.
        for (size_t i = records.SkipUpdates(static_cast<size_t>(r.next)); i < records.size();
             i = records.SkipUpdates(i + 1)) {
            const ReplayRecord& rec = records[i];
            if (rec.kind == 'X') break;
            if (rec.kind == 'E' && rec.name == "save") {
                if (rec.number != 0) r.saveNumber = rec.number - 1;
                break;
            }
        }
    }
    ++r.saveNumber;
    if (number) *number = r.saveNumber;
    // The save names the file of the play it is made in, as the player's
    // did.
    return String(r.chain.LinkAt(r.next).c_str());
}

void ReplaySaved(const String& name) {
    (void)name;
    Replay& r = *ReplayNow();
    if (r.inTick) r.tickEvents.push_back("save" + std::to_string(r.saveNumber));
}

void ReplayRedoBetweenSave() {
    Replay& r = *ReplayNow();
    if (!gGame) return;
    r.wantBetweenSave = false;
    const ReplayRecordList& records = r.Records();
    const int32_t recordedNumber = r.next < records.size() ? records[static_cast<size_t>(r.next)].number : 0;
    gGame->Save();
    ++r.next;
    if (recordedNumber == r.saveNumber)
        LookAhead(r);
    else
        ReplayFinish(false, "save %d was redone as save %d", recordedNumber, r.saveNumber);
}

void ReplayRestored(World* world, const std::string& savePath) {
    Replay& r = *ReplayNow();
    if (!r.stopped.empty() || r.ended) return;
    const ReplayRecordList& records = r.Records();
    if (r.next >= records.size() || records[static_cast<size_t>(r.next)].kind != 'R') {
        ReplayFinish(false, "a save was restored where the recording has none");
        return;
    }
    // The restore a recording begins with, of the save it carries (or, in a
    // play followed through several files, of the save the file before made):
    // the saves after it are numbered on from that one.
    const bool carried = r.next == 0 && r.chain.FromSave();
    const ChainLink* link = r.chain.LinkStartingAt(r.next);
    const int n = records[static_cast<size_t>(r.next)].number;
    if (r.probing) {
        // The save a later file carries, loaded apart: what it restores.
        r.probing = false;
        r.probed = true;
        r.probeState = Rec3PlayStateHash(world);
        return;
    }
    if (link) {
        // The save a later file carries is part of it: it must restore what
        // the replay's own save made there restores.
        const bool same = r.probed && r.probeState == Rec3PlayStateHash(world);
        r.probed = false;
        if (!same && !r.viewer) {
            // Another save of that number than the file before made there (a
            // play that went on elsewhere, its files merged since): the
            // checked file continues another history, and is verified from
            // the save it carries alone.
            r.restartAlone = "save " + std::to_string(n) + " isn't byte for byte the one " +
                             ReplayShown(r.chain.LinkAt(r.next - 1), 255) + " made";
            return;
        }
        if (!same) {
            ReplayFinish(false, "save %d, which %s carries, isn't the save the play made there", n,
                         ReplayShown(link->name, 255).c_str());
            return;
        }
    }
    ++r.next;
    // Loaded: the check's save goes unless a later restore loads it again.
    if (!r.viewer && !RestoredFrom(r, n, r.next)) ReplayDropWorkingFile("sandbox://" + ReplaySaveFileName(n));
    std::string letters;
    if (r.next < records.size() && records[static_cast<size_t>(r.next)].kind == 'D') {
        letters = records[static_cast<size_t>(r.next)].name;
        ++r.next;
    }
    if (const char* dirmod = std::getenv("ZTP_REPLAY_DIRMOD")) {
        const char* colon = std::strchr(dirmod, ':');
        // Leading digits, as atoi reads them, without overflow.
        const char* p = dirmod;
        while (*p == ' ' || *p == '\t') ++p;
        bool negative = false;
        if (*p == '-' || *p == '+') negative = *p++ == '-';
        int64_t value = 0;
        for (; *p >= '0' && *p <= '9' && value <= 0x7FFFFFFF; ++p) value = value * 10 + (*p - '0');
        if (negative) value = -value;
        if (colon && value == n) {
            letters = colon + 1;
            r.dirmodReplaced = true;
        }
    }
    std::vector<DripBoss*> bosses;
    if (world) {
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects.mItems[i]);
            if (p && p->kind == 17) bosses.push_back(static_cast<DripBoss*>(p));
        }
        for (int i = 0; i < world->parked.mCount; ++i) {
            Player* p = world->parked.mItems[i];
            if (p && p->kind == 17) bosses.push_back(static_cast<DripBoss*>(p));
        }
    }
    if (!bosses.empty()) {
        char line[512];
        std::snprintf(line, sizeof line, "restore of save %d: %d drip boss(es)%s%s", n, static_cast<int>(bosses.size()),
                      letters.empty() ? "" : ", DIRMOD ", ReplayShown(letters, 64).c_str());
        // The check's report tells it after its verdict.
        if (r.viewer) {
            std::printf("REPLAY   %s\n", line);
            std::fflush(stdout);
        } else {
            ReportNote(r, line);
        }
    }
    for (size_t i = 0; i < letters.size() && i < bosses.size(); ++i) {
        if (letters[i] == 'x')
            bosses[i]->axisFactors = KespPoint(0.9f, 1.0f);
        else
            bosses[i]->axisFactors = KespPoint(1.0f, 0.9f);
    }
    r.lastRestore = n;
    r.lastRestoreDirMod = letters;
    // A carried save is the level's the header names: it restores its seed.
    if (carried) {
        const std::string seed = std::to_string(gPhysicsRand.mSeed);
        const std::string recorded = r.Header("seed");
        if (seed != recorded) {
            ReplayFinish(false, "save %d, which the recording carries, restores seed %s; the recording has %s", n,
                         seed.c_str(), ReplayShown(recorded).c_str());
            return;
        }
    }
    if (r.next >= records.size() || records[static_cast<size_t>(r.next)].kind != 'S') {
        ReplayFinish(false, "the recording has no state after RESTORE");
        return;
    }
    char what[96];
    std::snprintf(what, sizeof what, "the state right after restoring save %d", n);
    if (!StartStateMatches(r, world, what)) return;
    ++r.next;
    ++r.segments;
    if (carried || link) r.saveNumber = n;
    // A save made or an end met before the segment's first update.
    LookAhead(r);
}

int ReplayLastRestore(std::string* dirmod) {
    if (!ReplayNow()) return 0;
    if (dirmod) *dirmod = ReplayNow()->lastRestoreDirMod;
    return ReplayNow()->lastRestore;
}

void ReplayCheckStall() {
    Replay& r = *ReplayNow();
    if (r.driverFrame - r.lastProgressFrame <= 1200) return;
    const ReplayRecordList& records = r.Records();
    const std::string line = r.next < records.size() ? ReplayShown(records[static_cast<size_t>(r.next)].line) : "(end)";
    ReplayFinish(false, "the replay stalled after %d matched updates; the recording continues with \"%s\"",
                 r.updatesMatched, line.c_str());
}

std::string_view ReplayLevelCopy() {
    Replay& r = *ReplayNow();
    if (r.viewer) return r.level;
    if (r.level.empty()) {
        ReplayFinish(false, "level copy %s is missing", ReplayShown(r.levelShown, 1024).c_str());
        return std::string_view();
    }
    // Whichever copy the check plays, it is the level the recording names.
    if (!ReplayLevelOfTheRecording(r.level, r.levelShown)) return std::string_view();
    return r.level;
}

bool ReplayRestartAlone() {
    Replay& r = *ReplayNow();
    const std::string why = r.restartAlone;
    Recording alone;
    std::string refusal;
    if (why.empty() || !ReadRecordingBytes(r.chain.play.path, r.checkedBytes, alone, &refusal)) return false;
    r.chain = ChainOfOne(std::move(alone));
    r.chain.brokenBecause = why;
    r.checkedBytes = std::string_view();
    r.checkedOwned.clear();
    r.restartAlone.clear();
    r.next = 0;
    r.updatesMatched = 0;
    r.saveNumber = 0;
    r.wantBetweenSave = false;
    r.wantRestore = 0;
    r.tickEvents.clear();
    r.inTick = false;
    r.segments = 0;
    r.deaths = 0;
    r.winTick = -1;
    r.winTimer = 0;
    r.winMatched = 0;
    r.lastRestore = 0;
    r.lastRestoreDirMod.clear();
    r.probing = false;
    r.probed = false;
    r.notes.clear();
    r.notesDropped = 0;
    r.lastRestoreAt.clear();
    r.restoresPlanned = false;
    return ReplayPlanSaves();
}

Replay* ReplayNow() {
    const RecorderServices* recorder = Recorder();
    return recorder ? recorder->BoundReplay() : nullptr;
}

void BindReplay(Replay* replay) {
    if (RecorderServices* recorder = Recorder()) recorder->BindReplay(replay);
}

void ReplayReset() {
    BindReplay(nullptr);
    ReplayForgetWorkingFiles();
}
