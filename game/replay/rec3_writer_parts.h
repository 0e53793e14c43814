#pragma once
// The parts of the recording writer that keep none of its state: a segment
// and how it is written, the bounds a file keeps to, the look at a recording
// on disk, the locks beside the recordings, and the name and header of a new
// file. The writer itself is in rec3_writer.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/file_lock.h"
#include "game/replay/recording_walk.h"

class String;
class World;

namespace rec3w {

// ---- a segment (rec3_segment.cpp) ----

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

// What a segment's end message says.
struct SegmentClose {
    uint32_t reason = 0;
    uint32_t updates = 0;
    int64_t shownTime = 0;
    uint32_t deaths = 0;
    bool won = false;
    int64_t ticksRun = 0;
};

// Scratch for encoding one segment; keeps its capacity.
struct SegmentScratch {
    std::string segment;
    std::string inner;
};

// Appends seg, closed as close says, to a recording's bytes.
void AppendSegment(std::string& file, const Segment& seg, const SegmentClose& close, SegmentScratch& scratch);

// ---- the bounds a recording keeps (rec3_segment.cpp) ----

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
SegmentCounts operator+(SegmentCounts a, const SegmentCounts& b);

// What an open segment of `updates` updates holds so far.
SegmentCounts OpenSegmentCounts(const Segment& seg, uint32_t updates);

// Whether a file of fileBytes, its finished segments holding `finished`,
// could not take `more` updates more in its open segment and still be read
// whole.
bool FileFull(const SegmentCounts& finished, uint64_t fileBytes, const Segment& open, uint32_t updates, uint64_t more);

// Whether a recording of fileBytes holding `counts` has no room for one more
// segment of one update with this dirmod.
bool NoRoomForSegment(const SegmentCounts& counts, uint64_t fileBytes, size_t dirmodBytes);

// ---- a recording's bytes (rec3_file_scan.cpp) ----

// What a recording's bytes hold, against the reader's bounds (each list
// entry counted, also those the reader would drop), and the highest save
// number they name; not readable when they are no recording.
struct FileFacts {
    bool readable = false;
    SegmentCounts counts;
    int highestSave = 0;
    // Its first segment carries the save it starts from.
    bool carries = false;
};
FileFacts ScanFile(const std::string& bytes);

// ---- the locks beside the recordings (rec3_locks.cpp) ----

// While a segment is open this game holds the lock of its recording (the
// file NAME.qvxrec.lock beside it), so that another game that resumes a save
// naming that recording meanwhile records its play apart rather than over
// this one's.
class RecordingLocks {
public:
    // The files a killed recorder left in folder (and its level copies), and
    // the lock files of recordings no game writes now; once a folder.
    void Sweep(const std::string& folder);
    // Takes the lock of recording name in folder (letting go of the one
    // held); false only when another game holds it.
    bool Take(const std::string& folder, const std::string& name);
    // Lets go of the lock held and removes its file.
    void Release();
    // Lets go of the lock and forgets the folder swept.
    void Forget();
    // The first of NAME, NAME-2, NAME-3 ... that nothing in folder has and
    // whose lock this process takes; empty when none. The lock stays held.
    std::string TakeFreeName(const std::string& folder, const std::string& name);

private:
    std::string mSweptFolder;
    OS_Core::FileLock mWriting;
};

// ---- a new recording (rec3_new_file.cpp) ----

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
LevelIdentity IdentifyLevel(const String& path, bool versionOne);

// base + suffix + ".qvxrec", base cut to fit the longest recording name
// (never inside a UTF-8 sequence).
std::string FittedName(std::string base, const std::string& suffix = std::string());
// The name of a new recording with this stem, stamped with the time now
// (a replay's re-recording takes the replayed file's name); startedMs the
// time the header gives.
std::string NewRecordingName(const std::string& stem, uint64_t& startedMs);
// The stem of a recording's name: without ".qvxrec" and without the time
// stamp the writer puts before it.
std::string StemOfName(const std::string& name);
// The header message of a new recording of world's level, named by its
// content hash and by levelSha256, the SHA-256 of the level file's bytes
// (32 bytes; none written when empty: the file couldn't be read).
std::string HeaderBytes(World* world, const LevelIdentity& level, uint32_t levelHash, const std::string& levelSha256,
                        uint64_t startedMs);
// The SHA-256 of the level file at path (a virtual path) as 32 bytes; empty
// when it can't be read.
std::string LevelFileSha256(const std::string& path);

}  // namespace rec3w
