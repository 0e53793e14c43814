#pragma once
// A recording as its readers return it: the records of its play, its header
// and the save it carries, read from a protobuf recording (formats 3 and 4)
// or a text recording (format 2). The readers keep no state of their own.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "game/replay/replay_records.h"

// Most updates one recording file may expand to: 262,144, an hour and 27
// minutes at 50 updates a second, which a check replays in about a second of
// CPU (a longer play goes on in a new file from a save at the bound).
extern uint32_t gRecordingUpdateCap;
// Beyond the updates, the most a file may ask of a check: segments (each
// after the first a restore: a save and its level loaded again, about a
// tenth of a millisecond), events that make records, and saves between
// updates among them (each one made again). A real play reaches none of
// them: its resumes are the player's, an event (a hurt, a death, a save at
// a respawn) comes at most every 15 updates and a save between updates when
// the game leaves the foreground. Within them every file's check costs at
// most about a second more than its updates.
extern uint32_t gRecordingSegmentCap;      // 2,048
extern uint32_t gRecordingEventCap;        // 131,072
extern uint32_t gRecordingBetweenSaveCap;  // 65,536
// Largest recording file read.
inline constexpr int64_t kMaxRecordingBytes = int64_t{64} << 20;

// What a recording asks of a check beyond its updates, as its reader
// counted it.
struct RecordingCounts {
    uint64_t bytes = 0;
    uint64_t updates = 0;
    uint64_t segments = 0;
    uint64_t events = 0;
    uint64_t betweenSaves = 0;
};

struct Recording {
    // The path it was read from (the viewer's run id), the folder before its
    // last '/' ("." when none) and the name after it.
    std::string path;
    std::string dir;
    std::string name;
    ReplayRecordList records;
    // Header keys: "format", "physics_version", "level_hash", "level_copy",
    // "level_source", "level_id", "plazaro_id", "title", "author",
    // "level_file", "level_version", "game_type", "seed", "touch_controls",
    // "started", "resolution", "resumed", "carried_from" (a text recording
    // may carry any).
    std::map<std::string, std::string> header;
    // The bytes of the resume save its first segment restores, when the
    // play before that save is in another file or none (its header's
    // "carried_from" names the recording that save named); empty for a
    // recording that begins at the level's start.
    std::string carriedSave;
    // Its update records hold action masks (format 4), not key bits.
    bool actions = false;
    RecordingCounts counts;

    // The header value of key (exact), or fallback when it has none.
    std::string Header(const char* key, const char* fallback = "") const;
    void SetPath(const std::string& path);
};

// A regular file of at most kMaxRecordingBytes read whole into *bytes; false
// (and *bytes empty) when it can't be opened or read, or is larger (refused
// unread where its size shows it; then *tooLarge is set when given).
bool ReadBoundedFile(const std::string& path, std::string* bytes, bool* tooLarge = nullptr);

// Reads the bytes of a protobuf recording, shown in refusals as path, into
// out (its records appended, its header and carried save set). False with
// the refusal, one line beginning "REPLAY ", in *refusal.
bool ReadRecording(const char* bytes, size_t size, const std::string& path, Recording& out, std::string* refusal);
// Reads a recording's bytes, named path: a protobuf recording when the name
// ends ".qvxrec", else a text recording. Refused also when its physics
// version is not this game's or it is a test play inside the editor.
bool ReadRecordingBytes(const std::string& path, std::string_view bytes, Recording& out, std::string* refusal);
// The bytes of the recording file at path, read once (a regular file of at
// most kMaxRecordingBytes); false with the refusal ("REPLAY cannot open
// PATH", or too large) in *refusal.
bool ReadRecordingFileBytes(const std::string& path, std::string* bytes, std::string* refusal);
// Both: the file at path read and then read as a recording.
bool ReadRecordingFile(const std::string& path, Recording& out, std::string* refusal);
// Whether the header's physics version (absent: 1) is this game's, 1; else
// the refusal in *refusal.
bool RecordingPhysicsKnown(const Recording& recording, std::string* refusal);

// Text from a file as a report shows it: control bytes as "\xNN", at most
// `most` bytes (cut at a character's start, "..." after).
std::string ReplayShown(const std::string& text, size_t most = 200);
// Words at single blanks (empty words dropped).
std::vector<std::string> ReplaySplit(const std::string& text);
