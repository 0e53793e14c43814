// The recording writer: turns the hook calls of a play into a recording file
// of format 4, rewritten whole at the end of every segment.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/file_lock.h"
#include "engine/platform/os_core_files.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/replay/rec3_state.h"
#include "game/replay/recording_walk.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

// A segment's events and keyframes as the reader reads them back.
using RecEvent = recwalk::SegmentEvent;
using RecKeyframe = recwalk::SegmentKeyframe;

struct Segment {
    uint32_t restoredSave = 0;
    int32_t startTick = 0;
    int32_t startFrame = 0;
    RecKeyframe startKeyframe;
    std::vector<uint32_t> inputGaps;
    std::vector<uint32_t> inputValues;
    std::vector<uint32_t> clockGaps;
    std::vector<int32_t> clockSkips;
    std::vector<RecEvent> events;
    std::vector<RecKeyframe> keyframes;
    std::string dirmod;
    // A segment that begins a file with a restore: the bytes of the save it
    // was restored from, and the recording that save named.
    std::string carriedSave;
    std::string carriedFrom;
};

std::string gFolder;
std::string gSweptFolder;
std::string gName;
// A replay's recording is written once, when the check passes: the level
// file it plays (its level copy is made from it then) and that level's hash.
std::string gReplayCopySource;
uint32_t gReplayCopyHash = 0;
std::string gFile;
std::string gLastFinished;
// What the real file of gLastFinished was right after this game wrote it:
// another game that writes it since replaces it with another file.
struct FileStamp {
    bool there = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp& o) const {
        return there == o.there && device == o.device && inode == o.inode && size == o.size &&
               modifiedNs == o.modifiedNs;
    }
};
FileStamp gLastFinishedStamp;
// The recording whose last write failed, and why in words (empty once one
// of it is written).
std::string gFailedName;
std::string gFailedWhy;

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (stat(Host().FixPath(path.c_str()).c_str(), &info) != 0) return stamp;
    stamp.there = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}
int gSaveNumber = 0;
World* gRecWorld = nullptr;
Segment gSeg;
uint32_t gUpdates = 0;
bool gInTick = false;
uint32_t gLastMask = 0;
uint32_t gLastActionUpdate = 0;
int32_t gLastAppTime = 0;
uint32_t gLastClockUpdate = 0;
float gZoomAfterTick = 0.0f;
KespRandom gRandAfterTick;
int32_t gTimerSavedBefore = 0;
int32_t gFastTimeBefore = 0;
bool gSavedSinceTick = false;
bool gKeyframeAfterTick = false;
uint32_t gDeaths = 0;
bool gWon = false;
// What segments hold, against the reader's bounds: the entries of their
// lists, and among them the events that make records and the saves made
// between updates.
struct SegmentCounts {
    uint64_t segments = 0;
    uint64_t updates = 0;
    uint64_t entries = 0;
    uint64_t events = 0;
    uint64_t betweenSaves = 0;
};
// What the finished segments of gFile hold.
SegmentCounts gFileCounts;
// Scratch for one encoded segment; keeps its capacity.
std::string gScratch;
std::string gScratchInner;

uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

int32_t UpdateCounterNow() {
    RecorderServices* r = Recorder();
    return r ? r->UpdateCounter() : 0;
}

void WriteKeyframe(std::string& out, uint32_t field, const RecKeyframe& k) {
    gScratchInner.clear();
    recwire::U64(gScratchInner, 1, k.update);
    recwire::I64(gScratchInner, 2, k.timer);
    recwire::Fixed32(gScratchInner, 3, k.hash);
    recwire::Bytes(out, field, gScratchInner);
}

void AddKeyframe(World* world) {
    gSeg.keyframes.push_back(RecKeyframe{gUpdates, world->shownTime, Rec3StateHash(world)});
}

void BeginSegment(World* world, uint32_t restoredSave, const std::string& dirmod, std::string carriedSave = {},
                  const std::string& carriedFrom = {}) {
    gSeg.carriedSave.swap(carriedSave);
    gSeg.carriedFrom = gSeg.carriedSave.empty() ? std::string() : carriedFrom;
    gSeg.inputGaps.clear();
    gSeg.inputValues.clear();
    gSeg.clockGaps.clear();
    gSeg.clockSkips.clear();
    gSeg.events.clear();
    gSeg.keyframes.clear();
    gSeg.restoredSave = restoredSave;
    gSeg.dirmod = dirmod;
    gSeg.startTick = world->tick;
    gSeg.startFrame = UpdateCounterNow();
    gUpdates = 0;
    gSeg.startKeyframe = RecKeyframe{0, world->shownTime, Rec3StateHash(world)};
    gRandAfterTick = gPhysicsRand;
    gLastMask = 0;
    gLastActionUpdate = 0;
    gZoomAfterTick = world->zoom;
    gLastAppTime = gSeg.startFrame;
    gLastClockUpdate = 0;
    gDeaths = 0;
    gWon = false;
    gInTick = false;
    gSavedSinceTick = false;
    gKeyframeAfterTick = false;
    gRecWorld = world;
}

