// The recording writer: turns the hook calls of a play into a recording file
// of format 4, rewritten whole at the end of every segment. Its state is one
// object, gWriter; what keeps no state is in rec3_writer_parts.h.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/sha256.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/replay/rec3_state.h"
#include "game/replay/rec3_writer_parts.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace rec3w {

namespace {

// What a real file was right after this game wrote it: another game that
// writes it since replaces it with another file.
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

uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

int32_t UpdateCounterNow() {
    RecorderServices* r = Recorder();
    return r ? r->UpdateCounter() : 0;
}

bool WriteWhole(const std::string& path, const char* bytes, size_t size) {
    return ::WriteGameFile(path.c_str(), bytes, size);
}

// The copy of the level file at path (content hash levelHash) in folder's
// "levels/": made unless there is one; false when it can't be.
bool WriteLevelCopy(const std::string& folder, const std::string& path, uint32_t levelHash) {
    IOBuffer level;
    level.SetFileSource(path.c_str());
    const bool haveBytes = !level.mError && level.mData && level.mSize > 0;
    const bool current = haveBytes && IsLevelFile(level.mData, level.mSize);
    char copy[64];
    std::snprintf(copy, sizeof copy, "/levels/%08x.%s", levelHash, current ? "quorlet" : "nubbo");
    const std::string copyPath = folder + copy;
    if (DoesFileExist(String(copyPath.c_str()))) return true;
    if (!haveBytes) return false;
    MakePlayersFolders((folder + "/levels/").c_str());
    if (WriteWhole(copyPath, level.mData, static_cast<size_t>(level.mSize))) return true;
    RecorderLog("Level: couldn't write %s (%s)", copyPath.c_str(), WriteFailureText(LastWriteError()).c_str());
    return false;
}

// A segment's end reasons.
constexpr uint32_t kEndWon = 1;
constexpr uint32_t kEndLeft = 2;
constexpr uint32_t kEndSaved = 3;
constexpr uint32_t kEndRestart = 4;

// Whether a resume save's name and number name a recording in the folder.
bool SaveNamesRecording(const std::string& name, int saveNumber) {
    return saveNumber > 0 && name.size() > 6 && name.compare(name.size() - 7, 7, ".qvxrec") == 0 &&
           name.find_first_of("/\\") == std::string::npos;
}

// Where a resumed play is recorded. With no reason (`why` empty) it goes on
// in the recording its save names, whose bytes and facts these are; else it
// goes into a new file that carries the save, and `bytes` hold what was read
// of the recording the save names (the new file takes its header).
struct ResumeDecision {
    std::string why;
    std::string bytes;
    FileFacts facts;
};

class RecordingWriter {
public:
    void LevelStarted(World* world, const String& pathString, bool versionOne);
    void LevelResumed(World* world, const std::string& name, int saveNumber, const std::string& dirmod,
                      const std::string& savePath, const String& levelPath);
    void EndSegment(uint32_t reason);
    // Ends the open segment for the first word of reason: "restart", "saved",
    // "won", or left.
    void EndSegmentAs(const char* reason) {
        std::string word = reason ? reason : "";
        const size_t blank = word.find(' ');
        if (blank != std::string::npos) word.resize(blank);
        EndSegment(word == "restart" ? kEndRestart : word == "saved" ? kEndSaved : word == "won" ? kEndWon : kEndLeft);
    }

    bool RecordingFull(const World* world) const {
        return world && world == mWorld && mUpdates > 0 && !world->won && !mInTick && !ReplayActiveNow() &&
               FileFull(mCounts, mBytes.size(), mSeg, mUpdates, 1);
    }
    void WorldUpdateStart(World* world);
    void BeginTick(World* world);
    void Actions(World* world, uint32_t mask);
    void Event(World* world, const char* name);
    void EndTick(World* world);
    std::string SaveIdentity(World* world, int* number);
    void Saved(World* world, const std::string& bytes);
    void LevelEnded(World* world) {
        if (!world || world != mWorld) return;
        EndSegment(mWon ? kEndWon : mSavedSinceTick ? kEndSaved : kEndLeft);
    }
    std::string WriteReplayRecording();

