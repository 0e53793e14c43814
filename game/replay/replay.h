#pragma once
// Recordings and their replay: the recorder hooks the World and the Game
// call, the writer of recording files (format 4), the readers of formats 2
// (text), 3 and 4, and the verifier that re-runs a recording tick by tick.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/kesp_string.h"
#include "game/levels/game_services.h"
#include "game/replay/replay_records.h"

class World;
namespace OS_Core {
class FileLock;
}

// ---- records of a recording being replayed ----
extern ReplayRecordList gReplayRecords;
extern std::map<std::string, std::string> gHeader;
extern std::string gReplayPath;
extern std::string gReplayDir;
extern std::string gReplayName;
extern bool gReplayOn;
extern bool gReplayActions;
// The save a recording carries: the bytes of the resume save its first
// segment restores, when the play before it is in another file or none
// (gHeader's "carried_from" names the recording that save named). Empty for
// a recording that begins at the level's start.
extern std::string gReplayCarriedSave;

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
// Largest recording file ReplayOpen reads.
inline constexpr int64_t kMaxRecordingBytes = int64_t{64} << 20;

// A regular file of at most kMaxRecordingBytes read whole into *bytes; false
// (and *bytes empty) when it can't be opened or read, or is larger (refused
// unread where its size shows it; then *tooLarge is set when given).
bool ReadBoundedFile(const std::string& path, std::string* bytes, bool* tooLarge = nullptr);

bool ReplayOpen(const std::string& path);
bool LoadRecording3(const char* bytes, size_t size);
// Whether the header's physics version (absent: 1) is this game's, 1; false
// with a line when it is not.
bool ReplayPhysicsKnown();

// A recording that carries its save goes on from a play in the recording its
// header's "carried_from" names, beside it; that one may carry its own.
// Followed back to a recording that starts at the level's start, they are
// one play, which a check plays whole.
struct ReplayLink {
    std::string name;    // the file's name
    uint64_t first = 0;  // the index of its first record
};
// The files of a play in several, in play order, when gReplayRecords holds
// them all (the checked one last); empty for a play in one file.
extern std::vector<ReplayLink> gReplayLinks;
// Why a recording that carries its save is checked from it alone: the
// recordings before it are not there whole. Empty otherwise.
extern std::string gReplayChainBreak;
// Most files one play is followed through.
inline constexpr size_t kMaxChainFiles = 16;
// For a recording loaded that carries its save (its bytes given): its play
// from the level's start when the recordings before it are there, each
// holding the save the next starts from, of the same level and form
// (gReplayLinks filled, the carried save dropped); else, with the reason in
// gReplayChainBreak, the recording alone as it was. Answers whether the play
// is whole.
bool ReplayFollowChain(const std::string& bytes);
// Text from a file as a report shows it: control bytes as "\xNN", at most
// `most` bytes (cut at a character's start, "..." after).
std::string ReplayShown(const std::string& text, size_t most = 200);

// ---- the verifier ----
extern bool gViewer;
extern uint64_t gReplayNext;
extern int gReplayUpdatesMatched;
extern int gReplaySaveNumber;
extern bool gReplayWantBetweenSave;
extern int gReplayWantRestore;
extern int gReplayDriverFrame;
extern int gReplayLastProgressFrame;
extern std::vector<std::string> gTickEvents;
extern std::string gViewerStopped;
extern bool gViewerDone;
extern bool gViewerExpectStart;
extern int gSegments;
extern int gReplayDeaths;
extern int gWinTick;
extern int gWinTimer;
extern int gLastRestore;
extern std::string gLastRestoreDirMod;
// The replay viewer's play path: steps of [start record, end record].
struct ViewerStep {
    uint64_t start = 0;
    uint64_t end = 0;
};
extern std::vector<ViewerStep> gViewerPath;
extern int gViewerStep;
extern std::string gViewerLevel;

// ---- the replay viewer's back end ----
// The player whose run is watched, and the ticks along the whole path.
extern std::string gViewerPlayer;
extern int gViewerLength;
// Opens a downloaded run (id, player, recording bytes, level bytes; an empty
// level is read from the level copy beside id) for watching. A recording that
// carries its save is watched from it, or, with besideOthers (id is a local
// file), from the level's start when the recordings before it are beside it.
bool ReplayOpenViewer(const std::string& id, const std::string& player, const std::string& recording,
                      const std::string& level, bool besideOthers = false);
