// The recording writer: turns the hook calls of a play into a recording file
// of format 4, rewritten whole at the end of every segment.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core_files.h"
#include "game/levels/level_file.h"
#include "game/replay/rec3_state.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

struct RecEvent {
    uint32_t update = 0;
    int32_t kind = 0;
    int32_t value = 0;
    bool between = false;
    uint32_t zoom = 0;
};

struct RecKeyframe {
    uint32_t update = 0;
    int32_t timer = 0;
    uint32_t hash = 0;
};

struct Rec3WriterSegment {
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
};

std::string gFolder;
std::string gSweptFolder;
std::string gName;
// A replay's recording has been given a name no file had (at its first
// write).
bool gNamedAfresh = false;
std::string gFile;
std::string gLastFinished;
int gSaveNumber = 0;
World* gRecWorld = nullptr;
Rec3WriterSegment gSeg;
uint32_t gUpdates = 0;
bool gRec3WriterInTick = false;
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

void Log(const char* format, const char* a) { RecorderLog(format, a); }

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

void BeginSegment(World* world, uint32_t restoredSave, const std::string& dirmod) {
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
    gRec3WriterInTick = false;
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
    OS_Core::RemoveOrphanedWrites(Host().FixPath(folder.c_str()).c_str(), 1);
}

bool WriteWhole(const std::string& path, const char* bytes, size_t size) {
    IOBuffer out;
    if (size > 0) out.WriteRaw(bytes, static_cast<int>(size));
    return out.CommitFile(path.c_str());
}

std::string FreeNameIn(const std::string& folder, const std::string& name);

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
    recwire::Bytes(gFile, 3, s);

    if (!IsDirectory(String(gFolder.c_str()))) MakeDirectory(String((gFolder + "/").c_str()));
    if (ReplayActiveNow() && !gNamedAfresh) {
        gName = FreeNameIn(gFolder, gName);
        gNamedAfresh = true;
    }
    const std::string path = gFolder + "/" + gName;
    // The earlier complete file stays when this write fails, but this
    // recording is not finished: nobody may take its name for a whole run.
    if (WriteWhole(path, gFile.data(), gFile.size())) {
        gLastFinished = gName;
    } else {
        Log("Level: couldn't write %s", path.c_str());
        gLastFinished.clear();
    }
    gRecWorld = nullptr;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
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
// folder), nor an earlier recording's, which a check ended early would
// replace with a shorter play. The first of NAME, NAME-2, NAME-3 ... that
// nothing in the folder has.
std::string FreeNameIn(const std::string& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - 7);
    for (int n = 1; n <= 100000; ++n) {
        const std::string candidate = n == 1 ? name : FittedName(stem, "-" + std::to_string(n));
        const String path((folder + "/" + candidate).c_str());
        if (!DoesFileExist(path) && !IsDirectory(path)) return candidate;
    }
    return name;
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

}  // namespace

