#pragma once
// Recordings and their replay: the recorder hooks the World and the Game
// call, the writer of recording files (format 4), the readers of formats 2
// (text), 3 and 4, and the verifier that re-runs a recording tick by tick.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/kesp_string.h"
#include "game/levels/game_services.h"
#include "game/replay/check_input.h"
#include "game/replay/recording.h"
#include "game/replay/replay_chain.h"
#include "game/replay/replay_records.h"
#include "game/replay/replay_session.h"
#include "game/replay/replay_verdict.h"

class World;
namespace OS_Core {
class FileLock;
}

// Opens the recording at path for the headless check: reads it, the files
// it goes on from beside it and its level copy (beside it, or the one
// ZTP_REPLAY_LEVEL names), each once; nothing is read from disk for the
// check afterwards. Null with its refusal printed (one line beginning
// "REPLAY ") and handed over as the verdict.
std::unique_ptr<Replay> ReplayOpen(const std::string& path);
// Opens the check of what it was handed: the same check, of those bytes.
std::unique_ptr<Replay> ReplayOpenInput(const CheckInputView& input);

// The replay the recorder's hooks feed and compare now: the one the check's
// driver or the viewer that owns it bound to the recorder's table in force
// (null when none is bound, or the table is no recorder's).
Replay* ReplayNow();
// Binds replay (owned by the caller) to the recorder's table in force; null
// unbinds.
void BindReplay(Replay* replay);
// Hands the verdict in its machine-readable form to the descriptor that
// ZTP_REPLAY_VERDICT names (a check the game runs), and closes it.
void HandVerdict(const Verdict& verdict);
// Keeps that descriptor from whatever the check starts.
void KeepVerdictDescriptor();

// ---- the replay viewer's back end ----
// Opens a downloaded run (id, player, recording bytes, level bytes; an empty
// level is read from the level copy beside id) for watching: the viewer's
// replay, for the viewer to hold and bind; null when refused. A recording
// that carries its save is watched from it, or, with besideOthers (id is a
// local file), from the level's start when the recordings before it are
// beside it.
std::unique_ptr<Replay> ReplayOpenViewer(const std::string& id, const std::string& player, const std::string& recording,
                                         const std::string& level, bool besideOthers = false);
// Why the last ReplayOpenViewer refused its run (kViewerOpened when it
// opened it).
enum ViewerRefusal {
    kViewerOpened = 0,
    kViewerUnreadable = 1,  // not a recording, or its path can't be planned
    kViewerNoLevel = 2,     // no level copy, built-in or per-user level of it
    kViewerOtherPhysics = 3,
    kViewerOldTouch = 4,    // touch controls before recordings held actions
    kViewerOtherLevel = 5,  // the level that came with it is not the recording's
};
ViewerRefusal ReplayViewerRefusal();
// Plans the viewer's path over the replay's records: only the attempts that
// lead to the end of the recording. False (with a line for an unknown
// restore) when it cannot.
bool PlanViewerSteps();
// The ticks the planned path plays.
int CountViewerLength();
void ReplayViewerRewind();
// Unbinds the viewer's replay (its owner lets it go).
void ReplayViewerClose();
// A viewer's replay runs (the recorder's table answers ReplayViewing with
// it).
bool ReplayViewerOpen();
std::string ReplayViewerStopped();
bool ReplayViewerDone();
// The watched run's win has been played (a run that was left ends without).
bool ReplayViewerWon();
int ReplayViewerLength();
int ReplayViewerPosition();
// The number of the next save event from the cursor on, before an 'X'
// record; 0 for none.
int ReplayViewerNextSave();

