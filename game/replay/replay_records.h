#pragma once
// The records of a recording being replayed. A segment read from a protobuf
// recording is kept as its compact lists (what the file holds) and the lines
// of a text recording as their bytes; their records, one per update, event or
// line, are made when they are asked for and kept while records near them
// are read. Records added whole (tests) are kept whole.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ReplayRecord {
    char kind = 0;  // 'E' event, 'T' update, 'S' segment start, 'X' end, 'D' DIRMOD, 'R' restore
    uint32_t tick = 0;
    uint32_t frame = 0;
    uint32_t inputs = 0;
    uint32_t pressed = 0;
    int32_t number = 0;
    std::string state;
    std::string name;
    std::string extra;
    std::string place;
    std::string line;
    bool hasKeyframe = false;
    int32_t keyTimer = 0;
    uint32_t keyHash = 0;
    bool hasZoom = false;
    uint32_t zoomBits = 0;
};

// Asks the kernel to back the 2 MiB-aligned part of a large buffer not
// touched yet with huge pages: a recording of tens of megabytes otherwise
// costs thousands of page faults, the larger part of reading it.
void AdviseHugePages(const void* data, size_t size);

// The kind of record a line of a text recording makes: its first word and
// the words it needs ("E" 3, "T" 5, "S" 1, "END" 1, "DIRMOD" 2, "RESTORE" 2;
// words are parted by blanks): 'E', 'T', 'S', 'X', 'D' or 'R'; 0 for a line
// that makes none.
char TextLineKind(std::string_view line);
// Whether the line is an 'E' line of a save made between updates: "E",
// tick, "save", number, extra and "between" as its first six words.
bool TextLineIsBetweenSave(std::string_view line);
// The record such a line makes, every field from the line (rec starts empty).
void MakeTextRecord(std::string_view line, ReplayRecord& rec);

// One protobuf segment in the form the list keeps. Every list holds only
// what matters to the segment's updates, sorted as described.
struct RecordedSegment {
    // An event that makes a record (kinds 1 hurt, 2 die, 3 win, 4 save),
    // sorted by update, then inside before between, then file order.
    struct Event {
        uint32_t update = 0;
        int32_t value = 0;
        uint8_t kind = 0;
        bool between = false;
    };
    // From update `at` on: the input value, or the sum of the clock skips
    // (strictly rising `at`, each below the update count).
    struct Mark {
        uint32_t at = 0;
        uint32_t value = 0;
    };
    // A keyframe after update `update` (1 to the update count), rising.
    struct Keyframe {
        uint32_t update = 0;
        int32_t timer = 0;
        uint32_t hash = 0;
    };
    // The zoom set before update `update`, rising.
    struct Zoom {
        uint32_t update = 0;
        uint32_t bits = 0;
    };
    uint32_t restoredSave = 0;
    std::string dirmod;
    int32_t startTick = 0;
    int32_t startFrame = 0;
    bool hasStartKeyframe = false;
    int32_t startKeyTimer = 0;
    uint32_t startKeyHash = 0;
    uint32_t updates = 0;
    const char* endReason = "unknown";  // a text that outlives the list
    std::vector<Event> events;
    std::vector<Mark> inputs;
    std::vector<Mark> clock;
    std::vector<Keyframe> keyframes;
    std::vector<Zoom> zooms;
};

class ReplayRecordList {
public:
    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    // Forgets every record and gives back the memory.
    void clear();
    // The record at index i (an empty record past the end). A reference to a
    // made record stays valid while the list is unchanged and only records
    // fewer than kMadeKept indexes away from it are read; copy a record to
    // keep it longer.
    const ReplayRecord& operator[](size_t i) const;
    const ReplayRecord& front() const { return (*this)[0]; }
    const ReplayRecord& back() const { return (*this)[mSize == 0 ? 0 : mSize - 1]; }
    static constexpr size_t kMadeKept = 1024;
    // The first index from i on whose record is not an update ('T'); size()
    // when there is none. Skips a segment's updates in one step.
    size_t SkipUpdates(size_t i) const;