// Why the last ReplayOpenViewer refused its run (kViewerOpened when it
// opened it).
enum ViewerRefusal {
    kViewerOpened = 0,
    kViewerUnreadable = 1,  // not a recording, or its path can't be planned
    kViewerNoLevel = 2,     // no level copy, built-in or per-user level of it
    kViewerOtherPhysics = 3,
    kViewerOldTouch = 4,  // touch controls before recordings held actions
};
ViewerRefusal ReplayViewerRefusal();
// Plans gViewerPath over gReplayRecords: only the attempts that lead to the
// end of the recording. False (with a line for an unknown restore) when it
// cannot.
bool PlanViewerSteps();
// The ticks the planned path plays.
int CountViewerLength();
void ReplayViewerRewind();
void ReplayViewerClose();
// gReplayOn and gViewer (the recorder's table answers ReplayViewing with it).
bool ReplayViewerOpen();
std::string ReplayViewerStopped();
bool ReplayViewerDone();
// The watched run's win has been played (a run that was left ends without).
bool ReplayViewerWon();
int ReplayViewerLength();
int ReplayViewerPosition();
// The number of the next save event from gReplayNext on, before an 'X'
// record; 0 for none.
int ReplayViewerNextSave();

bool ReplayActiveNow();
void ReplayLevelStarted(World* world);
void ReplayWorldUpdateStart(World* world);
bool ReplayActions(World* world, uint32_t* mask);
void ReplayKeys(unsigned char* keys);
void ReplayEvent(World* world, const char* name);
void ReplayEndTick(World* world);
String ReplaySaveIdentity(int* number);
void ReplaySaved(const String& name);
void ReplayRestored(World* world);
int ReplayLastRestore(std::string* dirmod);
void ReplayRedoBetweenSave();
void ReplayCheckStall();
std::string ReplayLevelCopy();
// The level copy beside the recording: "levels/<level_hash>.quorlet" when it
// exists, else the header's "level_copy", both under gReplayDir.
std::string LevelCopyPath();
// "replay_<tag>_<n>.sav": the headless check's saves.
std::string ReplaySaveFileName(int n);
std::string ReplayFileName();
std::string ReplayHeader(const char* key, const char* fallback);
// The level file a replay plays (the check's level copy, the viewer's level
// file); a save loaded while it runs is played on it, whatever level path the
// save names. Empty before the replay has written it.
extern std::string gReplayLevelFile;
// Whether the save at `save` (a recording's carried save, written there) and
// the level file `level` (virtual paths) are both of the level the
// recording's header names; false (the replay ended with its report, or the
// viewer stopped) when either is not.
bool ReplayCarriedSaveOfTheLevel(const std::string& save, const std::string& level);
// The headless check's report; before the process ends the check's working
// files (its level copies and saves) go.
void ReplayFinish(bool passed, const char* format, ...);

// ---- the saves a replay redoes ----
// Most saves the headless check keeps at once for restores still to come.
inline constexpr int kMaxKeptSaves = 16;
// Finds which of the recording's saves a later restore loads: only those are
// written. False, with one line, when more than kMaxKeptSaves of them would
// wait at once (the check then refuses the recording as unreadable).
bool ReplayPlanSaves();
// Whether the save the game is about to make at path (a virtual path) is
// written: while a replay runs only one that a later restore loads is (the
// others are numbered and told, not written). A written one is noted as a
// working file first.
bool ReplayWritesSave(const std::string& path);

