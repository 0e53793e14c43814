#pragma once
// Each of the player's levels keeps a publishing record beside it
// ("sandbox://PUBLISHING64\<name>.txt", key=value lines): the published
// ("live") version, a submitted one awaiting the service ("upload"), the
// service's last refusal reason and the won test play. The companions (the
// record, the validation recording, the editor's undo history and the test
// play's resume save) follow the level through test wins, renames,
// deletions and imports.

#include <string>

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
    // an empty record's file could not be deleted.
    bool Save();

    // The live id when the live status is "live", else -1.
    int PublishedID() const;
    // This content was won in a test, and the validation recording is a play
    // of it.
    bool Tested(const LevelFingerprint& f) const;
    // 0 nothing, 1 tested, 2 pending with this content, 3 live with it.
    int State(const LevelFingerprint& f) const;
    int State() const;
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
    int testedWorld = 0;
    int testedWin = 0;
    bool testedDied = false;
};

// Record numbers: leading blanks, a sign and digits, clamped to the type's
// range; 0 without digits.
int RecordInt(const std::string& value);
long long RecordInt64(const std::string& value);

// A win while the editor's test runs and a recording is made: the
// recording waits in gPlazaro until the recorder has finished it.
void PublishingTestWon(int winUpdate, bool died);
// Once the waiting recording is finished: when it is a play a check passes
// whole up to its win, of the level's content as it is now, it becomes the
// level's validation recording and the record remembers that content;
// otherwise nothing is stored and TakeTestWinFailure says why.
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
void PublishingCopiedToEdit(const String& name, int id);
// Stores downloaded level bytes under the name; bytes that don't read as a
// level change nothing. Whether the level was stored.
bool PublishingImport(const String& name, const std::string& bytes, int id, bool reset);
