#pragma once
// Each of the player's levels keeps a publishing record beside it
// ("sandbox://PUBLISHING64\<name>.txt", key=value lines): the published
// ("live") version, a submitted one awaiting the service ("upload"), the
// service's last refusal reason and the won test play. The companions (the
// record, the validation recording, the editor's undo history and the test
// play's resume save) follow the level through test wins, renames,
// deletions and imports.

#include <string>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_string.h"
#include "game/levels/my_levels.h"

class LevelPublishing {
public:
    // The defaults, then the level's record file when there is one.
    explicit LevelPublishing(const String& name);

    // Fields from record text over the current values (the reader).
    void Read(const std::string& text);
    // The record file's text ("" when the record holds nothing).
    std::string Text() const;
    // Writes the record file, or deletes it when the record holds nothing;
    // false when the file could not be written (LastWriteError says why) or
    // an empty record's file could not be deleted. Under the rule for the
    // player's files: a file that changed since it was read gets this
    // record's changes on top of what it holds now; a file that couldn't be
    // read whole is never written.
    bool Save();
    // Why the record's file couldn't be read whole ("" when it was, or
    // there was none): the record then holds the defaults and is never
    // saved over it.
    const std::string& Unreadable() const { return mUnreadable; }

    // The live id when the live status is "live", else -1.
    int PublishedID() const;
    // 0 nothing, 1 tested, 2 pending with this content, 3 live with it: of
    // the level's file with fingerprint f and SHA-256 sha, tested when the
    // game's check passed its test recording on that file (LevelTestCheck).
    // An entry of an older game's record names its content by the 30-bit
    // hash alone.
    int State(const LevelFingerprint& f, const std::string& sha, bool tested) const;
    // Of the level's file as it is now, tested as the check said (no check
    // is started).
    int State() const;
    // Whether the live entry names this content (the file's SHA-256 and
    // 30-bit hash).
    bool IsLiveContent(const std::string& sha, int contentHash) const;
    // Applies "[ID]..[/ID][STATUS]..[/STATUS][STATUSREASON]..[/STATUSREASON]";
    // true when the record changed.
    bool Heard(const String& text);

    String name;
    int liveID = -1;
    std::string liveStatus;
    int liveWorld = 0;
    std::string liveName;
    long long liveTags = 0;
    int uploadID = -1;
    std::string uploadStatus;
    int uploadWorld = 0;
    std::string uploadName;
    long long uploadTags = 0;
    std::string reason;
    bool reasonShown = false;
    // An older game's tested entry: read and written back, never believed.
    int testedWorld = 0;
    int testedWin = 0;
    bool testedDied = false;
    // The SHA-256s of the published and the submitted content ("" in an
    // older game's record).
    std::string liveSha256;
    std::string uploadSha256;
    // The SHA-256 of the game's own copy of the published version, where the
    // game wrote it other than the service holds it (under this level's
    // name); "" when the copy is the service's bytes.
    std::string liveCopySha256;
    // A publish the game handed to the pages whose answer it hasn't heard:
    // the key the service keeps one upload under (sent again with every
    // try, so that the service takes no second copy) and the SHA-256 of the
    // content it carries.
    std::string sendKey;
    std::string sendSha256;

private:
    // What the record's file held when it was read: its stamp, its path and
    // the record's text then (what Save's changes are made against).
    FileStamp mStamp;
    std::string mReadPath;
    std::string mReadText;
    std::string mUnreadable;
};

// What the game's check says now of a level's test recording (its
// validation recording) played on the level's file: none (no recording),
// being checked, passed with a win (the check's win update and whether the
// robot died), or not (why, in words). Kept by the SHA-256s of both files.
struct TestCheck {
    enum Kind { kNone, kChecking, kPassed, kFailed };
    Kind kind = kNone;
    int winUpdate = 0;
    bool died = false;
    std::string why;
};
// The verdict for the level's files as they are now; one not known yet is
// checked in the background when start is true (PublishingChecksUpdate).
TestCheck LevelTestCheck(const String& name, bool start = true);
// Runs the checks asked for, one at a time; true when one decided since the
// last call (what the pages show of the levels may have changed).
bool PublishingChecksUpdate();

// Publish: the game checks the level's test recording on the level's bytes
// as they are now, and hands the pages exactly those bytes with the key of
// the upload. Asked again while the check runs, it answers kChecking.
struct PublishFiles {
    std::string level;
    std::string recording;
    std::string key;
};
enum class PublishAnswer { kChecking, kReady, kRefused };
PublishAnswer PublishingPrepare(const String& name, PublishFiles* files, std::string* why);
// The service took the level sent with key as id: the record's upload entry
// names it and the content sent. False (why says why) for a key the game
// didn't hand out, or a record that couldn't be saved.
bool PublishingSent(const String& name, int id, const std::string& key, std::string* why);
// Download mine: whether bytes are the content the record's entry of id
// (the live or the submitted version) names, by its SHA-256 (by the 30-bit
// hash in an older game's record); false for an id of neither entry.
bool IsPublishedContent(const LevelPublishing& record, int id, const std::string& bytes);
// Whether the level's file holds the content of that entry (no edits since
// it was sent): by SHA-256, or by the 30-bit hash, name and tags of an older
// game's record.
bool HoldsPublishedContent(const LevelPublishing& record, int id);
// The level's file (its name written inside) and undo history as a new
// level named copy; whether it was written.
bool KeepLevelAsCopy(const String& name, const String& copy);
// Tests: the known verdicts and the checks forgotten.
void ResetPublishingChecksForTests();

// Record numbers: leading blanks, a sign and digits, clamped to the type's
// range; 0 without digits.
int RecordInt(const std::string& value);
long long RecordInt64(const std::string& value);

// A win while the editor's test runs and a recording is made: the
// recording waits in gPlazaro until the recorder has finished it.
void PublishingTestWon(int winUpdate, bool died);
// Once the waiting recording is finished: when it is a play a check passes
// whole up to its win, of the level's content as it is now (by SHA-256), it
// becomes the level's validation recording (and the verdict is known for
// the page); otherwise nothing is stored and TakeTestWinFailure says why.
void HarvestTestWin();
// Why the last test win harvested wasn't kept (empty when it was), once.
std::string TakeTestWinFailure();
// Moves the record, the validation recording and the undo history to the new
// name (each old file goes once its copy is written) and deletes the old
// name's test save.
void PublishingRenamed(const String& oldName, const String& newName);
// Copies a file that holds at least one byte; whether the target now holds
// them (true for an empty or missing source, which writes nothing).
bool CopyPublishingFile(const String& from, const String& to);
// Deletes the record, the validation recording, the undo history and the
// test save.
void PublishingTrashed(const String& name);
// A downloaded community level stored for editing: a fresh record in the
// live state for id > 0.
void PublishingCopiedToEdit(const String& name, int id, const std::string& serviceSha256 = std::string());
// Stores downloaded level bytes under the name; bytes that don't read as a
// level change nothing. Whether the level was stored.
bool PublishingImport(const String& name, const std::string& bytes, int id, bool reset);