// ---- working files ----
// Every file a replay (the check or the viewer) writes into the per-user
// folder is named with the process's tag and noted first in the process's
// note "sandbox://replay_working_<tag>.txt", which it holds locked while it
// runs; they go when the replay ends, and a later start sweeps what a note
// whose lock is free lists. So checks and viewers side by side in one folder
// never meet each other's files.
// The process's tag: its process id, or "<pid>-<n>" while another process
// (of another PID namespace) holds the note of that id. Taking it takes the
// note, sweeping first what an ended process left under its name.
std::string ReplayWorkingTag();
// A level written at path with bytes: removed only while it still holds them.
// Every working file is named "replay..." right in the per-user folder; a
// note's line naming any other file is not swept. False when the note can't
// be taken or written: the file must not be written then (a replay killed
// afterwards would leave it for good), and ReplayWorkingNoteError says why.
bool ReplayNoteWorkingFile(const std::string& path, const std::string& bytes);
// A save under a replay's own name, removed whatever it holds; false as
// above.
bool ReplayNoteWorkingSave(const std::string& path);
std::string ReplayWorkingNoteError();
// The errno value of the note's write that failed, when that was why (else 0).
int ReplayWorkingNoteWriteError();
// Saves noted and not removed yet; whether path is noted so.
int ReplayWorkingSaves();
bool ReplayWorkingFileNoted(const std::string& path);
// Removes one working file now (a save no later restore loads).
void ReplayDropWorkingFile(const std::string& path);
// Writes a working file (a virtual path) in place, without waiting for the
// disk: a file cut short by a crash is swept with the others. False, with a
// line on standard error (and why in words in *why), when it cannot be
// written.
bool ReplayWriteWorkingFile(const std::string& path, const char* bytes, size_t count, std::string* why = nullptr);
// Removes every working file of this process, then its note, and lets its
// lock go.
void ReplayRemoveWorkingFiles();
// Forgets them and lets the note's lock go, removing nothing (tests).
void ReplayForgetWorkingFiles();
// Removes what the notes whose lock is free list (levels only while they
// hold what was written), then those notes; the notes of running processes
// and what they list stay. Answers the files removed.
int ReplaySweepWorkingFiles();
// Whether the real path of a lock held still names the file locked (a sweep
// or a holder letting go may remove it between its opening and its locking:
// a lock on a file no name leads to excludes nobody).
bool ReplayLockStillNamed(const OS_Core::FileLock& lock);
// Whether path is a virtual path in the folder its scheme names
// ("sandbox://", "data://"), never above it: it begins with scheme and holds
// no ".." and no control character.
bool ReplayPathWithin(const std::string& path, const char* scheme);
// The headless check's recorded level starts (with "ZTP_REPLAY_CPU" set the
// report adds the process's CPU time then and at the end on standard error).
void ReplayNoteLevelStart();
// Words at single blanks (empty words dropped).
std::vector<std::string> ReplaySplit(const std::string& text);
// Empties every list and resets every variable of the verifier and the
// readers (tests, and a viewer that opens another run).
void ReplayReset();

// How a headless check ends the process: flush, then exit without
// destructors. Tests replace it.
extern void (*gReplayExit)(int code);

// ---- the writer ----
std::string Rec3FolderNow();
void Rec3LevelStarted(World* world, const String& path, bool versionOne);
// Continues the recording a resume save names (name, saveNumber) with a new
// segment when it can; otherwise the play goes into a new recording of the
// level that carries the save's bytes (read from savePath, a virtual path),
// and the game log says why. levelPath is the level's, for the header of a
// new file that nothing else gives.
void Rec3LevelResumed(World* world, const std::string& name, int saveNumber, const std::string& dirmod,
                      const std::string& savePath, const String& levelPath);