    std::string WriteFailure(const std::string& name) const {
        return !name.empty() && name == mFailedName ? mFailedWhy : std::string();
    }
    const std::string& LastFinished() const { return mLastFinished; }
    const std::string& NotWhole() const { return mNotWhole; }
    const std::string& OpenName() const { return mName; }
    bool Recording(const World* world) const { return world && world == mWorld; }
    bool Writing(const std::string& name) const { return mWorld && !name.empty() && name == mName; }
    const std::string& FileBytes() const { return mBytes; }
    void Reset();

private:
    void BeginSegment(World* world, uint32_t restoredSave, const std::string& dirmod, std::string carriedSave = {},
                      const std::string& carriedFrom = {});
    void AddKeyframe(World* world) {
        mSeg.keyframes.push_back(RecKeyframe{mUpdates, world->shownTime, Rec3StateHash(world)});
    }
    void WriteFile();
    void StartFile(const std::string& header);
    void CopyLevel(const std::string& path, uint32_t levelHash, bool now = false);
    ResumeDecision DecideResume(const std::string& folder, const std::string& name, int saveNumber,
                                const std::string& dirmod, const std::string& save);
    void GoOnInRecording(World* world, const std::string& folder, const std::string& name, int saveNumber,
                         const std::string& dirmod, ResumeDecision& decision);
    void RecordInNewFile(World* world, const std::string& folder, const std::string& name, int saveNumber,
                         const std::string& dirmod, const std::string& savePath, std::string save,
                         const String& levelPath, const ResumeDecision& decision);

    // The recording being written: its folder (empty while nothing is
    // recorded) and name, its bytes (the header and finished segments), what
    // those segments hold, and the last save number it gave.
    std::string mFolder;
    std::string mName;
    std::string mBytes;
    SegmentCounts mCounts;
    int mSaveNumber = 0;

    // The open segment: the World whose play it records (none is open while
    // null), what it holds, and what the hooks keep between their calls.
    World* mWorld = nullptr;
    Segment mSeg;
    uint32_t mUpdates = 0;
    bool mInTick = false;
    uint32_t mLastMask = 0;
    uint32_t mLastActionUpdate = 0;
    int32_t mLastAppTime = 0;
    uint32_t mLastClockUpdate = 0;
    float mZoomAfterTick = 0.0f;
    KespRandom mRandAfterTick;
    int32_t mTimerSavedBefore = 0;
    int32_t mFastTimeBefore = 0;
    bool mSavedSinceTick = false;
    bool mKeyframeAfterTick = false;
    uint32_t mDeaths = 0;
    bool mWon = false;

    // Why the play recorded now is not one recording from the level's start
    // ("" when it is): it went on from a save the game can't tell it made.
    std::string mNotWhole;

    // The last recording this game wrote, and what its real file was then.
    std::string mLastFinished;
    FileStamp mLastFinishedStamp;
    // The recording whose last write failed, and why in words (empty once one
    // of it is written).
    std::string mFailedName;
    std::string mFailedWhy;

    // A replay's recording is written once, when the check passes: the level
    // file it plays (its level copy is made from it then) and that level's
    // hash.
    std::string mReplayCopySource;
    uint32_t mReplayCopyHash = 0;