bool Rec3HoldsSave(const std::string& bytes, int number) {
    using WT = protozero::pbf_wire_type;
    try {
        protozero::pbf_reader file(bytes);
        while (file.next(3, WT::length_delimited)) {
            protozero::pbf_reader segment = file.get_message();
            uint32_t updates = 0;
            std::vector<uint32_t> savedAt;
            while (segment.next()) {
                if (segment.tag() == 9 && segment.wire_type() == WT::length_delimited) {
                    protozero::pbf_reader event = segment.get_message();
                    uint32_t update = 0;
                    int32_t kind = 0;
                    int32_t value = 0;
                    while (event.next()) {
                        if (event.tag() == 1 && event.wire_type() == WT::varint)
                            update = event.get_uint32();
                        else if (event.tag() == 2 && event.wire_type() == WT::varint)
                            kind = event.get_int32();
                        else if (event.tag() == 3 && event.wire_type() == WT::varint)
                            value = event.get_int32();
                        else
                            event.skip();
                    }
                    if (kind == 4 && value == number) savedAt.push_back(update);
                } else if (segment.tag() == 11 && segment.wire_type() == WT::length_delimited) {
                    protozero::pbf_reader end = segment.get_message();
                    while (end.next()) {
                        if (end.tag() == 2 && end.wire_type() == WT::varint)
                            updates = end.get_uint32();
                        else
                            end.skip();
                    }
                } else {
                    segment.skip();
                }
            }
            for (uint32_t update : savedAt)
                if (update < updates) return true;
        }
    } catch (const protozero::exception&) {
    }
    return false;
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
    uint32_t source = 4;
    int64_t levelId = 0;
    int64_t plazaroId = 0;
    std::string title;
    std::string author;
    std::string stem;
    if (gPlazaro && path.find("downloaded.") != std::string::npos && gPlazaro->mCurrentLevelId > 0) {
        const int id = gPlazaro->mCurrentLevelId;
        const std::string serviceId = BackendPlazaroListing(id, "PLAZAROID").c();
        if (!serviceId.empty()) {
            levelId = id;
            plazaroId = ToInt64(serviceId);
        } else {
            plazaroId = id;
        }
        title = BackendPlazaroListing(id, "NAME").c();
        author = BackendPlazaroListing(id, "AUTHOR").c();
        source = 2;
        if (levelId != 0)
            stem = "level" + std::to_string(levelId);
        else if (plazaroId > 0)
            stem = "plazaro" + std::to_string(plazaroId);
        else
            stem = FileStem(path);
    } else {
        const bool builtin =
            pathString.mCaseSensitive ? StartsWith(path, "data://") : strncasecmp(path.c_str(), "data://", 7) == 0;
        source = builtin ? 1 : 4;
        stem = FileStem(path);
    }
    std::string levelFile = path;
    uint64_t startedMs = 0;
    const bool replaying = ReplayActiveNow();
    if (replaying) {
        const std::string src = ReplayHeader("level_source", "");
        source = src == "file" ? 4 : src == "editor" ? 3 : src == "plazaro" ? 2 : 1;
        plazaroId = ToInt64(ReplayHeader("plazaro_id", "0"));
        if (plazaroId < 0) plazaroId = 0;
        levelId = ToInt64(ReplayHeader("level_id", "0"));
        title = ReplayHeader("title", "");
        author = ReplayHeader("author", "");
        levelFile = ReplayHeader("level_file", "");
        versionOne = ReplayHeader("level_version", "") == "old";
        if (levelId > 0)
            stem = "level" + std::to_string(levelId);
        else if (plazaroId > 0)
            stem = "plazaro" + std::to_string(plazaroId);
        else if (source == 3)
            stem = "editortest";
        else
            stem = title;
    }
    for (char& c : stem) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!keep) c = '_';
    }
    if (title.empty()) title = stem;

    const int64_t micros = MicrosNow();
    startedMs = static_cast<uint64_t>(micros / 1000);
    gName = StampedName(micros, stem);
    gNamedAfresh = false;
    if (replaying) {
        std::string replayed = ReplayFileName();
        const size_t dot = replayed.rfind('.');
        if (dot != std::string::npos) replayed.resize(dot);
        gName = FittedName(replayed);
        uint64_t ms = 0;
        if (ParseStarted(ReplayHeader("started", ""), ms)) startedMs = ms;
    }

    const uint32_t levelHash = static_cast<uint32_t>(HashLevelContent(pathString));
    if (std::getenv("QVX_RECORDINGS") && !replaying) {
        IOBuffer level;
        level.SetFileSource(path.c_str());
        const bool haveBytes = !level.mError && level.mData && level.mSize > 0;
        const bool current = haveBytes && IsLevelFile(level.mData, level.mSize);
        char copy[64];
        std::snprintf(copy, sizeof copy, "/levels/%08x.%s", levelHash, current ? "quorlet" : "nubbo");
        const std::string copyPath = gFolder + copy;
        if (!DoesFileExist(String(copyPath.c_str()))) {
            MakeDirectory(String((gFolder + "/levels/").c_str()));
            if (haveBytes && !WriteWhole(copyPath, level.mData, static_cast<size_t>(level.mSize)))
                Log("Level: couldn't write %s", copyPath.c_str());
        }
    }

    RecorderServices* app = Recorder();
    std::string header;
    recwire::Bytes(header, 1, std::string("10.0"));
    recwire::U64(header, 2, 1);
    recwire::Fixed32(header, 3, levelHash);
    recwire::U64(header, 4, source);
    if (levelId != 0) recwire::I64(header, 5, levelId);
    if (plazaroId != 0) recwire::I64(header, 6, plazaroId);
    recwire::Bytes(header, 7, title);
    if (!author.empty()) recwire::Bytes(header, 8, author);
    recwire::Bytes(header, 9, levelFile);
    if (versionOne) recwire::U64(header, 10, 1);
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
    gFile.clear();
    recwire::U64(gFile, 1, 4);
    recwire::Bytes(gFile, 2, header);
    gSaveNumber = 0;
    BeginSegment(world, 0, std::string());
}

