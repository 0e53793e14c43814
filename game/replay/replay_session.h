#pragma once
// A replay: the headless check's or the viewer's, owned by the check's
// driver or the viewer that runs it. It plays a chain of recordings (one file, or a play in several) through the World,
// feeding the recorded inputs and comparing every tick with the one
// comparison function below, under rules fixed when it opens; it ends in a
// verdict.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/replay/level_match.h"
#include "game/replay/replay_chain.h"
#include "game/replay/replay_verdict.h"

class World;

// What a replay compares. A check and the viewer compare everything; the
// inputs-only mode (ZTP_REPLAY_INPUTS) feeds the recorded inputs and
// compares nothing of the World (its verdict is ALTERED, never PASSED).
struct CompareRules {
    bool states = true;  // keyframes (state hash and level timer) and state lines
    bool events = true;  // the events of each update
};

// Compares the state a record holds (a keyframe, or a text recording's state
// line) with the World's, as the rules say: whether they agree (always when
// the rules compare no states); else *difference (when given) describes it,
// a line for each field that differs, each after a newline.
bool SameAsRecord(const ReplayRecord& recorded, World* world, const CompareRules& rules,
                  std::string* difference = nullptr);

// The replay viewer's play path: steps of [start record, end record].
struct ViewerStep {
    uint64_t start = 0;
    uint64_t end = 0;
};

class Replay {
public:
    // What is replayed, and how.
    Chain chain;
    CompareRules rules;
    bool viewer = false;
    // Whether ZTP_REPLAY_DIRMOD replaced a restore's recorded direction
    // letters: the replay then played something else than the recording.
    bool dirmodReplaced = false;
    // The replay feeds and compares nothing more (the preview's picture was
    // taken).
    bool ended = false;
    // The headless check gave its verdict (it gives one), and whether it
    // failed for a reason of its own.
    bool finished = false;
    bool ownFailure = false;
    // A restore that begins a later file of a play in several loads the save
    // that file carries first, apart (probing), and the state it restores
    // (probeState, once probed) must be the one the replay's own save
    // restores.
    bool probing = false;
    bool probed = false;
    uint32_t probeState = 0;

    // The record cursor: the index of the next record to consume.
    uint64_t next = 0;
    int updatesMatched = 0;
    // The number of the last save made during the replay.
    int saveNumber = 0;
    // What the driver or the viewer must do before the next update: redo a
    // save the player made between two updates, load a save.
    bool wantBetweenSave = false;
    int wantRestore = 0;
    // The headless driver's update count, and its value at the last
    // progress.
    int driverFrame = 0;
    int lastProgressFrame = 0;
    // The events the game reported during the current update.
    std::vector<std::string> tickEvents;
    bool inTick = false;
    int segments = 0;
    int deaths = 0;
    int winTick = -1;
    int winTimer = 0;
    int winMatched = 0;
    // The save the last restore loaded, and the direction letters applied.
    int lastRestore = 0;
    std::string lastRestoreDirMod;
    // The level file the replay plays; a save loaded while it runs plays
    // on it, whatever level path the save names. Empty before it is written.
    std::string levelFile;

    // The viewer's: why the playback stopped (empty while it runs), whether
    // it reached its end or its win, whether the next level start is the
    // run's start, the path, the level bytes that came with the run, who
    // played it and the ticks along the path.
    std::string stopped;
    bool done = false;
    bool expectStart = false;
    std::vector<ViewerStep> path;
    int step = 0;
    // The level's bytes: kept in levelOwned, or where the check's input lies
    // (SetLevel and ViewLevel set both).
    std::string_view level;
    std::string levelOwned;
    std::string player;
    int length = 0;

    // What the check met on the way, told after its verdict.
    std::vector<std::string> notes;
    int notesDropped = 0;
    // The index of the last restore of each save number (found once).
    std::map<int32_t, uint64_t> lastRestoreAt;
    bool restoresPlanned = false;
    // Process CPU seconds when the recorded level started; -1 before.
    double levelStartCpu = -1.0;

    // What the check read: the SHA-256 of the recording and of each earlier
    // file of its play, where the level copy was read (its bytes are
    // `level`), and what the copy is against the header.
    std::string recordingSha256;
    std::vector<Verdict::Input> earlier;
    std::string levelShown;
    bool levelMatched = false;
    LevelMatch levelMatch;
    // A play in several files: the checked file's bytes, and why it is to
    // be verified from the save it carries alone after all ("" while not):
    // the save it carries isn't the one the file before made there.
    std::string_view checkedBytes;
    std::string checkedOwned;
    std::string restartAlone;
    // The page the header names was looked at, before the first update.
    bool pageLooked = false;
    // What the checked recording noted of its saves, by number: a
    // re-recording notes the same, so the files after it check with it.
    std::map<int32_t, std::string> notedSaves;

    void SetLevel(std::string bytes) {
        levelOwned = std::move(bytes);
        level = levelOwned;
    }
    void ViewLevel(std::string_view bytes) {
        levelOwned.clear();
        level = bytes;
    }

    const ReplayRecordList& Records() const { return chain.play.records; }
    ReplayRecordList& Records() { return chain.play.records; }
    std::string Header(const char* key, const char* fallback = "") const { return chain.play.Header(key, fallback); }
    const std::string& Name() const { return chain.play.name; }
    // The verdict of the replay as it stands, passed or not, with message.
    Verdict MakeVerdict(bool passed, const std::string& message) const;
};