    RecordingLocks mLocks;
    SegmentScratch mScratch;
};

RecordingWriter gWriter;

void RecordingWriter::BeginSegment(World* world, uint32_t restoredSave, const std::string& dirmod,
                                   std::string carriedSave, const std::string& carriedFrom) {
    mSeg.carriedSave.swap(carriedSave);
    mSeg.carriedFrom = mSeg.carriedSave.empty() ? std::string() : carriedFrom;
    mSeg.inputGaps.clear();
    mSeg.inputValues.clear();
    mSeg.clockGaps.clear();
    mSeg.clockSkips.clear();
    mSeg.events.clear();
    mSeg.keyframes.clear();
    mSeg.restoredSave = restoredSave;
    mSeg.dirmod = dirmod;
    mSeg.startTick = world->tick;
    mSeg.startFrame = UpdateCounterNow();
    mUpdates = 0;
    mSeg.startKeyframe = RecKeyframe{0, world->shownTime, Rec3StateHash(world)};
    mRandAfterTick = gPhysicsRand;
    mLastMask = 0;
    mLastActionUpdate = 0;
    mZoomAfterTick = world->zoom;
    mLastAppTime = mSeg.startFrame;
    mLastClockUpdate = 0;
    mDeaths = 0;
    mWon = false;
    mInTick = false;
    mSavedSinceTick = false;
    mKeyframeAfterTick = false;
    mWorld = world;
}

void RecordingWriter::EndSegment(uint32_t reason) {
    World* world = mWorld;
    if (!world) return;
    if (mSeg.keyframes.empty() || mSeg.keyframes.back().update != mUpdates) {
        const KespRandom now = gPhysicsRand;
        gPhysicsRand = mRandAfterTick;
        AddKeyframe(world);
        gPhysicsRand = now;
    }
    AppendSegment(mBytes, mSeg, SegmentClose{reason, mUpdates, world->shownTime, mDeaths, mWon, world->ticksRun},
                  mScratch);
    mCounts = mCounts + OpenSegmentCounts(mSeg, mUpdates);
    // A replay's recording is written whole once its check passes.
    if (!ReplayActiveNow()) WriteFile();
    mWorld = nullptr;
}

// Writes the whole file and lets go of its lock. The earlier complete file
// stays when this write fails, but this recording is not finished: nobody
// may take its name for a whole run.
void RecordingWriter::WriteFile() {
    if (!IsDirectory(String(mFolder.c_str()))) MakePlayersFolders((mFolder + "/").c_str());
    const std::string path = mFolder + "/" + mName;
    if (WriteWhole(path, mBytes.data(), mBytes.size())) {
        mLastFinished = mName;
        mLastFinishedStamp = StampOf(path);
        if (mFailedName == mName) mFailedName.clear();
    } else {
        mFailedName = mName;
        mFailedWhy = WriteFailureText(LastWriteError());
        RecorderLog("Level: couldn't write %s (%s)", path.c_str(), mFailedWhy.c_str());
        mLastFinished.clear();
        mLastFinishedStamp = FileStamp();
    }
    mLocks.Release();
}

// A new file's bytes begin with the format and the header.
void RecordingWriter::StartFile(const std::string& header) {
    mBytes.clear();
    recwire::U64(mBytes, 1, 4);
    recwire::Bytes(mBytes, 2, header);
    mCounts = SegmentCounts();
}

// The level copy beside the recordings of mFolder, made only when
// QVX_RECORDINGS exists; an existing copy is kept. A replay's is made with
// its recording, once its check passes: here it is only noted.
void RecordingWriter::CopyLevel(const std::string& path, uint32_t levelHash, bool now) {
    if (!std::getenv("QVX_RECORDINGS")) return;
    if (ReplayActiveNow() && !now) {
        mReplayCopySource = path;
        mReplayCopyHash = levelHash;
        return;
    }
    WriteLevelCopy(mFolder, path, levelHash);
}

void RecordingWriter::LevelStarted(World* world, const String& pathString, bool versionOne) {
    EndSegment(kEndRestart);
    mFolder = Rec3FolderNow();
    // A level that did not start (refused: the one cell that says why) is
    // no play to record.
    mNotWhole.clear();
    if (mFolder.empty() || (world && world->levelRefused)) return;
    mLocks.Sweep(mFolder);
    const std::string path = pathString.c();
    LevelIdentity level = IdentifyLevel(pathString, versionOne);
    uint64_t startedMs = 0;
    mName = NewRecordingName(level.stem, startedMs);
    if (!ReplayActiveNow()) mLocks.Take(mFolder, mName);
    const uint32_t levelHash = static_cast<uint32_t>(HashLevelContent(pathString));
    CopyLevel(path, levelHash);
    // A replay's re-recording names its level as the file it replays did: a
    // file after it in the play names it so too, and checks with it.
    StartFile(HeaderBytes(world, level, levelHash, ReplayActiveNow() ? ReplayNamedLevelSha256() : LevelFileSha256(path),
                          startedMs));
    mSaveNumber = 0;
    BeginSegment(world, 0, std::string());
}

// A resumed play goes on in the recording its save names, as a new segment,
// unless (in this order; the first that holds is the reason):
//   - the save names no recording;
//   - another game writes that recording now (a replay takes no lock);
//   - it isn't in this folder (missing, or in another QVX_RECORDINGS folder);
//   - it can't be read (no file, or bytes the reader refuses);
//   - it doesn't hold the save (its write failed or the game was killed
//     between the two);
//   - it noted no SHA-256 of the save (a file of an older game), or the save
//     being loaded is not byte for byte the one it noted;
//   - it holds all a recording may.
// The recording this game has open goes on from the bytes it holds, unless
// another game wrote its file since this one did: then from that file.
// Holds the lock of the recording the play goes on in.
ResumeDecision RecordingWriter::DecideResume(const std::string& folder, const std::string& name, int saveNumber,
                                             const std::string& dirmod, const std::string& save) {
    ResumeDecision d;
    const std::string path = folder + "/" + name;
    if (!SaveNamesRecording(name, saveNumber)) {
        d.why = "the save names no recording";
        return d;
    }
    if (!ReplayActiveNow() && !mLocks.Take(folder, name)) {
        d.why = "recording " + name + " is being written by another game";
        return d;
    }
    const bool open = name == mName && folder == mFolder;
    if (open && (mLastFinished != name || ReplayActiveNow() || StampOf(path) == mLastFinishedStamp)) {
        d.bytes.swap(mBytes);
        d.facts = FileFacts{true, mCounts, mSaveNumber};
    } else if (!IsDirectory(String(path.c_str())) && !DoesFileExist(String(path.c_str()))) {
        d.why = "recording " + name + " isn't in " + folder;
        return d;
    } else if (!ReadBoundedFile(Host().FixPath(path.c_str()), &d.bytes) || !(d.facts = ScanFile(d.bytes)).readable) {
        d.why = "recording " + name + " can't be read";
        return d;
    }
    std::string noted;
    if (!Rec3HoldsSave(d.bytes, saveNumber, &noted)) {
        d.why = "recording " + name + " doesn't hold save " + std::to_string(saveNumber) +
                " (a write of it failed or was cut short)";
        return d;
    }
    // A replay restores the saves it made itself, and checks each restore.
    if (!ReplayActiveNow()) {
        if (noted.empty()) {
            d.why = "recording " + name + " noted no SHA-256 of save " + std::to_string(saveNumber) +
                    " (a recording of an older game)";
            return d;
        }
        if (save.empty() || Utils::Sha256Bytes(save) != noted) {
            d.why = "save " + std::to_string(saveNumber) + " isn't byte for byte the one recording " + name + " made";
            return d;
        }
    }
    if (NoRoomForSegment(d.facts.counts, d.bytes.size(), dirmod.size()))
        d.why = "recording " + name + " holds all one recording may";
    return d;
}

void RecordingWriter::LevelResumed(World* world, const std::string& name, int saveNumber, const std::string& dirmod,
                                   const std::string& savePath, const String& levelPath) {
    const std::string folder = Rec3FolderNow();
    if (folder.empty()) {
        EndSegment(kEndRestart);
        mNotWhole = "the play isn't recorded";
        return;
    }
    mLocks.Sweep(folder);
    EndSegment(kEndRestart);
    // The save being loaded; a replay goes into a new file only from the
    // save its recording carries.
    std::string save;
    if (ReplayActiveNow())
        save = ReplayNow()->chain.play.carriedSave;
    else
        ReadBoundedFile(Host().FixPath(savePath.c_str()), &save);
    ResumeDecision decision = DecideResume(folder, name, saveNumber, dirmod, save);
    if (decision.why.empty())
        GoOnInRecording(world, folder, name, saveNumber, dirmod, decision);
    else
        RecordInNewFile(world, folder, name, saveNumber, dirmod, savePath, std::move(save), levelPath, decision);
}

void RecordingWriter::GoOnInRecording(World* world, const std::string& folder, const std::string& name, int saveNumber,
                                      const std::string& dirmod, ResumeDecision& decision) {
    // A file that carries its save goes on from one the game made only when
    // this game started it so; a file of its own from the level's start goes
    // on whole.
    if (!decision.facts.carries)
        mNotWhole.clear();
    else if (mNotWhole.empty() || name != mName)
        mNotWhole = "the play goes on from a save that recording " + name + " carries";
    mBytes.swap(decision.bytes);
    mFolder = folder;
    mName = name;
    mCounts = decision.facts.counts;
    // Its numbers go on after every save it holds, whichever was restored: a
    // save made and never written keeps its own.
    mSaveNumber = std::max(saveNumber, decision.facts.highestSave);
    BeginSegment(world, static_cast<uint32_t>(saveNumber), dirmod);
}

// A play that can't go on in its recording goes into a new file of the same
// level, which carries the save it starts from: a check starts there. A
// replay's re-recording carries the save the replayed file carries (the
// check removes its copy once loaded).
void RecordingWriter::RecordInNewFile(World* world, const std::string& folder, const std::string& name, int saveNumber,
                                      const std::string& dirmod, const std::string& savePath, std::string save,
                                      const String& levelPath, const ResumeDecision& decision) {
    const std::string& why = decision.why;
    mNotWhole = why;
    const bool named = SaveNamesRecording(name, saveNumber);
    if (save.empty()) {
        RecorderLog("Level: %s; this play is not recorded: its save %s can't be read", why.c_str(), savePath.c_str());
        mLocks.Release();
        return;
    }
    std::string header;
    if (!decision.bytes.empty()) Rec3HeaderOf(decision.bytes, header);
    const LevelIdentity level = IdentifyLevel(levelPath, header.empty() && Game::LoadsAsVersionOne(levelPath));
    uint64_t startedMs = 0;
    const std::string apart = NewRecordingName(named ? StemOfName(name) : level.stem, startedMs);
    const uint32_t levelHash = static_cast<uint32_t>(HashLevelContent(levelPath));
    if (header.empty()) header = HeaderBytes(world, level, levelHash, LevelFileSha256(levelPath.c()), startedMs);
    mFolder = folder;
    CopyLevel(levelPath.c(), levelHash);
    mName = apart;
    if (!ReplayActiveNow()) mLocks.Take(folder, apart);
    StartFile(header);
    const int number = saveNumber > 0 ? saveNumber : 1;
    mSaveNumber = number;
    // A replay's recording names no file before it: it checks as it is in
    // its folder, from the save it carries.
    const std::string from = named && !ReplayActiveNow() ? name : std::string();
    BeginSegment(world, static_cast<uint32_t>(number), dirmod, std::move(save), from);
    RecorderLog("Level: %s; this play is recorded in %s, which carries save %d", why.c_str(), apart.c_str(), number);
}

void RecordingWriter::WorldUpdateStart(World* world) {
    if (world != mWorld || !world) return;
    const bool differs = !(world->zoom == mZoomAfterTick);
    if (!differs || world->physics > 1) return;
    if (!mSeg.events.empty() && mSeg.events.back().kind == 7 && mSeg.events.back().update == mUpdates) {
        mSeg.events.back().zoom = FloatBits(world->zoom);
        return;
    }
    mSeg.events.push_back(RecEvent{mUpdates, 7, 0, false, FloatBits(world->zoom), {}});
}

void RecordingWriter::BeginTick(World* world) {
    if (world != mWorld || !world) return;
    mInTick = true;
    mTimerSavedBefore = world->bonusTicks;
    mFastTimeBefore = world->timerCatchUp;
}

void RecordingWriter::Actions(World* world, uint32_t mask) {
    if (world != mWorld || !world || !mInTick || mask == mLastMask) return;
    mSeg.inputGaps.push_back(mUpdates - mLastActionUpdate);
    mSeg.inputValues.push_back(mask);
    mLastMask = mask;
    mLastActionUpdate = mUpdates;
}

void RecordingWriter::Event(World* world, const char* name) {
    if (world != mWorld || !world || !name) return;
    int32_t kind = 0;
    if (std::strcmp(name, "hurt") == 0) {
        kind = 1;
    } else if (std::strcmp(name, "die") == 0) {
        kind = 2;
        ++mDeaths;
        mKeyframeAfterTick = true;
    } else if (std::strcmp(name, "win") == 0) {
        kind = 3;
        mWon = true;
        mKeyframeAfterTick = true;
    } else {
        return;
    }
    mSeg.events.push_back(RecEvent{mUpdates, kind, 0, false, 0, {}});
}

void RecordingWriter::EndTick(World* world) {
    if (world != mWorld || !world) return;
    mInTick = false;
    mSavedSinceTick = false;
    const int32_t saved = world->bonusTicks - mTimerSavedBefore;
    if (saved > 0) mSeg.events.push_back(RecEvent{mUpdates, 5, saved, false, 0, {}});
    if (world->timerCatchUp > mFastTimeBefore)
        mSeg.events.push_back(RecEvent{mUpdates, 6, world->timerCatchUp, false, 0, {}});
    const int32_t f = UpdateCounterNow();
    const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(mLastAppTime) + 1u);
    if (f != expected) {
        mSeg.clockGaps.push_back(mUpdates - mLastClockUpdate);
        mSeg.clockSkips.push_back(
            static_cast<int32_t>(static_cast<uint32_t>(f) - static_cast<uint32_t>(mLastAppTime) - 1u));
        mLastClockUpdate = mUpdates;
    }
    mLastAppTime = f;
    mZoomAfterTick = world->zoom;
    mRandAfterTick = gPhysicsRand;
    mUpdates += 1;
    if (mUpdates % 500 == 0 || mKeyframeAfterTick) AddKeyframe(world);
    mKeyframeAfterTick = false;
}

