#pragma once
// What a check decided of a recording: the value its report prints, its
// exit status tells, its re-recording and the game's sender and tested-win
// step read.

#include <string>
#include <vector>

struct Verdict {
    enum Kind {
        kNone,      // no verdict yet
        kPassed,    // the play verified whole, from the level's start
        kFromSave,  // verified from the save the file carries, and only from there
        kAltered,   // replayed to its end with an option that changes the replay
        kFailed,
    };
    Kind kind = kNone;
    std::string file;  // the checked file's name
    // The header's, as a report shows them.
    std::string title;
    std::string author;
    std::string plazaroId;
    std::string seed;
    int updatesMatched = 0;
    int segments = 0;
    // The World's tick counter at the win, and the updates matched then;
    // -1 and 0 without a win.
    int winTick = -1;
    int winMatched = 0;
    // The level timer after the winning update.
    int winTimer = 0;
    int deaths = 0;
    int physics = -1;  // the World's physics version; -1 without a World
    // From a save: the save the file carries, and why the play before it
    // isn't verified.
    int carriedSave = 0;
    std::string chainBreak;
    // A play through several files: their names in play order, and the one
    // a failure stopped in.
    std::vector<std::string> files;
    std::string stoppedIn;
    // What an altered replay changed.
    std::string altered;
    // What the check met on the way (a restore's drip bosses), and how many
    // more there were.
    std::vector<std::string> notes;
    int notesDropped = 0;
    // What the re-recording did ("" when nothing was recorded).
    std::string recordedAgain;
    // Why it failed (difference lines after a newline each), and whether for
    // a reason of the check's own (its files, its end), not the recording's.
    std::string message;
    bool ownFailure = false;

    bool Won() const { return winTick >= 0; }
    // 0 passed, 3 from a save, 4 altered, 1 failed (2, a recording that
    // can't be read, is the reader's).
    int ExitStatus() const;
    // The report's lines, each beginning "REPLAY ".
    std::string Report() const;
};

// A report that Verdict::Report printed, read back; false when the text
// holds none.
bool ReadVerdictReport(const std::string& text, Verdict& out);
