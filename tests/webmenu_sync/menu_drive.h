#pragma once
// Drives the running game's HTML menus as a player does (the game started
// in this process, tests/support/running_game.h): the page's answers
// through the game log, clicks, a play of Novice Level and the editor.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/webmenu/webmenu.h"
#include "game/app/game_log.h"
#include "game/levels/game.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"
#include "tests/support/running_game.h"

namespace menu_drive {

// An environment knob's number, or fallback.
inline int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// Novice Level's stored moves, one mask an update.
inline std::vector<uint32_t> NoviceMoves() {
    std::vector<uint32_t> moves;
    std::ifstream in(std::string(ZTP_SOURCE_ROOT) + "/data/levels/NOVICELEVEL.moves");
    long count = 0;
    unsigned long mask = 0;
    while (in >> count >> mask)
        for (long i = 0; i < count; ++i) moves.push_back(static_cast<uint32_t>(mask));
    return moves;
}

// A script expression's value in the page, through its log (which earlier
// runs in the same folder wrote too: the tag names this process).
inline std::string PageAnswer(const std::string& expression) {
    static int asked = 0;
    const std::string tag =
        "sync answer " + std::to_string(static_cast<long>(getpid())) + "." + std::to_string(++asked) + ": ";
    WebMenu_GetHost().Call("(function(){qvxSend('log',{text:'" + tag + "'+(" + expression + ")});})", "", false);
    if (!RunUntil([&] { return PageSaid(tag); }, 20)) return "(no answer)";
    const std::string log = GameLogTail(1 << 20);
    const size_t from = log.rfind("Web menus: " + tag) + 11 + tag.size();
    return log.substr(from, log.find('\n', from) - from);
}

inline bool Showing(const char* screen, int seconds = 15) {
    return RunUntil([&] { return PageAnswer("qvxMenu.current()") == screen; }, seconds);
}

inline void Click(const char* id) { PageAnswer(std::string("(document.getElementById('") + id + "').click(),1)"); }

// A play of Novice Level from the title: continued when its save is offered
// (this computer's play kept beside it when that is offered too and kept
// is asked for; a win starts it anew, for the stored moves), then left after
// playMs, or won by moves.
inline bool Play(bool win, int playMs, const std::vector<uint32_t>& moves, bool kept = false) {
    if (!Showing("title")) return false;
    PageAnswer("(document.querySelector('#levels button').click(),1)");
    RunFor(300);
    if (PageAnswer("qvxMenu.current()") == "ask") {
        const bool keptOffered = kept && PageAnswer("document.getElementById('ask-kept').hidden") == "false";
        Click(win ? "ask-over" : keptOffered ? "ask-kept" : "ask-continue");
        // A save still arriving can't be continued: it starts anew.
        if (!RunUntil([] { return gWebMenuState == kWebMenuPlaying; }, 5)) Click("ask-over");
    }
    if (win) {
        QueuedMoves().assign(moves.begin(), moves.end());
        RecorderSetBot(QueuedMove, NoWinHook);
    }
    if (!RunUntil([] { return gWebMenuState == kWebMenuPlaying; }, 30)) return false;
    if (win) {
        const bool won = RunUntil([] { return gWebMenuState == kWebMenuOverWin; }, 120);
        RecorderSetBot(nullptr, nullptr);
        if (!won) return false;
        // The page stores the win, then goes back to the title.
        RunFor(1500);
        Click("won-levels");
    } else {
        RunFor(playMs);
        gWebMenuBridge->Handle(R"({"cmd":"pause","id":990001})");
        if (!Showing("pause")) return false;
        Click("pause-quit");
    }
    return RunUntil([] { return gWebMenuState == kWebMenuShown && gGame == nullptr; }, 30) && Showing("title");
}

// The editor opened on a level of the player's (made when missing) for a
// while; with a mark, a script holding it is added and saved first (a file
// changed meanwhile keeps both). Then closed, back at the title.
inline bool Edit(const std::string& level, int openMs, const std::string& mark = std::string()) {
    gWebMenuBridge->Handle(R"({"cmd":"mine.create","args":{"name":")" + level + R"("},"id":990002})");
    RunFor(200);
    PageAnswer("(qvxEditor.open('" + level + "'),1)");
    if (!Showing("editor")) return false;
    RunFor(openMs);
    if (!mark.empty()) {
        PageAnswer("(qvxEditorEdits.addScript(1,'" + mark +
                   "',0),window.qvxSyncSaved='',qvxEditor.save().then(function(){window.qvxSyncSaved='saved'},"
                   "function(e){window.qvxSyncSaved='not saved: '+e.message}),1)");
        std::string saved;
        const bool answered = RunUntil(
            [&] {
                if (PageAnswer("qvxMenu.current()") == "ed-conflict") Click("ec-keep");
                saved = PageAnswer("window.qvxSyncSaved");
                return !saved.empty();
            },
            30);
        if (!answered || saved != "saved") return false;
    }
    PageAnswer("(qvxEditor.close(),1)");
    RunFor(300);
    if (PageAnswer("qvxMenu.current()") == "ed-leave") Click("el-drop");
    PageAnswer("(qvxMenu.toTitle(),1)");
    return Showing("title");
}

}  // namespace menu_drive