// ---- the verifier's hooks ----
// A replay runs (one is bound and not ended).
bool ReplayActiveNow();
void ReplayLevelStarted(World* world);
void ReplayWorldUpdateStart(World* world);
bool ReplayActions(World* world, uint32_t* mask);
void ReplayKeys(unsigned char* keys);
void ReplayEvent(World* world, const char* name);
void ReplayEndTick(World* world);
String ReplaySaveIdentity(int* number);
void ReplaySaved(const String& name);
// A save was loaded (savePath, a virtual path, holds it): checked against
// the recording.
void ReplayRestored(World* world, const std::string& savePath);
int ReplayLastRestore(std::string* dirmod);
void ReplayRedoBetweenSave();
void ReplayCheckStall();
std::string_view ReplayLevelCopy();
// The level copy beside the recording: "levels/<level_hash>.quorlet" when it
// exists, else the header's "level_copy", both in the recording's folder.
std::string LevelCopyPath();
// "replay_<tag>_<n>.sav": the headless check's saves.
std::string ReplaySaveFileName(int n);
std::string ReplayFileName();
std::string ReplayHeader(const char* key, const char* fallback);
// A header's "resolution", "%dx%d" (the camera's width and the page's
// height) with both numbers above 0 and at most the largest window side
// (OS_Core::kLargestWindowSide); false leaves the
// outputs alone.
bool ParseReplayResolution(const std::string& text, int* width, int* height);
// Whether a page of width x height (a header's "resolution") is one the
// game's window makes: the window is at least 569 x 320, and the page is
// 320 high and as wide as the window at that height, or 569 wide and as high
// as the window at that width when the window is narrower (no side above the
// largest window side, OS_Core::kLargestWindowSide).
bool ReplayPageIsMade(int width, int height);
// Whether level (bytes of a level file, shown as path) is the level the
// recording's header names: its content hash is the header's level_hash;
// false (the replay ended with its report, or the viewer stopped) when not.
bool ReplayLevelOfTheRecording(std::string_view level, const std::string& path);
// Whether the save at `save` (a recording's carried save, written there, a
// virtual path) is of the level the recording's header names; false (the
// replay ended with its report, or the viewer stopped) when not.
bool ReplayCarriedSaveOfTheLevel(const std::string& save);
// A restore that begins a later file of a play in several is wanted next:
// the save that file carries is loaded first, apart, from path (a virtual
// path), before the replay's own save. Starts it: writes that save there as
// a working file; false when no such restore is next, or the save can't be
// written (the replay then ended).
bool ReplayStartCarriedProbe(const std::string& path);
// After the carried save at path was loaded (or not): removes it; false
// (the replay ended) when it was not restored.
bool ReplayEndCarriedProbe(const std::string& path);
// The checked file of a play in several, to be verified from the save it
// carries alone (the save isn't the one the file before made there): the
// replay starts again as its alone, from that save. False when it can't.
bool ReplayRestartAlone();
// The level a save made while a replay runs records, as the save the
// player made at that point recorded it: the recorded level path and its
// content hash. False while no replay runs.
bool ReplaySaveLevel(String* levelPath, int* contentHash);
// Ends the replay: the headless check's report (its verdict, the exit
// status), before which its working files (its level copies and saves) go;
// in the viewer the stop text (a failure) or the end (a pass).
void ReplayFinish(bool passed, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Ends a check that couldn't read what it was handed: failed for a reason
// of its own, with its report and verdict.
void ReplayFinishUnopened(const std::string& message);
// Ends the replay failed for a reason of the check's own (its files, its
// end before the recording's), not the recording's: the report says so, and
// no verdict on the run is read from it.
void ReplayFinishOwnFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
bool ReplayNoteWorkingFile(const std::string& path, std::string_view bytes);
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
// Unbinds the replay running, if any, and forgets the working files (tests).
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
// A save is made (bytes: the save's, noted by their SHA-256 with its event;
// empty when they are not made).
void Rec3Saved(World* world, const std::string& bytes);
void Rec3LevelEnded(World* world);
void Rec3EndSegmentAs(const char* reason);
// Writes what a replay recorded again (QVX_RECORDINGS set), once its check
// passed: its level copy, then the recording, under the replayed file's name
// or the first NAME-N free and not taken by another check. Answers what was
// done, for the check's report ("" when nothing was recorded).
std::string Rec3WriteReplayRecording();
std::string Rec3LastFinishedName();
// Why the play recorded now is not one recording from its level's start,
// which a best time rests on: it went on from a save that isn't byte for
// byte the one the game made (or the game couldn't tell); "" when it is.
std::string Rec3PlayNotWhole();
std::string Rec3OpenNameNow();
// Keeps a copy of the level file at levelPath, whose content hash is
// levelHash, beside the recordings ("levels/<hash>.quorlet", or ".nubbo" for
// an old-format file), as a community win's check plays on it; an existing
// copy is kept. False when it can't be made.
bool Rec3KeepLevelCopy(const std::string& levelPath, uint32_t levelHash);
// The copy kept of that level beside the recordings; "" when there is none.
std::string Rec3KeptLevelCopy(uint32_t levelHash);
// Whether world's play is being written into a recording now.
bool Rec3Recording(const World* world);
// Whether a segment of the recording of that name is open now: its file
// doesn't hold it yet.
bool Rec3Writing(const std::string& name);
// Forgets the open recording and lets go of its lock (tests, and the tool
// runs that end at once).
void Rec3Reset();
// The bytes of the open recording written so far (tests, benchmarks).
const std::string& Rec3FileBytes();
// Whether a recording's bytes hold save number: a segment with that save
// event among the updates it has, the one a check of the file makes again;
// *digest then the SHA-256 of the save's bytes noted with it (empty when
// none was: a file of an older game). False for bytes that are no readable
// recording.
bool Rec3HoldsSave(const std::string& bytes, int number, std::string* digest = nullptr);
// The SHA-256 each save of a protobuf recording's bytes noted (32 bytes), by
// the save's number; none for a save that noted none.
std::map<int32_t, std::string> Rec3NotedSaves(std::string_view bytes);
// What the recording a replay plays noted of its save of that number (""
// when none): what a re-recording of it notes there.
std::string ReplayNotedSave(int number);
// The SHA-256 (32 bytes) by which the recording a replay plays names its
// level; "" when it names it by the 30-bit hash alone.
std::string ReplayNamedLevelSha256();
// The header message of a recording's bytes; false when it has none.
bool Rec3HeaderOf(const std::string& bytes, std::string& header);
// Why the last write of recording name failed, in words; empty when it did
// not (or another recording was written since).
std::string Rec3WriteFailure(const std::string& name);
// The content hash of the level a recording's header names; false when the
// bytes hold no header with one.
bool Rec3LevelOf(const std::string& bytes, uint32_t* levelHash);

// ---- the hooks ----
// The recorder's answers to the World and the Game; the application's table
// derives from this one and supplies the application values below.
class RecorderServices : public GameServices {
public:
    RecorderServices* AsRecorder() override { return this; }
    void RecorderLevelStarted(World* world, const String& path, bool versionOne) override;
    void RecorderLevelResumed(World* world) override;
    void RecorderWorldUpdateStart(World* world) override;
    void RecorderBeginTick(World* world) override;
    bool RecorderReplayActions(World* world, uint32_t* mask) override;
    void RecorderActions(World* world, uint32_t mask) override;
    void RecorderEvent(World* world, const char* name) override;
    void RecorderEndTick(World* world) override;
    String RecorderSaveIdentity(int* saveNumber) override;
    void RecorderSaved(const String& path, const std::string& bytes) override;
    bool RecorderSaveLevel(String* levelPath, int* contentHash) override {
        return ReplaySaveLevel(levelPath, contentHash);
    }
    void RecorderSaveWritten(const String& path, const char* failure) override;
    bool RecorderWritesSave(const String& path) override;
    bool RecorderWritesWorkingSave(const String& path, const char* bytes, int count) override;
    void RecorderLoadedIdentity(const String& name, int saveNumber) override;
    String RecorderRestoredLevel(const String& saved) override;
    std::string RecordingWriteFailure(const std::string& name) override { return Rec3WriteFailure(name); }
    bool RecordingLevel(const std::string& bytes, uint32_t* levelHash) override {
        return Rec3LevelOf(bytes, levelHash);
    }
    void RecorderLevelEnded(World* world) override;
    void RecorderFinishPlay(World* world) override;
    bool RecorderRecordingFull(World* world) override;
    void RecorderRecordingEnds(World* world) override;
    bool ReplayActive() override;
    bool RecordingBeingWritten(const std::string& name) override { return Rec3Writing(name); }
    bool RecordingKeepLevelCopy(const std::string& path, uint32_t levelHash) override {
        return Rec3KeepLevelCopy(path, levelHash);
    }
    std::string RecordingKeptLevelCopy(uint32_t levelHash) override { return Rec3KeptLevelCopy(levelHash); }
    std::unique_ptr<RunCheck> StartRunCheck(std::string bytes, const std::string& name,
                                            const std::string& level) override;
    std::string Rec3Folder() override;
    std::string PlayNotWhole() override;
    std::string Rec3OpenName() override;
    std::string Rec3LastFinished() override;
    // The replay viewer's run: watched, and by whom.
    bool ReplayViewing() override;
    String ReplayViewerPlayer() override;

    // The replay the hooks feed and compare: owned by the check's driver or
    // the viewer, which binds it while it runs; null when none.
    void BindReplay(Replay* replay) { mReplay = replay; }
    Replay* BoundReplay() const { return mReplay; }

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

private:
    Replay* mReplay = nullptr;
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