// The files a killed recorder left in the recordings folder (and its level
// copies) go the first time the folder is used: the start-up sweep covers
// only the per-user folders, and QVX_RECORDINGS may name any other.
void SweepOrphans(const std::string& folder) {
    if (folder == gSweptFolder) return;
    gSweptFolder = folder;
    const std::string real = Host().FixPath(folder.c_str());
    OS_Core::RemoveOrphanedWrites(real.c_str(), 1);
    // The lock files of recordings no game writes now: each taken first and
    // removed while held, so that a game that opened it meanwhile finds it
    // gone once it has the lock, and takes another.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(real, error)) {
        const std::string name = entry.path().filename().string();
        static const std::string kLockEnd = ".qvxrec.lock";
        if (name.size() <= kLockEnd.size() ||
            name.compare(name.size() - kLockEnd.size(), kLockEnd.size(), kLockEnd) != 0)
            continue;
        OS_Core::FileLock lock;
        if (lock.Take(entry.path().string(), false) == OS_Core::FileLock::Result::Taken && ReplayLockStillNamed(lock))
            unlink(lock.Path().c_str());
    }
}

// While a segment is open this game holds the lock of its recording (the
// file NAME.qvxrec.lock beside it), so that another game that resumes a save
// naming that recording meanwhile records its play apart rather than over
// this one's.
OS_Core::FileLock gWriting;

void UnlockRecording() {
    if (!gWriting.Holds()) return;
    unlink(gWriting.Path().c_str());
    gWriting.Release();
}

// Takes the lock of recording name in folder; false only when another game
// holds it (a folder that takes no lock is no reason to record nothing). A
// lock file removed between its opening and its locking (a sweep, or a
// holder letting go) is no lock: it is taken again under its name.
bool LockRecording(const std::string& folder, const std::string& name) {
    UnlockRecording();
    if (!IsDirectory(String(folder.c_str()))) MakeDirectory(String((folder + "/").c_str()));
    const std::string path = Host().FixPath((folder + "/" + name + ".lock").c_str());
    for (int tries = 0; tries < 64; ++tries) {
        const OS_Core::FileLock::Result taken = gWriting.Take(path);
        if (taken != OS_Core::FileLock::Result::Taken) return taken != OS_Core::FileLock::Result::Held;
        if (ReplayLockStillNamed(gWriting)) return true;
        gWriting.Release();
    }
    return false;
}

bool WriteWhole(const std::string& path, const char* bytes, size_t size) {
    IOBuffer out;
    if (size > 0) out.WriteRaw(bytes, static_cast<int>(size));
    return out.CommitFile(path.c_str());
}

// What the open segment holds so far.
SegmentCounts OpenSegmentCounts() {
    SegmentCounts open;
    open.segments = 1;
    open.updates = gUpdates;
    open.entries = gSeg.events.size() + gSeg.keyframes.size() + gSeg.inputGaps.size() + gSeg.clockGaps.size();
    for (const RecEvent& e : gSeg.events) {
        if (e.kind < 1 || e.kind > 4) continue;
        ++open.events;
        if (e.kind == 4 && e.between) ++open.betweenSaves;
    }
    return open;
}

SegmentCounts operator+(SegmentCounts a, const SegmentCounts& b) {
    a.segments += b.segments;
    a.updates += b.updates;
    a.entries += b.entries;
    a.events += b.events;
    a.betweenSaves += b.betweenSaves;
    return a;
}

// The most entries one update adds (an input change, a clock mark, a zoom,
// a hurt, a death, a win, a save, two timer events, a keyframe), and what the
// end of a segment may add (a save between updates and its keyframe, the
// end's keyframe).
constexpr uint64_t kEntriesPerUpdate = 10;
constexpr uint64_t kEntriesAtEnd = 3;
// The most events that make records one update adds (a hurt, a death, a win,
// a save); the end of a segment may add a save between updates.
constexpr uint64_t kEventsPerUpdate = 4;
// What `more` updates and a segment's end may add at most.
SegmentCounts MostAdded(uint64_t more) {
    SegmentCounts added;
    added.updates = more;
    added.entries = more * kEntriesPerUpdate + kEntriesAtEnd;
    added.events = more * kEventsPerUpdate + 1;
    added.betweenSaves = more + 1;
    return added;
}
// The most bytes one update adds to a segment (each entry above written
// whole), and what a segment's fixed fields take.
constexpr uint64_t kBytesPerUpdate = 256;
constexpr uint64_t kSegmentBytes = 512;

// Whether a file of these counts and bytes goes past a bound the reader keeps.
bool Exceeds(const SegmentCounts& c, uint64_t bytes) {
    const uint64_t cap = gRecordingUpdateCap;
    return c.segments > gRecordingSegmentCap || c.updates > cap || c.entries > cap || c.events > gRecordingEventCap ||
           c.betweenSaves > gRecordingBetweenSaveCap || bytes > static_cast<uint64_t>(kMaxRecordingBytes);
}

// Whether the open file could not take `more` updates more in its open
// segment and still be read whole.
bool FileFull(uint64_t more) {
    const SegmentCounts open = OpenSegmentCounts() + MostAdded(more);
    // The open segment's bytes, over-counted.
    const uint64_t bytes = gFile.size() + kSegmentBytes + gSeg.carriedSave.size() + gSeg.carriedFrom.size() +
                           gSeg.dirmod.size() + open.entries * 16 + more * kBytesPerUpdate;
    return Exceeds(gFileCounts + open, bytes);
}

