#pragma once
// The game's end of the menu pages' messages: once per application update it
// runs every queued page command and answers through "qvxReply", and it
// keeps the timed menu states (level starting, win pending) and forwards the
// pad while the menu has the focus.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/object.h"

struct Json;

class WebMenuBridge : public Object {
public:
    WebMenuBridge();
    ~WebMenuBridge() override;

    void Update() override;
    // Parses and runs one page message; replies when it carries an id.
    void Handle(const std::string& message);
    void Reply(const Json& id, const std::string& result, const std::string& error);
    // At most one pad event.
    void ForwardPad();
    // "play": the level file and resume save by kind, then Start.
    // Starts the level the page asked for; the error text of a start that
    // could not be, else "".
    std::string Play(const Json& args);
    void Start(const std::string& levelFile, const std::string& saveName);
    // Ends the running level and returns to the menu; why its resume save
    // could not be written ("" when it was, or when none was made).
    std::string LeaveLevel();
    std::string Settings();
    void SetSettings(const Json& args);

    // The player's levels: one level's information object, all of them in
    // the recent-levels order, and a test play started from the editor.
    // peek: a test save is told by its file alone, so that one the game
    // can't resume stays (else it goes, as the game drops it).
    std::string MineInfo(const std::string& name, bool peek = false);
    std::string MyLevels(bool peek = false);
    void TestFromEditor(const std::string& name);

    int updateCount = 0;
    std::string wonEvent;
    // The win page was asked for when the page had drawn this many frames;
    // -1 once its first frame was told (or none is awaited).
    int winFramesAsked = -1;
    // When the page was last heard from, at first when the bridge was made
    // (steady clock, milliseconds): the check run's watchdog counts from here.
    int64_t heardMs = 0;
    // The wins the pages' self-test and tour stored (they never reach the
    // player's wins.json), once they stored any.
    std::string heldWins;
    bool winsHeld = false;
    // The best-times file that was told unreadable and left at its name, or
    // a placeholder (told once).
    std::string winsToldFor;
    // The player's best times as the bridge last read or wrote them.
    PlayersFile winsFile;
    // The player's best times for the page: strict JSON, or null when there
    // are none, or when the file at the name can't be read (set aside, or
    // left as it is, and told on the title). Copies kept beside it by
    // earlier runs come back: joined into a file that reads whole (and
    // written, then removed), or taken as the times where the file is gone
    // or not there yet.
    std::string PlayersWins();
    // Stores the page's best times under the rule of the player's files: a
    // file that changed since it was read is merged (each level's better
    // time), one that can't be merged or written over (a placeholder, a
    // FIFO, a folder) is kept beside, and the player told. The error text of
    // a win that could not be kept at all ("" when it was); stored receives
    // the times as they stand now (strict JSON), for the page to tell.
    std::string StoreWins(const std::string& text, std::string* stored = nullptr);
    // The copies kept beside the best times that joined them and go once
    // the file holds them, each as it was read.
    std::vector<std::pair<std::string, FileStamp>> winsJoined;
    // Removes them (told), once the file holds them.
    void RemoveJoinedWins();
    // The self-test's stock of its folder (see webmenu_check_files.h);
    // none until it took one.
    std::optional<std::set<std::string>> checkStock;
    // The page frames drawn when the page said it was ready; -1 before.
    int readyFrames = -1;
    // Whether a frame the page drew after it was ready has been shown: the
    // page covers the window with a screen of its own.
    bool ShowsReadyPage() const;

private:
    // Runs cmd; false when no command of that name exists. An asynchronous
    // command sets *later and replies itself.
    bool Run(const std::string& cmd, const Json& args, const Json& id, std::string& result, std::string& error,
             bool* later);
};

// Commands the application adds (the player's levels): false when cmd is
// none of them; otherwise result or error as for the bridge's own.
using WebMenuCommandHandler = bool (*)(WebMenuBridge& bridge, const std::string& cmd, const Json& args,
                                       std::string& result, std::string& error);
void WebMenu_SetLevelCommands(WebMenuCommandHandler handler);

// A community level's id as the game keeps it, from a page's argument: a
// whole number of 0 to 2^31 - 1 in decimal digits (a missing id reads 0).
// False for anything else, which the commands refuse.
bool WebMenuLevelId(const Json& value, int32_t* id);
// What the page is told of an id WebMenuLevelId refused.
std::string WebMenuLevelIdRefusal(const Json& value);
// A community level's id: as WebMenuLevelId, but never 0 (nor a missing
// one), which names no community level; and what the page is told of one
// it refused.
bool WebMenuCommunityId(const Json& value, int32_t* id);
std::string WebMenuCommunityIdRefusal(const Json& value);

// Two best-times files merged, ours (changed in place) with theirs: each
// level's better entry (the lower "best"), won when either was won, ours'
// levels first in their order, then theirs' others. False (ours unchanged)
// when either is no JSON object.
bool WebMenuMergeWins(const std::string& theirs, std::string& ours);

// The "log" command's line: bytes below 32 as \xNN, at most 4,096 bytes.
std::string WebMenuLogText(const std::string& text);
// A best time in updates (50 a second) as m:ss or h:mm:ss.
std::string WebMenuTimeText(int32_t updates);
// A volume text read in the C locale, as atof would; non-finite reads as 0.
float WebMenuReadFloat(const std::string& text);

// The self-test and tour runs: the exit status a "log" line asks for (0 or
// 1), or -1 when it ends nothing. check and tour are the values of
// "QVX_WEBMENU_CHECK" and "QVX_WEBMENU_TOUR" (null when unset).
int WebMenuVerdict(const std::string& line, const char* check, const char* tour);
// How a run ends on its verdict: WebMenu_EndProcess flushes the output and
// ends the process at once (no exit-time saving). Tests and the self-tests'
// working files replace it (null sets it back).
using WebMenuEndHandler = void (*)(int status);
void WebMenu_EndProcess(int status);
void WebMenu_SetEnd(WebMenuEndHandler handler);
// Seconds a check run goes on without a word from its page before it fails
// (the page's own waits give up sooner); a run that keeps going takes the
// time it needs.
constexpr int kWebMenuCheckSeconds = 120;