std::string RecordingWriter::SaveIdentity(World* world, int* number) {
    if (!world || world != mWorld) {
        if (number) *number = 0;
        return std::string();
    }
    mSaveNumber += 1;
    if (number) *number = mSaveNumber;
    return mName;
}

void RecordingWriter::Saved(World* world, const std::string& bytes) {
    if (!world || world != mWorld || mSaveNumber <= 0) return;
    const uint32_t update = mInTick ? mUpdates : mUpdates - 1u;
    RecEvent save{update, 4, mSaveNumber, !mInTick, 0, {}};
    // A resume goes on in this file only from these very bytes. A replay's
    // re-recording notes what the file it replays noted there (the player's
    // save, which the files after it carry), or nothing.
    if (ReplayActiveNow())
        save.digest = ReplayNotedSave(mSaveNumber);
    else if (!bytes.empty())
        save.digest = Utils::Sha256Bytes(bytes);
    mSeg.events.push_back(std::move(save));
    mSavedSinceTick = true;
    if (mInTick) {
        mKeyframeAfterTick = true;
    } else if (mSeg.keyframes.empty() || mSeg.keyframes.back().update != mUpdates) {
        AddKeyframe(world);
    }
}

std::string RecordingWriter::WriteReplayRecording() {
    if (mFolder.empty() || mCounts.segments == 0 || !ReplayActiveNow()) return std::string();
    // The level copy first: a recording is never there without it.
    if (!mReplayCopySource.empty()) CopyLevel(mReplayCopySource, mReplayCopyHash, true);
    if (!IsDirectory(String(mFolder.c_str()))) MakePlayersFolders((mFolder + "/").c_str());
    const std::string name = mLocks.TakeFreeName(mFolder, mName);
    if (name.empty()) return "the check's recording has no free name in " + ReplayShown(mFolder, 1024);
    const std::string path = mFolder + "/" + name;
    const bool written = WriteWhole(path, mBytes.data(), mBytes.size());
    const std::string failure = written ? std::string() : WriteFailureText(LastWriteError());
    mLocks.Release();
    if (!written) return "the check's recording " + ReplayShown(path, 1024) + " couldn't be written: " + failure;
    mName = name;
    mLastFinished = name;
    return "recorded again in " + ReplayShown(path, 1024);
}