void EndSegment(uint32_t reason) {
    World* world = gRecWorld;
    if (!world) return;
    if (gSeg.keyframes.empty() || gSeg.keyframes.back().update != gUpdates) {
        const KespRandom now = gPhysicsRand;
        gPhysicsRand = gRandAfterTick;
        AddKeyframe(world);
        gPhysicsRand = now;
    }
    std::string& s = gScratch;
    s.clear();
    if (gSeg.restoredSave != 0) recwire::U64(s, 1, gSeg.restoredSave);
    recwire::I64(s, 2, gSeg.startTick);
    recwire::I64(s, 3, gSeg.startFrame);
    WriteKeyframe(s, 4, gSeg.startKeyframe);
    recwire::PackedU32(s, 7, gSeg.clockGaps);
    recwire::PackedS32(s, 8, gSeg.clockSkips);
    for (const RecEvent& e : gSeg.events) {
        gScratchInner.clear();
        recwire::U64(gScratchInner, 1, e.update);
        recwire::I64(gScratchInner, 2, e.kind);
        if (e.value != 0) recwire::I64(gScratchInner, 3, e.value);
        if (e.between) recwire::U64(gScratchInner, 4, 1);
        if (e.kind == 7) recwire::Fixed32(gScratchInner, 5, e.zoom);
        recwire::Bytes(s, 9, gScratchInner);
    }
    for (const RecKeyframe& k : gSeg.keyframes) WriteKeyframe(s, 10, k);
    gScratchInner.clear();
    recwire::U64(gScratchInner, 1, reason);
    recwire::U64(gScratchInner, 2, gUpdates);
    recwire::I64(gScratchInner, 3, world->shownTime);
    recwire::U64(gScratchInner, 4, gDeaths);
    if (gWon) recwire::U64(gScratchInner, 5, 1);
    recwire::I64(gScratchInner, 6, world->ticksRun);
    recwire::Bytes(s, 11, gScratchInner);
    if (!gSeg.dirmod.empty()) recwire::Bytes(s, 12, gSeg.dirmod);
    recwire::PackedU32(s, 13, gSeg.inputGaps);
    recwire::PackedU32(s, 14, gSeg.inputValues);
    if (!gSeg.carriedSave.empty()) {
        recwire::Bytes(s, 15, gSeg.carriedSave);
        if (!gSeg.carriedFrom.empty()) recwire::Bytes(s, 16, gSeg.carriedFrom);
    }
    recwire::Bytes(gFile, 3, s);
    gFileCounts = gFileCounts + OpenSegmentCounts();

    // A replay's recording is written whole once its check passes.
    if (ReplayActiveNow()) {
        gRecWorld = nullptr;
        return;
    }
    if (!IsDirectory(String(gFolder.c_str()))) MakeDirectory(String((gFolder + "/").c_str()));
    const std::string path = gFolder + "/" + gName;
    // The earlier complete file stays when this write fails, but this
    // recording is not finished: nobody may take its name for a whole run.
    if (WriteWhole(path, gFile.data(), gFile.size())) {
        gLastFinished = gName;
        gLastFinishedStamp = StampOf(path);
        if (gFailedName == gName) gFailedName.clear();
    } else {
        gFailedName = gName;
        gFailedWhy = WriteFailureText(LastWriteError());
        RecorderLog("Level: couldn't write %s (%s)", path.c_str(), gFailedWhy.c_str());
        gLastFinished.clear();
        gLastFinishedStamp = FileStamp();
    }
    UnlockRecording();
    gRecWorld = nullptr;
}

int64_t ToInt64(const std::string& text) {
    // Locale-free and without overflow: a bad or too long number reads as 0.
    const char* p = text.c_str();
    bool negative = false;
    while (*p == ' ') ++p;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (v > (INT64_MAX - 9) / 10) return 0;
        v = v * 10 + (*p - '0');
    }
    return negative ? -v : v;
}

std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    return stem;
}

