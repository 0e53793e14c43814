#pragma once
// Community wins: the decision after each win whether its run is sent, the
// wins table, the pending file that keeps unsent wins across restarts, the
// background sender, the messages about a time and the best-times cache.
// Everything here runs on the main thread except the request callbacks,
// which touch only the answers and the cache, under their lock.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_string.h"
#include "game/online/backend.h"

struct Win {
    std::string recording;
    int ticks = 0;
    // 0 waiting, 1 sending, 2 kept, 3 dropped, 4 refused, 5 set aside (kept
    // in the pending file and never sent: it can't be sent as the level's)
    int state = 0;
    int retryTime = 0;
    String reason;
    // The SHA-256 of the content the game downloaded for the level when it
    // was won: the recording must be a play of that content, checked on the
    // level's file of it ("" in a line of an older game, which is set
    // aside).
    std::string levelSha256;
    // The 32-bit hash an older game's line names its level by (0 none);
    // written back as it was read.
    uint32_t levelHash = 0;
    // Why the last try didn't end it (a win tried again), or why it is set
    // aside, in words for Waiting runs ("" none).
    std::string told;
};

// What HighscoreWon reads of the won level.
struct WinFacts {
    int level = -1;           // the community level id (-1: none)
    bool testPlay = false;    // one of the player's own levels
    int ticks = 0;            // the world's level timer
    bool died = false;        // the robot died during the run
    std::string levelPath;    // the level file played
    uint32_t levelHash = 0;   // its content hash
    std::string levelSha256;  // the SHA-256 of the content downloaded for the id
};

void HighscoreWon(const WinFacts& facts);
void HighscoresStart();
int HighscoresWaiting();
void HighscoresDropWaiting();
// Each community level's run the sender holds: those of this session and
// those waiting from earlier ones, by level id. state as Win's; checking:
// its check runs; later: it waits to be tried again; heldBack: it waits for
// a session with a safe address; reason: why the service refused it; told:
// why it is tried again, or set aside, in words.
struct RunOfLevel {
    int level = 0;
    int ticks = 0;
    int state = 0;
    bool checking = false;
    bool later = false;
    bool heldBack = false;
    std::string reason;
    std::string told;
};
std::vector<RunOfLevel> HighscoreRuns();
void SavePending();
// The valid lines of a pending file's text: level, ticks, recording name,
// then the content's SHA-256 (a line of this game) or the 32-bit hash (a
// line of an older game), or neither.
struct PendingLine {
    int level;
    int ticks;
    std::string recording;
    uint32_t levelHash = 0;
    std::string levelSha256;
};
std::vector<PendingLine> ParsePending(const std::string& text);

// What waits, or went, of a community level's runs, for the pages: the
// level's record (state as in Win; -1: no run of it this session or
// waiting from an earlier one), its time and, for one waiting, tried again
// or set aside, why in words.
struct HighscoreRun {
    int level = 0;
    int state = -1;
    int ticks = 0;
    std::string told;
};
HighscoreRun HighscoreRunOf(int level);
// Every run still in the pending file (waiting, sending, set aside), in
// level order.
std::vector<HighscoreRun> HighscoreRunsWaiting();
// The SHA-256s of the level's contents that its waiting runs were won on
// (their files must stay for their checks).
std::vector<std::string> HighscoreContentsWaiting(int level);

class HighscoreSender : public CPU {
public:
    ~HighscoreSender() override;
    void Update() override;
};
extern HighscoreSender* gSender;

struct LevelTimes {
    bool known = false;
    std::vector<BackendHighscore> entries;
};
LevelTimes TimesOf(int level);
void AskHighscores(int level);
bool HighscoresKnown(int level);
int HighscoreCount(int level);
bool HighscoreEntry(int level, int index, String* player, int* ticks, std::string* run);
String HighscoreTime(int ticks);
String HighscoreMessage(int level);
// The lines DrawHighscoreMessage draws: the text wrapped to width, measured
// with measure.
std::vector<std::string> WrapHighscoreMessage(const std::string& text, float width,
                                              const std::function<float(const std::string&)>& measure);

// Tests: the wins table, the answers and the cache as at start. The sender
// object stays.
std::map<int, Win>& WinsForTests();
void ResetHighscoresForTests();
void SetTimesForTests(int level, const LevelTimes& times);
// An upload's answer, as its callback would leave it.
void PostAnswerForTests(int level, int status, UploadSaid said, const std::string& reason,
                        const std::string& recording);