void Rec3LevelResumed(World* world, const std::string& name, int saveNumber, const std::string& dirmod) {
    const std::string folder = Rec3FolderNow();
    const bool named = name.size() > 6 && name.compare(name.size() - 7, 7, ".qvxrec") == 0 &&
                       name.find_first_of("/\\") == std::string::npos;
    if (folder.empty() || saveNumber <= 0 || !named) {
        EndSegment(4);
        return;
    }
    const bool same = name == gName && folder == gFolder;
    EndSegment(4);
    std::string bytes;
    if (same) {
        bytes.swap(gFile);
    } else {
        IOBuffer file;
        const std::string path = folder + "/" + name;
        if (!DoesFileExist(String(path.c_str()))) return;
        file.SetFileSource(path.c_str());
        if (file.mError || !file.mData || file.mSize <= 0) return;
        bytes.assign(file.mData, static_cast<size_t>(file.mSize));
    }
    // A save whose recording never got the segment that made it (its write
    // failed, or the game ended before it): a check of that file could not
    // restore the save, so the play goes into a new recording of the same
    // level, and the old one stays as it is.
    if (!Rec3HoldsSave(bytes, saveNumber)) {
        std::string header;
        if (!Rec3HeaderOf(bytes, header)) {
            RecorderLog("Level: recording %s doesn't hold save %d and can't be read; this play is not recorded",
                        name.c_str(), saveNumber);
            if (same) gFile.swap(bytes);
            return;
        }
        const std::string apart = StampedName(MicrosNow(), StemOfName(name));
        RecorderLog(
            "Level: recording %s doesn't hold save %d (a write of it failed or was cut short); this play "
            "is recorded in %s",
            name.c_str(), saveNumber, apart.c_str());
        bytes.clear();
        recwire::U64(bytes, 1, 4);
        recwire::Bytes(bytes, 2, header);
        gName = apart;
        gSaveNumber = saveNumber;
    } else if (!same) {
        gName = name;
        gSaveNumber = saveNumber;
    }
    gFile.swap(bytes);
    gFolder = folder;
    BeginSegment(world, static_cast<uint32_t>(saveNumber), dirmod);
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
    gRec3WriterInTick = true;
    gTimerSavedBefore = world->bonusTicks;
    gFastTimeBefore = world->timerCatchUp;
}

void Rec3Actions(World* world, uint32_t mask) {
    if (world != gRecWorld || !world || !gRec3WriterInTick || mask == gLastMask) return;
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
    gRec3WriterInTick = false;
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
    const uint32_t update = gRec3WriterInTick ? gUpdates : gUpdates - 1u;
    gSeg.events.push_back(RecEvent{update, 4, gSaveNumber, !gRec3WriterInTick, 0});
    gSavedSinceTick = true;
    if (gRec3WriterInTick) {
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

std::string Rec3LastFinishedName() { return gLastFinished; }
std::string Rec3OpenNameNow() { return gName; }
bool Rec3Recording(const World* world) { return world && world == gRecWorld; }

void Rec3Reset() {
    gNamedAfresh = false;
    gFolder.clear();
    gSweptFolder.clear();
    gName.clear();
    gFile.clear();
    gLastFinished.clear();
    gSaveNumber = 0;
    gRecWorld = nullptr;
    gUpdates = 0;
    gRec3WriterInTick = false;
}

const std::string& Rec3FileBytes() { return gFile; }