// The six numbers of "%4d-%2d-%2dT%2d:%2d:%2d" as milliseconds since 1970 UTC,
// minus the "+hhmm" offset at character 19 when the text is longer than 23.
bool ParseStarted(const std::string& text, uint64_t& ms) {
    int y, mo, d, h, mi, s;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
    // Days from civil date (proleptic Gregorian).
    const int64_t yy = static_cast<int64_t>(y) - (mo <= 2 ? 1 : 0);
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t mp = (static_cast<int64_t>(mo) + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    int64_t seconds = days * 86400 + static_cast<int64_t>(h) * 3600 + mi * 60 + s;
    if (text.size() > 23) {
        const std::string offset = text.substr(19, 5);
        const int64_t hhmm = ToInt64(offset);
        seconds -= (hhmm / 100) * 3600 + (hhmm % 100) * 60;
    }
    ms = static_cast<uint64_t>(seconds * 1000);
    return true;
}

// The longest recording name: a file name's 255 bytes less room for the
// temporary file's ".~<pid>.<serial>" beside it.
constexpr size_t kMaxRecordingName = 255 - 24;

// base + suffix + ".qvxrec", base cut to fit kMaxRecordingName (never
// inside a UTF-8 sequence).
std::string FittedName(std::string base, const std::string& suffix = std::string()) {
    const size_t room = kMaxRecordingName - 7 - suffix.size();
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return base + suffix + ".qvxrec";
}

// A replay's recording takes the replayed file's name, but never the name of
// a file that is there: not the checked file's (QVX_RECORDINGS may be its
// folder), nor an earlier recording's. The first of NAME, NAME-2, NAME-3 ...
// that nothing in the folder has and whose lock this process takes (another
// check writing into the folder holds the name it took); empty when none.
// The lock stays held until the file is written.
std::string TakeFreeName(const std::string& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - 7);
    const auto there = [&](const std::string& candidate) {
        const String path((folder + "/" + candidate).c_str());
        return DoesFileExist(path) || IsDirectory(path);
    };
    for (int n = 1; n <= 100000; ++n) {
        const std::string candidate = n == 1 ? name : FittedName(stem, "-" + std::to_string(n));
        if (there(candidate) || !LockRecording(folder, candidate)) continue;
        // Written and let go by another check since it was looked at.
        if (!there(candidate)) return candidate;
        UnlockRecording();
    }
    return std::string();
}
// "YYYYmmdd-HHMMSS-mmm_STEM.qvxrec" for the local time of micros (since 1970),
// the stem cut to fit.
std::string StampedName(int64_t micros, const std::string& stem) {
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%s-%03d_", stamp, static_cast<int>((micros / 1000) % 1000));
    return FittedName(prefix + stem);
}

int64_t MicrosNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The stem of a recording's name: without ".qvxrec" and without the time
// stamp the writer puts before it.
std::string StemOfName(const std::string& name) {
    std::string stem = name.substr(0, name.size() - 7);
    const auto digits = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (stem[i] < '0' || stem[i] > '9') return false;
        return true;
    };
    if (stem.size() >= 20 && digits(0, 8) && stem[8] == '-' && digits(9, 15) && stem[15] == '-' && digits(16, 19) &&
        stem[19] == '_')
        stem.erase(0, 20);
    return stem;
}

// What a recording's bytes hold, against the reader's bounds (each list
// entry counted, also those the reader would drop), and the highest save
// number they name; not readable when they are no recording.
struct FileFacts {
    bool readable = false;
    SegmentCounts counts;
    int highestSave = 0;
};

// What ScanFile walks a segment for: every entry of its lists, its events
// and saves, and the save numbers it names; each field read as the reader
// reads it.
struct ScanWalk {
    FileFacts& facts;
    void Highest(int32_t number) { facts.highestSave = std::max(facts.highestSave, number); }
    void RestoredSave(uint32_t number) { Highest(static_cast<int32_t>(std::min<uint32_t>(number, INT32_MAX))); }
    void StartKeyframe(const recwalk::SegmentKeyframe&) {}
    void InputGaps(size_t n) { facts.counts.entries += n; }
    void InputValues(size_t) {}
    void ClockGaps(size_t n) { facts.counts.entries += n; }
    void ClockSkips(size_t) {}
    void Event(const recwalk::SegmentEvent& e) {
        ++facts.counts.entries;
        if (e.kind >= 1 && e.kind <= 4) ++facts.counts.events;
        if (e.kind == 4 && e.between) ++facts.counts.betweenSaves;
        if (e.kind == 4) Highest(e.value);
    }
    void Keyframe(const recwalk::SegmentKeyframe&) { ++facts.counts.entries; }
};

// Walks the fields of a recording's bytes as the reader does, handing each
// segment to segment(message), which answers whether to go on. Answers
// whether the fields walked hold a header; throws what the reader refuses
// the bytes for.
template <typename OnSegment>
bool WalkFile(const std::string& bytes, OnSegment segment) {
    using WT = protozero::pbf_wire_type;
    using recwalk::Expect;
    protozero::pbf_reader file(bytes);
    bool header = false;
    while (file.next()) {
        switch (file.tag()) {
            case 1:
                Expect(file, WT::varint);
                file.skip();
                break;
            case 2:
                Expect(file, WT::length_delimited);
                header = true;
                file.skip();
                break;
            case 3:
                Expect(file, WT::length_delimited);
                if (!segment(file.get_message())) return header;
                break;
            default:
                file.skip();
        }
    }
    return header;
}

FileFacts ScanFile(const std::string& bytes) {
    FileFacts facts;
    try {
        facts.readable = WalkFile(bytes, [&](protozero::pbf_reader message) {
            ++facts.counts.segments;
            ScanWalk walk{facts};
            facts.counts.updates += recwalk::WalkSegment(message, walk).updates;
            return true;
        });
    } catch (const protozero::exception&) {
        facts.readable = false;
    } catch (const recwalk::BadRecording&) {
        facts.readable = false;
    }
    return facts;
}

// Who a new recording's level is, as its header tells it.
struct LevelIdentity {
    uint32_t source = 4;
    int64_t levelId = 0;
    int64_t plazaroId = 0;
    std::string title;
    std::string author;
    std::string stem;
    std::string levelFile;
    bool versionOne = false;
};

