/*
 * Holds the menu state shared by the game and the bridge, and sends the page its events. A level
 * file opened from outside is read at once and queued in gOpenedLevels, while the page gets only a
 * nudge, and only when the menu is shown with no level in its editor; otherwise the entry waits
 * for a later NudgeOpened. Events need both a bridge, which the senders check, and a host, which
 * SendEvent checks; without either they are dropped, not stored.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/kesp_console.h"

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/webmenu/webmenu.h"
#include "game/levels/game.h"
#include "game/online/json.h"
#include "game/webmenu/webmenu_services.h"

WebMenuBridge* gWebMenuBridge = nullptr;
int gWebMenuState = kWebMenuShown;
int gWebMenuBuiltin = -1;
std::string gEditorLevel;
std::string gLevelShot;
int gLevelShotWidth = 0;

namespace {
WebMenuAppServices* gServices = nullptr;
WebMenuHost* gBridgeHost = nullptr;
}  // namespace

void WebMenu_SetAppServices(WebMenuAppServices* services) { gServices = services; }
WebMenuAppServices* WebMenu_AppServices() { return gServices; }
void WebMenuBridge_SetHost(WebMenuHost* host) { gBridgeHost = host; }
WebMenuHost* WebMenuBridge_Host() { return gBridgeHost; }

std::string ReadFile(const std::string& path) {
    int count = 0;
    // The buffer is freed here, and delete[] accepts null, so a failed read needs no branch of its
    // own. An empty file and an unreadable one both give an empty string.
    char* bytes = Host().ReadFile(path.c_str(), &count);
    std::string out;
    if (bytes && count > 0) out.assign(bytes, static_cast<size_t>(count));
    delete[] bytes;
    return out;
}

bool WebMenuEditingLevel(const std::string& name) {
    // An empty gEditorLevel means no level is open, so an empty name matches nothing.
    if (gEditorLevel.empty() || gEditorLevel.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char a = gEditorLevel[i], b = name[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool WebMenuStatePlaying() {
    return gWebMenuBridge != nullptr && (gWebMenuState == kWebMenuStarting || gWebMenuState == kWebMenuPlaying);
}

bool WebMenuStateCovers() {
    return gWebMenuBridge != nullptr && (gWebMenuState == kWebMenuPaused || gWebMenuState == kWebMenuOverWin);
}

bool WebMenuLevelNameOk(const std::string& name) {
    bool ok = !name.empty();
    // The cast keeps the bytes of UTF-8 names from 128 up from counting as negative, and so as
    // below 32, where char is signed.
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) ok = false;
    if (!ok) {
        std::fprintf(stderr, "WEBMENU refused a level name\n");
        if (gConsoleSink) gConsoleSink("Web menus: refused a level name");
    }
    return ok;
}

std::string WebMenuAppServices::ClearSaveForNewStart(const std::string& path) {
    return Game::ClearSaveForNewStart(String(path.c_str()));
}

std::string WebMenuAppServices::KeptResumeSave(const std::string& path) {
    return Game::KeptResumeSave(String(path.c_str()));
}

std::deque<OpenedLevel> gOpenedLevels;

namespace {
void SendEvent(const std::string& text, bool show) {
    if (WebMenuHost* host = WebMenuBridge_Host()) host->Call("qvxEvent", text, show);
}
}  // namespace

bool WebMenuOpened(const std::string& path) {
    if (std::getenv("ZTP_HIDDEN")) return false;
    OpenedLevel level;
    const size_t slash = path.find_last_of("/\\");
    level.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last dot splits: "cave.old.lvl" becomes "cave.old", and ".lvl" gives an empty name.
    const size_t dot = level.fileName.rfind('.');
    level.name = dot == std::string::npos ? level.fileName : level.fileName.substr(0, dot);
    std::string bytes = ReadFile(path);
    // ReadFile gives the same answer for an empty file and a missing one, so the path itself is
    // asked about. This has to run before bytes is moved from below.
    level.missing = bytes.empty() && !Host().DoesFileExist(path.c_str()) && !Host().IsDirectory(path.c_str());
    // A file of exactly kWebMenuMaxLevelBytes is kept; a larger one is still queued, but with
    // bytes left empty.
    if (!bytes.empty() && bytes.size() <= kWebMenuMaxLevelBytes) level.bytes = std::move(bytes);
    gOpenedLevels.push_back(std::move(level));
    NudgeOpened();
    return true;
}

void NudgeOpened() {
    if (gWebMenuBridge && !gOpenedLevels.empty() && OpenedCanBeAsked()) SendEvent("{ev:'opened'}", false);
}

bool OpenedCanBeAsked() { return gWebMenuState == kWebMenuShown && gEditorLevel.empty(); }

void WebMenuSendLevelsChanged() {
    if (gWebMenuBridge) SendEvent("{ev:'levels'}", false);
}

void WebMenuTell(const std::string& text) {
    if (gWebMenuBridge) SendEvent("{ev:'tell',text:" + JsonQuote(text) + "}", false);
}

void WebMenuStatus(const std::string& text) {
    if (gWebMenuBridge) SendEvent("{ev:'status',text:" + JsonQuote(text) + "}", false);
}

void WebMenuNotice(const std::string& text) {
    if (gWebMenuBridge) SendEvent("{ev:'notice',text:" + JsonQuote(text) + "}", false);
}