    void push_back(ReplayRecord record);
    void AppendSegment(const RecordedSegment& segment);
    // Appends the record of a text recording's line that makes one, of the
    // kind TextLineKind gave it (not 0), keeping only the line's bytes and
    // its kind.
    void AppendLine(std::string_view line, char kind);
    // Appends every record of other (which is left empty).
    void Append(ReplayRecordList&& other);
    // Keeps the first n records only.
    void Truncate(size_t n);
    // Room for this many more lines of this many bytes in all, taken at once
    // (memory that is not filled costs address space only).
    void ReserveLines(size_t bytes, size_t lines);
    ReplayRecordList& operator=(const std::vector<ReplayRecord>& records);
    ReplayRecordList& operator=(std::initializer_list<ReplayRecord> records);
    // The update ('T') records, counted without making them.
    size_t Updates() const;
    // Records made from a segment's lists so far (tests, benchmarks).
    size_t MadeRecords() const { return mMadeRecords; }
    // Every record, made (tests).
    std::vector<ReplayRecord> Expanded() const;
    // Bytes the list's own lists hold (not the texts of whole records).
    size_t HeldBytes() const;

    // Iterating yields copies of the records.
    class Iterator {
    public:
        Iterator(const ReplayRecordList* list, size_t i) : mList(list), mIndex(i) {}
        ReplayRecord operator*() const { return (*mList)[mIndex]; }
        Iterator& operator++() {
            ++mIndex;
            return *this;
        }
        bool operator==(const Iterator& other) const { return mIndex == other.mIndex; }
        bool operator!=(const Iterator& other) const { return mIndex != other.mIndex; }

    private:
        const ReplayRecordList* mList;
        size_t mIndex;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, mSize); }

private:
    // A run of whole records (literal), a run of text lines, or one protobuf
    // segment.
    struct Part {
        size_t base = 0;   // index of the part's first record
        size_t count = 0;  // records in the part
        bool literal = false;
        bool lines = false;
        size_t first = 0;  // literal: the first of mLiteral; lines: of mLineStarts
        // A segment: its values and its ranges of the shared lists.
        uint32_t restoredSave = 0;
        size_t dirmodFirst = 0, dirmodSize = 0;  // in mTexts
        int32_t startTick = 0;
        int32_t startFrame = 0;
        bool hasStartKeyframe = false;
        int32_t startKeyTimer = 0;
        uint32_t startKeyHash = 0;
        uint32_t updates = 0;
        const char* endReason = "";
        size_t events = 0, eventsEnd = 0;
        size_t inputs = 0, inputsEnd = 0;
        size_t clock = 0, clockEnd = 0;
        size_t keyframes = 0, keyframesEnd = 0;
        size_t zooms = 0, zoomsEnd = 0;
        size_t Head() const { return (restoredSave != 0 ? 1u : 0u) + (dirmodSize != 0 ? 1u : 0u) + 1u; }
        // A segment's updates and events (its records between its start and
        // its end).
        size_t Section() const { return updates + (eventsEnd - events); }
    };
    // Where the last made update record was: later records of the same part
    // are found by stepping on from it.
    struct Cursor {
        size_t part = ~size_t{0};
        size_t offset = 0;  // in the part's updates and events
        size_t event = 0, input = 0, clock = 0, keyframe = 0, zoom = 0;
    };
    size_t FindPart(size_t i) const;
    size_t EventOffset(const Part& p, size_t event) const;
    void Place(size_t part, size_t offset) const;
    // Record i of a segment part.
    void Make(const Part& p, size_t i, ReplayRecord& rec) const;

    std::vector<Part> mParts;
    std::vector<ReplayRecord> mLiteral;
    std::vector<RecordedSegment::Event> mEvents;
    std::vector<RecordedSegment::Mark> mInputs;
    std::vector<RecordedSegment::Mark> mClock;
    std::vector<RecordedSegment::Keyframe> mKeyframes;
    std::vector<RecordedSegment::Zoom> mZooms;
    std::string mTexts;
    // The lines of text parts, one after the other, and where each starts
    // (the list holds less than 4 GiB of them).
    std::string mLines;
    std::vector<uint32_t> mLineStarts;
    std::vector<char> mLineKinds;
    std::string_view Line(size_t k) const;
    size_t mSize = 0;
    mutable Cursor mCursor;
    mutable size_t mMadeRecords = 0;
    // Made records, record i in slot i % kMadeKept (made again in place when
    // another record takes the slot). A copy of the list starts empty.
    struct Made {
        struct Slot {
            size_t index = ~size_t{0};
            ReplayRecord record;
            // Under the address sanitizer each record is made in memory of
            // its own, freed when the slot is taken, so that a reference
            // kept too long shows.
            std::unique_ptr<ReplayRecord> fresh;
        };
        std::vector<Slot> slots;
        Made() = default;
        Made(const Made&) {}
        Made& operator=(const Made&) {
            slots.clear();
            return *this;
        }
        Made(Made&&) = default;
        Made& operator=(Made&&) = default;
    };
    mutable Made mMade;
};