LevelIdentity IdentifyLevel(const String& pathString, bool versionOne) {
    const std::string path = pathString.c();
    LevelIdentity level;
    level.versionOne = versionOne;
    if (gPlazaro && path.find("downloaded.") != std::string::npos && gPlazaro->mCurrentLevelId > 0) {
        const int id = gPlazaro->mCurrentLevelId;
        const std::string serviceId = BackendPlazaroListing(id, "PLAZAROID").c();
        if (!serviceId.empty()) {
            level.levelId = id;
            level.plazaroId = ToInt64(serviceId);
        } else {
            level.plazaroId = id;
        }
        level.title = BackendPlazaroListing(id, "NAME").c();
        level.author = BackendPlazaroListing(id, "AUTHOR").c();
        level.source = 2;
        if (level.levelId != 0)
            level.stem = "level" + std::to_string(level.levelId);
        else if (level.plazaroId > 0)
            level.stem = "plazaro" + std::to_string(level.plazaroId);
        else
            level.stem = FileStem(path);
    } else {
        const bool builtin = pathString.mCaseSensitive ? Utils::StartsWith(path, "data://")
                                                       : Utils::StartsWithIgnoringCase(path, "data://");
        level.source = builtin ? 1 : 4;
        level.stem = FileStem(path);
    }
    level.levelFile = path;
    if (ReplayActiveNow()) {
        const std::string src = ReplayHeader("level_source", "");
        level.source = src == "file" ? 4 : src == "editor" ? 3 : src == "plazaro" ? 2 : 1;
        level.plazaroId = ToInt64(ReplayHeader("plazaro_id", "0"));
        if (level.plazaroId < 0) level.plazaroId = 0;
        level.levelId = ToInt64(ReplayHeader("level_id", "0"));
        level.title = ReplayHeader("title", "");
        level.author = ReplayHeader("author", "");
        level.levelFile = ReplayHeader("level_file", "");
        level.versionOne = ReplayHeader("level_version", "") == "old";
        if (level.levelId > 0)
            level.stem = "level" + std::to_string(level.levelId);
        else if (level.plazaroId > 0)
            level.stem = "plazaro" + std::to_string(level.plazaroId);
        else if (level.source == 3)
            level.stem = "editortest";
        else
            level.stem = level.title;
    }
    for (char& c : level.stem) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!keep) c = '_';
    }
    if (level.title.empty()) level.title = level.stem;
    return level;
}

// The name of a new recording with this stem, stamped with the time now
// (a replay's re-recording takes the replayed file's name); *startedMs the
// time the header gives.
std::string NewRecordingName(const std::string& stem, uint64_t& startedMs) {
    const int64_t micros = MicrosNow();
    startedMs = static_cast<uint64_t>(micros / 1000);
    if (!ReplayActiveNow()) return StampedName(micros, stem);
    std::string replayed = ReplayFileName();
    const size_t dot = replayed.rfind('.');
    if (dot != std::string::npos) replayed.resize(dot);
    uint64_t ms = 0;
    if (ParseStarted(ReplayHeader("started", ""), ms)) startedMs = ms;
    return FittedName(replayed);
}

// The header message of a new recording of world's level.
std::string HeaderBytes(World* world, const LevelIdentity& level, uint32_t levelHash, uint64_t startedMs) {
    RecorderServices* app = Recorder();
    std::string header;
    recwire::Bytes(header, 1, std::string("10.0"));
    recwire::U64(header, 2, 1);
    recwire::Fixed32(header, 3, levelHash);
    recwire::U64(header, 4, level.source);
    if (level.levelId != 0) recwire::I64(header, 5, level.levelId);
    if (level.plazaroId != 0) recwire::I64(header, 6, level.plazaroId);
    recwire::Bytes(header, 7, level.title);
    if (!level.author.empty()) recwire::Bytes(header, 8, level.author);
    recwire::Bytes(header, 9, level.levelFile);
    if (level.versionOne) recwire::U64(header, 10, 1);
    recwire::I64(header, 11, Services().CurrentLevel());
    recwire::I64(header, 12, gPhysicsRand.mSeed);
    if (world->physics <= 1) {
        recwire::U64(header, 13, static_cast<uint32_t>(static_cast<int64_t>(world->CameraWidth())));
        recwire::U64(header, 14, static_cast<uint32_t>(static_cast<int64_t>(app ? app->FullPageHeight() : 0.0f)));
    }
    if (Services().TouchControls()) recwire::U64(header, 15, 1);
    if (app && app->UseController()) recwire::U64(header, 16, 1);
    recwire::U64(header, 18, startedMs);
    static const char* const kActionNames[8] = {"left",   "right",    "jump",   "shoot",
                                                "rocket", "rocketup", "zoomin", "zoomout"};
    for (const char* n : kActionNames) recwire::Bytes(header, 19, n, std::strlen(n));
    return header;
}

// The level copy beside the recordings of gFolder, made only when
// QVX_RECORDINGS exists; an existing copy is kept. A replay's is made with
// its recording, once its check passes: here it is only noted.
void CopyLevel(const std::string& path, uint32_t levelHash, bool now = false) {
    if (!std::getenv("QVX_RECORDINGS")) return;
    if (ReplayActiveNow() && !now) {
        gReplayCopySource = path;
        gReplayCopyHash = levelHash;
        return;
    }
    IOBuffer level;
    level.SetFileSource(path.c_str());
    const bool haveBytes = !level.mError && level.mData && level.mSize > 0;
    const bool current = haveBytes && IsLevelFile(level.mData, level.mSize);
    char copy[64];
    std::snprintf(copy, sizeof copy, "/levels/%08x.%s", levelHash, current ? "quorlet" : "nubbo");
    const std::string copyPath = gFolder + copy;
    if (DoesFileExist(String(copyPath.c_str()))) return;
    MakeDirectory(String((gFolder + "/levels/").c_str()));
    if (haveBytes && !WriteWhole(copyPath, level.mData, static_cast<size_t>(level.mSize)))
        RecorderLog("Level: couldn't write %s (%s)", copyPath.c_str(), WriteFailureText(LastWriteError()).c_str());
}

}  // namespace