// Whether world's recorded play, between two updates, has a recording that
// could take no more updates and still be read whole: the play is then to
// be saved and resumed from that save, its recording going on in a new file
// that carries it.
bool Rec3RecordingFull(const World* world);
void Rec3WorldUpdateStart(World* world);
void Rec3BeginTick(World* world);
void Rec3Actions(World* world, uint32_t mask);
void Rec3Event(World* world, const char* name);
void Rec3EndTick(World* world);
std::string Rec3SaveIdentity(World* world, int* number);
void Rec3Saved(World* world);
void Rec3LevelEnded(World* world);
void Rec3EndSegmentAs(const char* reason);
// Writes what a replay recorded again (QVX_RECORDINGS set), once its check
// passed: its level copy, then the recording, under the replayed file's name
// or the first NAME-N free and not taken by another check. Answers what was
// done, for the check's report ("" when nothing was recorded).
std::string Rec3WriteReplayRecording();
std::string Rec3LastFinishedName();
std::string Rec3OpenNameNow();
// Whether world's play is being written into a recording now.
bool Rec3Recording(const World* world);
// Forgets the open recording (tests).
void Rec3Reset();
// The bytes of the open recording written so far (tests, benchmarks).
const std::string& Rec3FileBytes();
// Whether a recording's bytes hold save number: a segment with that save
// event among the updates it has, the one a check of the file makes again.
// False for bytes that are no readable recording.
bool Rec3HoldsSave(const std::string& bytes, int number);
// The header message of a recording's bytes; false when it has none.
bool Rec3HeaderOf(const std::string& bytes, std::string& header);
// Why the last write of recording name failed, in words; empty when it did
// not (or another recording was written since).
std::string Rec3WriteFailure(const std::string& name);
// The content hash of the level a recording's header names; false when the
// bytes hold no header with one.
bool Rec3LevelOf(const std::string& bytes, uint32_t* levelHash);
// Why a recording's bytes are no play that a check passes whole up to a win
// (a readable recording that begins at the level's start and holds a
// segment that ended won); empty when they are one, *levelHash then the
// content hash of the level it was played on.
std::string Rec3NotAWholeWin(const std::string& bytes, uint32_t* levelHash);

// ---- the hooks ----
// The recorder's answers to the World and the Game; the application's table
// derives from this one and supplies the application values below.
class RecorderServices : public GameServices {
public:
    void RecorderLevelStarted(World* world, const String& path, bool versionOne) override;
    void RecorderLevelResumed(World* world) override;
    void RecorderWorldUpdateStart(World* world) override;
    void RecorderBeginTick(World* world) override;
    bool RecorderReplayActions(World* world, uint32_t* mask) override;
    void RecorderActions(World* world, uint32_t mask) override;
    void RecorderEvent(World* world, const char* name) override;
    void RecorderEndTick(World* world) override;
    String RecorderSaveIdentity(int* saveNumber) override;
    void RecorderSaved(const String& path) override;
    void RecorderSaveWritten(const String& path, const char* failure) override;
    bool RecorderWritesSave(const String& path) override;
    bool RecorderWritesWorkingSave(const String& path, const char* bytes, int count) override;
    void RecorderLoadedIdentity(const String& name, int saveNumber) override;
    String RecorderRestoredLevel(const String& saved) override;
    std::string RecordingWriteFailure(const std::string& name) override { return Rec3WriteFailure(name); }
    bool RecordingLevel(const std::string& bytes, uint32_t* levelHash) override {
        return Rec3LevelOf(bytes, levelHash);
    }
    std::string RecordingNotAWholeWin(const std::string& bytes, uint32_t* levelHash) override {
        return Rec3NotAWholeWin(bytes, levelHash);
    }
    void RecorderLevelEnded(World* world) override;
    void RecorderFinishPlay(World* world) override;
    bool RecorderRecordingFull(World* world) override;
    void RecorderRecordingEnds(World* world) override;
    bool ReplayActive() override;
    std::string Rec3Folder() override;
    std::string Rec3OpenName() override;
    std::string Rec3LastFinished() override;
    // The replay viewer's run: watched, and by whom.
    bool ReplayViewing() override;
    String ReplayViewerPlayer() override;

    // ---- application values the recorder records ----
    // The application's update counter.
    virtual int32_t UpdateCounter();
    virtual void SetUpdateCounter(int32_t value);
    // The page height minus its vertical reserved edge.
    virtual float FullPageHeight() { return 0.0f; }
    // "Controls.UseController".
    virtual bool UseController() { return false; }
    // The scancode bound to recorded key index 0..11 (Left, Right, Up, Down,
    // Jump, Shoot, Rocket, RocketUp, ZoomIn, ZoomOut, Map, Menu); -1 else.
    virtual int InputKey(int index) { return -1; }
};

// The installed table when it is a RecorderServices, else null.
RecorderServices* Recorder();

int RecorderInputKey(int index);
std::string RecorderStateLine(World* world);
using BotActions = uint32_t (*)(World* world);
using BotOnWin = void (*)(World* world);
void RecorderSetBot(BotActions actions, BotOnWin onWin);
bool RecorderBotActive();
// Writes a "Level: " line to the game log only.
void RecorderLog(const char* format, ...);
