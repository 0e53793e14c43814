// The web menus' front: the WebMenu_ functions, the installed host and the
// menu folder. The WebKitGTK view is loaded from its module the first time
// something needs it (opening the menus, a page call, a snapshot); until
// then the view's queries answer as for a view that does not exist yet.

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/webmenu/webmenu_view.h"

#ifndef ZTP_WEBMENU_MODULE
#define ZTP_WEBMENU_MODULE ""
#endif

namespace {

const char kModuleName[] = "libztp_webmenu_gtk.so";

std::string gFolder;
bool gFolderSet = false;

// The view once loaded; after a failed load, why, and no second try.
WebMenuView* gView = nullptr;
bool gTried = false;
std::string gLoadError;
// Show or hide asked before the view was loaded.
bool gShownWanted = true;

void CallThroughHost(const std::string& fn, const std::string& arg, bool show) { WebMenu_Call(fn, arg, show); }

// The folder the running program lives in, ending in "/", or "".
std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

// Said on standard error and, with a window, in a message box.
void Tell(const std::string& reason) {
    const std::string text = "The game's menus couldn't start: " + reason;
    std::fprintf(stderr, "WebMenu: %s\n", text.c_str());
    if (OS_Core::gWindow && !std::getenv("ZTP_HIDDEN"))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quorlet Vantorium", text.c_str(), OS_Core::gWindow);
}

void LoadFailed(const std::string& reason) {
    gLoadError = reason;
    Tell(reason);
}

// The module beside the program (the game as shipped), else the one this
// build made (tests and tools run from the build tree).
WebMenuView* View() {
    if (gView || gTried) return gView;
    gTried = true;
    void* module = nullptr;
    std::string error;
    for (const std::string& path : {ProgramFolder() + kModuleName, std::string(ZTP_WEBMENU_MODULE)}) {
        if (path.empty() || path == kModuleName || access(path.c_str(), F_OK) != 0) continue;
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) break;
        const char* why = dlerror();
        error = why ? why : path;
    }
    if (!module) {
        LoadFailed("the menu view's module (" + std::string(kModuleName) + ") " +
                   (error.empty() ? "is missing" : "did not load: " + error));
        return nullptr;
    }
    auto entry = reinterpret_cast<WebMenuView* (*)(const WebMenuViewImports*)>(dlsym(module, ZTP_WEBMENU_VIEW_ENTRY));
    static const WebMenuViewImports imports = {
        kWebMenuViewVersion, &OS_Core::gWindow,    OS_Core::gAppName,    OS_Core::EnvironmentFolder,
        OS_Core::Sleep,      WebMenu_SDLTextInput, &OS_Core::gEventHook, &OS_Core::gIdleHook,
        &Graphics::gOverlay, WebMenu_Folder,       CallThroughHost,      Tell};
    WebMenuView* view = entry ? entry(&imports) : nullptr;
    if (!view) {
        LoadFailed("the menu view's module (" + std::string(kModuleName) + ") belongs to another build");
        return nullptr;
    }
    gView = view;
    gView->Show(gShownWanted);
    return gView;
}

// The default host: the view, loaded when first needed.
class ViewHost : public WebMenuHost {
public:
    void Open() override {
        if (WebMenuView* view = View()) {
            OS_Core::HandOverUserSignals();
            view->Open();
            OS_Core::TakeBackUserSignals();
            // GTK puts its own handler of a lost display in place, which
            // ends the process without the application's saving.
            OS_Core::InstallDisplayLostHandler();
        }
    }
    void Show(bool show) override {
        if (gView) {
            gView->Show(show);
            return;
        }
        gShownWanted = show;
        // Typed text reaches the view through SDL text input, so it stays on.
        WebMenu_SDLTextInput(true);
    }
    void Call(const std::string& fn, const std::string& arg, bool show) override {
        if (WebMenuView* view = View()) view->Call(fn, arg, show);
    }
    bool Poll(std::string* out) override { return gView && gView->Poll(out); }
    void Snapshot(std::function<void(const std::string&)> done) override {
        if (WebMenuView* view = View())
            view->Snapshot(std::move(done));
        else
            done("");
    }
};

ViewHost gViewHost;
WebMenuHost* gHost = &gViewHost;

}  // namespace

void WebMenu_SetHost(WebMenuHost* host) { gHost = host ? host : &gViewHost; }
WebMenuHost& WebMenu_GetHost() { return *gHost; }

void WebMenu_Open() { gHost->Open(); }
void WebMenu_Show(bool show) { gHost->Show(show); }
void WebMenu_Call(const std::string& fn, const std::string& arg, bool show) { gHost->Call(fn, arg, show); }
bool WebMenu_Poll(std::string* out) { return gHost->Poll(out); }
void WebMenu_Snapshot(std::function<void(const std::string&)> done) { gHost->Snapshot(std::move(done)); }

void WebMenu_SetFolder(const std::string& folder) {
    gFolder = folder;
    if (!gFolder.empty() && gFolder.back() != '/') gFolder += '/';
    gFolderSet = true;
    if (gView) gView->FolderChanged();
}

std::string WebMenu_Folder() {
    if (gFolderSet) return gFolder;
    return std::string(OS_Core::gBundlePath) + "WebMenu/";
}

bool WebMenu_CheckFolder() {
    if (gHost != &gViewHost || gView) return true;
    if (gTried) return gLoadError.empty();
    const std::string problem = WebMenu_FolderProblem(WebMenu_Folder());
    if (problem.empty()) return true;
    gTried = true;
    LoadFailed(problem);
    return false;
}

bool WebMenu_IsShown() { return gView ? gView->IsShown() : gShownWanted; }
bool WebMenu_IsStarted() { return gView && gView->IsStarted(); }
bool WebMenu_DeveloperExtras() { return gView && gView->DeveloperExtras(); }
std::string WebMenu_StartError() { return gView ? gView->StartError() : gLoadError; }
int WebMenu_LoadCount() { return gView ? gView->LoadCount() : 0; }
int WebMenu_CompositeCount() { return gView ? gView->CompositeCount() : 0; }
int WebMenu_Texture() { return gView ? gView->Texture() : -1; }
void WebMenu_ViewSize(int* width, int* height) {
    if (gView) {
        gView->ViewSize(width, height);
        return;
    }
    *width = 0;
    *height = 0;
}
void WebMenu_PumpOnce() {
    if (gView) gView->PumpOnce();
}
void WebMenu_PumpFor(int ms) {
    if (gView)
        gView->PumpFor(ms);
    else
        OS_Core::Sleep(ms);
}
void WebMenu_TerminateWebProcess() {
    if (gView) gView->TerminateWebProcess();
}
std::string WebMenu_CurrentAddress() { return gView ? gView->CurrentAddress() : ""; }
void WebMenu_Composite(Graphics& graphics) {
    if (gView) gView->Composite(graphics);
}