bool Rec3HoldsSave(const std::string& bytes, int number) {
    // The updates at which a segment made save number.
    struct SavesWalk {
        int number;
        std::vector<recwalk::SegmentEvent> saves;
        void Event(const recwalk::SegmentEvent& e) {
            if (e.kind == 4 && e.value == number) saves.push_back(e);
        }
    };
    bool holds = false;
    try {
        WalkFile(bytes, [&](protozero::pbf_reader message) {
            SavesWalk walk{number, {}};
            const uint32_t updates = recwalk::WalkSegment(message, walk).updates;
            for (const recwalk::SegmentEvent& e : walk.saves)
                if (recwalk::EventWithin(e, updates)) holds = true;
            return !holds;
        });
    } catch (const protozero::exception&) {
    } catch (const recwalk::BadRecording&) {
    }
    return holds;
}

std::string Rec3WriteFailure(const std::string& name) {
    return !name.empty() && name == gFailedName ? gFailedWhy : std::string();
}

bool Rec3LevelOf(const std::string& bytes, uint32_t* levelHash) {
    std::string header;
    if (!Rec3HeaderOf(bytes, header)) return false;
    try {
        protozero::pbf_reader r(header);
        bool found = false;
        while (r.next()) {
            if (r.tag() == 3 && r.wire_type() == protozero::pbf_wire_type::fixed32) {
                *levelHash = r.get_fixed32();
                found = true;
            } else {
                r.skip();
            }
        }
        return found;
    } catch (const protozero::exception&) {
        return false;
    }
}

std::string Rec3NotAWholeWin(const std::string& bytes, uint32_t* levelHash) {
    // Its first segment's restore, and whether a segment ended won.
    struct FirstRestore {
        uint32_t restored = 0;
        bool carries = false;
        void RestoredSave(uint32_t number) { restored = number; }
        void CarriedSave(protozero::data_view) { carries = true; }
    };
    bool first = true;
    bool fromSave = false;
    bool won = false;
    bool readable = false;
    try {
        readable = WalkFile(bytes, [&](protozero::pbf_reader message) {
            FirstRestore walk;
            const recwalk::SegmentEnd end = recwalk::WalkSegment(message, walk);
            if (first) fromSave = walk.restored != 0 || walk.carries;
            first = false;
            won = won || end.reason == 1;
            return true;
        });
    } catch (const protozero::exception&) {
        readable = false;
    } catch (const recwalk::BadRecording&) {
        readable = false;
    }
    if (!readable || first || !Rec3LevelOf(bytes, levelHash)) return "its recording can't be read";
    if (fromSave)
        return "its recording goes on from a save, the play before it in another recording: a check can't play it "
               "whole";
    if (!won) return "its recording holds no win";
    return std::string();
}

bool Rec3HeaderOf(const std::string& bytes, std::string& header) {
    try {
        protozero::pbf_reader file(bytes);
        if (file.next(2, protozero::pbf_wire_type::length_delimited)) {
            const protozero::data_view view = file.get_view();
            header.assign(view.data(), view.size());
            return true;
        }
    } catch (const protozero::exception&) {
    }
    return false;
}

std::string Rec3FolderNow() {
    // A replay records again only the check of a play in one file: not what
    // the viewer watches, nor a play followed through several files (one
    // file can't hold it).
    if (ReplayActiveNow() && (gViewer || gReplayLinks.size() > 1)) return std::string();
    const char* env = std::getenv("QVX_RECORDINGS");
    if (env && *env) return env;
    if (ReplayActiveNow() || RecorderBotActive()) return std::string();
    return "sandbox://recordings";
}

void Rec3LevelStarted(World* world, const String& pathString, bool versionOne) {
    EndSegment(4);
    gFolder = Rec3FolderNow();
    if (gFolder.empty()) return;
    SweepOrphans(gFolder);
    const std::string path = pathString.c();
    LevelIdentity level = IdentifyLevel(pathString, versionOne);
    uint64_t startedMs = 0;
    gName = NewRecordingName(level.stem, startedMs);
    if (!ReplayActiveNow()) LockRecording(gFolder, gName);
    const uint32_t levelHash = static_cast<uint32_t>(HashLevelContent(pathString));
    CopyLevel(path, levelHash);
    gFile.clear();
    recwire::U64(gFile, 1, 4);
    recwire::Bytes(gFile, 2, HeaderBytes(world, level, levelHash, startedMs));
    gFileCounts = SegmentCounts();
    gSaveNumber = 0;
    BeginSegment(world, 0, std::string());
}

