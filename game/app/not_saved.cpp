#include "game/app/not_saved.h"

#include <set>

#include "engine/app/kesp_console.h"
#include "engine/app/kesp_settings.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core_files.h"
#include "engine/webmenu/webmenu.h"
#include "game/levels/game.h"
#include "game/ui/gc_popup.h"
#include "game/webmenu/webmenu_services.h"

namespace {

// The kinds of file whose writes fail now, told once.
std::set<std::string>& Failing() {
    static std::set<std::string>* failing = new std::set<std::string>;
    return *failing;
}

// Inside the folder that start-up found unwritable and said so.
bool InToldFolder(const std::string& real) {
    const std::string folder = OS_Core::UnwritableFolder();
    return !folder.empty() && real.compare(0, folder.size(), folder) == 0;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Whether the menu pages tell the player now, as a toast: shown, or under a
// level that plays (their toasts wait until they show again).
bool PagesTellNow() {
    if (!gWebMenuBridge) return false;
    return WebMenu_IsShown() || gWebMenuState == kWebMenuStarting || gWebMenuState == kWebMenuPlaying ||
           gWebMenuState == kWebMenuWonPending;
}

}  // namespace

void TellPlayer(const std::string& heading, const std::string& text) {
    if (!Host().HasApp()) return;
    if (PagesTellNow()) {
        WebMenuTell(text);
        return;
    }
    // Over a screen of the game's own, on as many lines as the page needs.
    auto* banner = new GCPopup(String(heading.c_str()), String(Upper(text).c_str()));
    banner->mWrap = true;
    banner->mFeatures |= CPU::kAboveOverlay;
}

std::string NotSavedText(const std::string& what, int error) {
    return what + " couldn't be saved: " + WriteFailureText(error) + ".";
}

void TellNotSaved(const std::string& what, const std::string& path, int error) {
    const std::string real = Host().FixPath(path.c_str());
    // Start-up told that folder unwritable once, for all its writes.
    if (InToldFolder(real)) return;
    gConsole.Out("!Saving: %s couldn't be saved to %s: %s", what.c_str(), real.c_str(),
                 WriteFailureText(error).c_str());
    if (!Host().HasApp() || !Failing().insert(what).second) return;
    TellPlayer("NOT SAVED", NotSavedText(what, error));
}

void ToldSavedAgain(const std::string& what) { Failing().erase(what); }

void ResetNotSaved() { Failing().clear(); }

void SettingsWrittenTeller(Settings& settings, int error) {
    const std::string file = settings.mFileName.c();
    const std::string what = file == "sandbox://settings.txt"        ? "Your settings"
                             : file.rfind("sandbox://HS64_", 0) == 0 ? "Your best times"
                                                                     : "A settings file";
    if (error == 0)
        ToldSavedAgain(what);
    else
        TellNotSaved(what, file, error);
}