// Forgets the recording and what was written; the running figures of a
// segment are set when the next one begins.
void RecordingWriter::Reset() {
    mLocks.Forget();
    mSeg = Segment();
    mCounts = SegmentCounts();
    mReplayCopySource.clear();
    mReplayCopyHash = 0;
    mFolder.clear();
    mName.clear();
    mBytes.clear();
    mLastFinished.clear();
    mLastFinishedStamp = FileStamp();
    mFailedName.clear();
    mFailedWhy.clear();
    mNotWhole.clear();
    mSaveNumber = 0;
    mWorld = nullptr;
    mUpdates = 0;
    mInTick = false;
}

}  // namespace

}  // namespace rec3w

std::string Rec3FolderNow() {
    // A replay records again only the check of a play in one file: not what
    // the viewer watches, nor a play followed through several files (one
    // file can't hold it).
    if (ReplayActiveNow() && (ReplayNow()->viewer || ReplayNow()->chain.links.size() > 1)) return std::string();
    const char* env = std::getenv("QVX_RECORDINGS");
    if (env && *env) return env;
    if (ReplayActiveNow() || RecorderBotActive()) return std::string();
    return "sandbox://recordings";
}

void Rec3LevelStarted(World* world, const String& path, bool versionOne) {
    rec3w::gWriter.LevelStarted(world, path, versionOne);
}