void Rec3LevelResumed(World* world, const std::string& name, int saveNumber, const std::string& dirmod,
                      const std::string& savePath, const String& levelPath) {
    const std::string folder = Rec3FolderNow();
    if (folder.empty()) {
        EndSegment(4);
        return;
    }
    SweepOrphans(folder);
    const bool named = saveNumber > 0 && name.size() > 6 && name.compare(name.size() - 7, 7, ".qvxrec") == 0 &&
                       name.find_first_of("/\\") == std::string::npos;
    const bool same = named && name == gName && folder == gFolder;
    EndSegment(4);
    // The recording the save names, when the play can go on in it: the open
    // one (unless another game wrote its file since this one did), or its
    // file in the folder.
    const std::string path = folder + "/" + name;
    std::string bytes;
    FileFacts facts;
    std::string why;
    if (!named) {
        why = "the save names no recording";
    } else if (!ReplayActiveNow() && !LockRecording(folder, name)) {
        why = "recording " + name + " is being written by another game";
    } else if (same && (gLastFinished != name || ReplayActiveNow() || StampOf(path) == gLastFinishedStamp)) {
        bytes.swap(gFile);
        facts = FileFacts{true, gFileCounts, gSaveNumber};
    } else if (!IsDirectory(String(path.c_str())) && !DoesFileExist(String(path.c_str()))) {
        why = "recording " + name + " isn't in " + folder;
    } else if (!ReadBoundedFile(Host().FixPath(path.c_str()), &bytes) || !(facts = ScanFile(bytes)).readable) {
        why = "recording " + name + " can't be read";
    }
    if (why.empty() && !Rec3HoldsSave(bytes, saveNumber))
        why = "recording " + name + " doesn't hold save " + std::to_string(saveNumber) +
              " (a write of it failed or was cut short)";
    // A segment of one update more must fit.
    SegmentCounts oneMore = MostAdded(1);
    oneMore.segments = 1;
    if (why.empty() && Exceeds(facts.counts + oneMore, bytes.size() + kSegmentBytes + kBytesPerUpdate + dirmod.size()))
        why = "recording " + name + " holds all one recording may";
    if (why.empty()) {
        gFile.swap(bytes);
        gFolder = folder;
        gName = name;
        gFileCounts = facts.counts;
        // Its numbers go on after every save it holds, whichever was
        // restored: a save made and never written keeps its own.
        gSaveNumber = std::max(saveNumber, facts.highestSave);
        BeginSegment(world, static_cast<uint32_t>(saveNumber), dirmod);
        return;
    }
    // A play that can't go on in its recording goes into a new file of the
    // same level, which carries the save it starts from: a check starts
    // there. A replay's re-recording carries the save the replayed file
    // carries (the check removes its copy once loaded).
    std::string save = ReplayActiveNow() ? gReplayCarriedSave : std::string();
    if (save.empty() && (!ReadBoundedFile(Host().FixPath(savePath.c_str()), &save) || save.empty())) {
        RecorderLog("Level: %s; this play is not recorded: its save %s can't be read", why.c_str(), savePath.c_str());
        UnlockRecording();
        return;
    }
    std::string header;
    if (!bytes.empty()) Rec3HeaderOf(bytes, header);
    const LevelIdentity level = IdentifyLevel(levelPath, header.empty() && Game::LoadsAsVersionOne(levelPath));
    uint64_t startedMs = 0;
    const std::string apart = NewRecordingName(named ? StemOfName(name) : level.stem, startedMs);
    const uint32_t levelHash = static_cast<uint32_t>(HashLevelContent(levelPath));
    if (header.empty()) header = HeaderBytes(world, level, levelHash, startedMs);
    gFolder = folder;
    CopyLevel(levelPath.c(), levelHash);
    gName = apart;
    if (!ReplayActiveNow()) LockRecording(folder, apart);
    gFile.clear();
    recwire::U64(gFile, 1, 4);
    recwire::Bytes(gFile, 2, header);
    gFileCounts = SegmentCounts();
    const int number = saveNumber > 0 ? saveNumber : 1;
    gSaveNumber = number;
    const std::string from = named ? name : ReplayActiveNow() ? ReplayHeader("carried_from", "") : std::string();
    BeginSegment(world, static_cast<uint32_t>(number), dirmod, std::move(save), from);
    RecorderLog("Level: %s; this play is recorded in %s, which carries save %d", why.c_str(), apart.c_str(), number);
}

bool Rec3RecordingFull(const World* world) {
    return world && world == gRecWorld && gUpdates > 0 && !world->won && !gInTick && !ReplayActiveNow() && FileFull(1);
}

void Rec3WorldUpdateStart(World* world) {
    if (world != gRecWorld || !world) return;
    const bool differs = !(world->zoom == gZoomAfterTick);
    if (!differs || world->physics > 1) return;
    if (!gSeg.events.empty() && gSeg.events.back().kind == 7 && gSeg.events.back().update == gUpdates) {
        gSeg.events.back().zoom = FloatBits(world->zoom);
        return;
    }
    gSeg.events.push_back(RecEvent{gUpdates, 7, 0, false, FloatBits(world->zoom)});
}

void Rec3BeginTick(World* world) {
    if (world != gRecWorld || !world) return;
    gInTick = true;
    gTimerSavedBefore = world->bonusTicks;
    gFastTimeBefore = world->timerCatchUp;
}

