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
    // The header's sharing ids (0 when it names none): the level's id in
    // the game's listing and its id on the service.
    long long levelId = 0;
    long long sharingId = 0;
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
    // The SHA-256 of every input the check read (64 lower-case hexadecimal
    // digits): the recording, each earlier file of its play (by name), and
    // the level copy ("" when none was read).
    std::string recordingSha256;
    struct Input {
        std::string name;
        std::string sha256;
    };
    std::vector<Input> earlier;
    std::string levelSha256;
    // The recording names its level by SHA-256 (not only by the 30-bit hash
    // of an older game's recording), and the copy was that level.
    bool levelNamedBySha256 = false;
    // The built-in level the header names, and whether the copy is that
    // level byte for byte.
    std::string builtin;
    bool isBuiltin = false;
    // Why it failed (difference lines after a newline each), and whether for
    // a reason of the check's own (its files, its end), not the recording's.
    std::string message;
    bool ownFailure = false;

    // Not a readable recording (exit status 2): the refusal is the message.
    bool unreadable = false;

    bool Won() const { return winTick >= 0; }
    // 0 passed, 3 from a save, 4 altered, 1 failed, 2 a recording that
    // can't be read.
    int ExitStatus() const;
    // The report's lines, each beginning "REPLAY ".
    std::string Report() const;
};

// The verdict in its fixed machine-readable form (a protobuf message), as a
// check hands it to the game that runs it: the kind, the SHA-256 of every
// input read, the win update, timer and deaths, the reason.
std::string EncodeVerdict(const Verdict& verdict);
// That form read back; false (why in *why) for bytes that are not one,
// among them a field that stands once given twice.
bool DecodeVerdict(const std::string& bytes, Verdict& out, std::string* why = nullptr);

// The most a verdict's form takes.
inline constexpr size_t kMostVerdictBytes = 1u << 20;
// The verdict as a check sends it: the form's length (4 bytes, least
// significant first), then the form.
std::string FrameVerdict(const Verdict& verdict);
// Exactly one framed verdict: false (why) for a short frame, bytes after it,
// or a form that is no verdict.
bool ReadFramedVerdict(const std::string& bytes, Verdict& out, std::string* why = nullptr);