void Rec3LevelResumed(World* world, const std::string& name, int saveNumber, const std::string& dirmod,
                      const std::string& savePath, const String& levelPath) {
    rec3w::gWriter.LevelResumed(world, name, saveNumber, dirmod, savePath, levelPath);
}

bool Rec3RecordingFull(const World* world) { return rec3w::gWriter.RecordingFull(world); }
void Rec3WorldUpdateStart(World* world) { rec3w::gWriter.WorldUpdateStart(world); }
void Rec3BeginTick(World* world) { rec3w::gWriter.BeginTick(world); }
void Rec3Actions(World* world, uint32_t mask) { rec3w::gWriter.Actions(world, mask); }
void Rec3Event(World* world, const char* name) { rec3w::gWriter.Event(world, name); }
void Rec3EndTick(World* world) { rec3w::gWriter.EndTick(world); }
std::string Rec3SaveIdentity(World* world, int* number) { return rec3w::gWriter.SaveIdentity(world, number); }
void Rec3Saved(World* world, const std::string& bytes) { rec3w::gWriter.Saved(world, bytes); }
void Rec3LevelEnded(World* world) { rec3w::gWriter.LevelEnded(world); }

void Rec3EndSegmentAs(const char* reason) { rec3w::gWriter.EndSegmentAs(reason); }