void Rec3Actions(World* world, uint32_t mask) {
    if (world != gRecWorld || !world || !gInTick || mask == gLastMask) return;
    gSeg.inputGaps.push_back(gUpdates - gLastActionUpdate);
    gSeg.inputValues.push_back(mask);
    gLastMask = mask;
    gLastActionUpdate = gUpdates;
}

void Rec3Event(World* world, const char* name) {
    if (world != gRecWorld || !world || !name) return;
    int32_t kind = 0;
    if (std::strcmp(name, "hurt") == 0) {
        kind = 1;
    } else if (std::strcmp(name, "die") == 0) {
        kind = 2;
        ++gDeaths;
        gKeyframeAfterTick = true;
    } else if (std::strcmp(name, "win") == 0) {
        kind = 3;
        gWon = true;
        gKeyframeAfterTick = true;
    } else {
        return;
    }
    gSeg.events.push_back(RecEvent{gUpdates, kind, 0, false, 0});
}

void Rec3EndTick(World* world) {
    if (world != gRecWorld || !world) return;
    gInTick = false;
    gSavedSinceTick = false;
    const int32_t saved = world->bonusTicks - gTimerSavedBefore;
    if (saved > 0) gSeg.events.push_back(RecEvent{gUpdates, 5, saved, false, 0});
    if (world->timerCatchUp > gFastTimeBefore)
        gSeg.events.push_back(RecEvent{gUpdates, 6, world->timerCatchUp, false, 0});
    const int32_t f = UpdateCounterNow();
    const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(gLastAppTime) + 1u);
    if (f != expected) {
        gSeg.clockGaps.push_back(gUpdates - gLastClockUpdate);
        gSeg.clockSkips.push_back(
            static_cast<int32_t>(static_cast<uint32_t>(f) - static_cast<uint32_t>(gLastAppTime) - 1u));
        gLastClockUpdate = gUpdates;
    }
    gLastAppTime = f;
    gZoomAfterTick = world->zoom;
    gRandAfterTick = gPhysicsRand;
    gUpdates += 1;
    if (gUpdates % 500 == 0 || gKeyframeAfterTick) AddKeyframe(world);
    gKeyframeAfterTick = false;
}

std::string Rec3SaveIdentity(World* world, int* number) {
    if (!world || world != gRecWorld) {
        if (number) *number = 0;
        return std::string();
    }
    gSaveNumber += 1;
    if (number) *number = gSaveNumber;
    return gName;
}

void Rec3Saved(World* world) {
    if (!world || world != gRecWorld || gSaveNumber <= 0) return;
    const uint32_t update = gInTick ? gUpdates : gUpdates - 1u;
    gSeg.events.push_back(RecEvent{update, 4, gSaveNumber, !gInTick, 0});
    gSavedSinceTick = true;
    if (gInTick) {
        gKeyframeAfterTick = true;
    } else if (gSeg.keyframes.empty() || gSeg.keyframes.back().update != gUpdates) {
        AddKeyframe(world);
    }
}

void Rec3LevelEnded(World* world) {
    if (!world || world != gRecWorld) return;
    EndSegment(gWon ? 1 : gSavedSinceTick ? 3 : 2);
}

void Rec3EndSegmentAs(const char* reason) {
    std::string word = reason ? reason : "";
    const size_t blank = word.find(' ');
    if (blank != std::string::npos) word.resize(blank);
    EndSegment(word == "restart" ? 4 : word == "saved" ? 3 : word == "won" ? 1 : 2);
}

std::string Rec3WriteReplayRecording() {
    if (gFolder.empty() || gFileCounts.segments == 0 || !ReplayActiveNow()) return std::string();
    // The level copy first: a recording is never there without it.
    if (!gReplayCopySource.empty()) CopyLevel(gReplayCopySource, gReplayCopyHash, true);
    if (!IsDirectory(String(gFolder.c_str()))) MakeDirectory(String((gFolder + "/").c_str()));
    const std::string name = TakeFreeName(gFolder, gName);
    if (name.empty()) return "the check's recording has no free name in " + ReplayShown(gFolder, 1024);
    const std::string path = gFolder + "/" + name;
    const bool written = WriteWhole(path, gFile.data(), gFile.size());
    const std::string failure = written ? std::string() : WriteFailureText(LastWriteError());
    UnlockRecording();
    if (!written) return "the check's recording " + ReplayShown(path, 1024) + " couldn't be written: " + failure;
    gName = name;
    gLastFinished = name;
    return "recorded again in " + ReplayShown(path, 1024);
}

std::string Rec3LastFinishedName() { return gLastFinished; }
std::string Rec3OpenNameNow() { return gName; }
bool Rec3Recording(const World* world) { return world && world == gRecWorld; }

void Rec3Reset() {
    UnlockRecording();
    gSeg = Segment();
    gFileCounts = SegmentCounts();
    gReplayCopySource.clear();
    gReplayCopyHash = 0;
    gFolder.clear();
    gSweptFolder.clear();
    gName.clear();
    gFile.clear();
    gLastFinished.clear();
    gLastFinishedStamp = FileStamp();
    gFailedName.clear();
    gFailedWhy.clear();
    gSaveNumber = 0;
    gRecWorld = nullptr;
    gUpdates = 0;
    gInTick = false;
}

const std::string& Rec3FileBytes() { return gFile; }