std::string Rec3WriteReplayRecording() { return rec3w::gWriter.WriteReplayRecording(); }
std::string Rec3WriteFailure(const std::string& name) { return rec3w::gWriter.WriteFailure(name); }
std::string Rec3LastFinishedName() { return rec3w::gWriter.LastFinished(); }
std::string Rec3PlayNotWhole() { return rec3w::gWriter.NotWhole(); }
std::string Rec3OpenNameNow() { return rec3w::gWriter.OpenName(); }
bool Rec3Recording(const World* world) { return rec3w::gWriter.Recording(world); }

bool Rec3KeepLevelCopy(const std::string& levelPath, uint32_t levelHash) {
    const std::string folder = Rec3FolderNow();
    if (folder.empty() || levelPath.empty()) return false;
    if (static_cast<uint32_t>(HashLevelContent(String(levelPath.c_str()))) != levelHash) return false;
    return rec3w::WriteLevelCopy(folder, levelPath, levelHash) && !Rec3KeptLevelCopy(levelHash).empty();
}

std::string Rec3KeptLevelCopy(uint32_t levelHash) {
    const std::string folder = Rec3FolderNow();
    if (folder.empty()) return std::string();
    for (const char* ending : {"quorlet", "nubbo"}) {
        char copy[64];
        std::snprintf(copy, sizeof copy, "/levels/%08x.%s", levelHash, ending);
        const std::string path = folder + copy;
        // Only a copy that holds that level's content.
        if (DoesFileExist(String(path.c_str())) &&
            static_cast<uint32_t>(HashLevelContent(String(path.c_str()))) == levelHash)
            return path;
    }
    return std::string();
}
bool Rec3Writing(const std::string& name) { return rec3w::gWriter.Writing(name); }
void Rec3Reset() { rec3w::gWriter.Reset(); }
const std::string& Rec3FileBytes() { return rec3w::gWriter.FileBytes(); }
