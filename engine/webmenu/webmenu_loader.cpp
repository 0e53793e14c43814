// The web menus' front: the WebMenu_ functions, the installed host and the
// menu folder. The WebKitGTK view is loaded from its module the first time
// something needs it (opening the menus, a page call, a snapshot); until
// then the view's queries answer as for a view that does not exist yet.

#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/message_box.h"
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
        OS_Core::ShowFailureBox("Quorlet Vantorium", text, OS_Core::gWindow);
}

void LoadFailed(const std::string& reason) {
    gLoadError = reason;
    Tell(reason);
}

// ---- the web engine under an address-space limit ----

// The least address space the web engine reserves as it starts: its
// JavaScript engine's executable memory (1 GiB) and its structure heap (at
// least 4 GiB and 32 MiB), beside the libraries it loads.
constexpr uint64_t kEngineReserve = (uint64_t{5} << 30) + (uint64_t{32} << 20);

uint64_t LimitMegabytes() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<uint64_t>(limit.rlim_cur) >> 20;
}

uint64_t MappedMegabytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return (pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE))) >> 20;
}

// Why the web engine can't start in what the address-space limit leaves;
// "" without a limit, or while a reservation of the engine's size fits.
std::string AddressSpaceShortfall() {
    const uint64_t limit = LimitMegabytes();
    if (limit == 0) return "";
    void* probe = mmap(nullptr, kEngineReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe != MAP_FAILED) {
        munmap(probe, kEngineReserve);
        return "";
    }
    return "their web engine reserves over 5 GB of address space as it starts, more than the limit of " +
           std::to_string(limit) + " MB (ulimit -v) leaves beside the " + std::to_string(MappedMegabytes()) +
           " MB the game maps";
}

// While the web engine starts under an address-space limit: its start aborts
// or traps where a reservation it can't do without fails, and such an end
// is told, with the limit, and the game ends with status 1 rather than with
// a bare signal. Without a limit a crash there stays a crash.
class EngineStartWatch {
public:
    EngineStartWatch() {
        const uint64_t limit = LimitMegabytes();
        if (limit == 0) return;
        std::snprintf(aLimitText, sizeof aLimitText, "%llu", static_cast<unsigned long long>(limit));
        struct sigaction watch = {};
        watch.sa_sigaction = OnEngineEnd;
        watch.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&watch.sa_mask);
        for (int i = 0; i < kWatched; ++i) sigaction(kSignals[i], &watch, &aBefore[i]);
        aWatching.store(true);
    }
    ~EngineStartWatch() {
        if (!aWatching.exchange(false)) return;
        // The engine puts handlers of its own in place, which pass on what
        // is not theirs to the one before: the watch then passes it on too.
        for (int i = 0; i < kWatched; ++i) {
            struct sigaction now = {};
            sigaction(kSignals[i], nullptr, &now);
            if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnEngineEnd)
                sigaction(kSignals[i], &aBefore[i], nullptr);
        }
    }
    EngineStartWatch(const EngineStartWatch&) = delete;
    EngineStartWatch& operator=(const EngineStartWatch&) = delete;

private:
    static constexpr int kWatched = 5;
    static constexpr int kSignals[kWatched] = {SIGABRT, SIGILL, SIGTRAP, SIGSEGV, SIGBUS};
    static constexpr const char* kNames[kWatched] = {"SIGABRT", "SIGILL", "SIGTRAP", "SIGSEGV", "SIGBUS"};
    static inline struct sigaction aBefore[kWatched];
    static inline std::atomic<bool> aWatching{false};
    static inline char aLimitText[24];

    static void Put(const char* text) {
        const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
        (void)written;
    }

    static void OnEngineEnd(int signal, siginfo_t* info, void* context) {
        int i = 0;
        while (i < kWatched - 1 && kSignals[i] != signal) ++i;
        if (!aWatching.load()) {
            // Past the start: handled as before.
            sigaction(signal, &aBefore[i], nullptr);
            if (!info || info->si_code <= 0) raise(signal);
            return;
        }
        // The limit is the reason only while it is near: when the
        // reservation the engine needs no longer fits. A signal another
        // program sent (kill -SEGV) is no fault of the limit, nor is an end
        // while the room is there: both are handled as before.
        const bool sent = info && info->si_code <= 0 && info->si_pid != getpid();
        bool lacking = false;
        if (!sent) {
            void* probe = mmap(nullptr, kEngineReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            lacking = probe == MAP_FAILED;
            if (!lacking) munmap(probe, kEngineReserve);
        }
        if (!lacking) {
            sigaction(signal, &aBefore[i], nullptr);
            if (!info || info->si_code <= 0) raise(signal);
            return;
        }
        Put("WebMenu: The game's menus couldn't start: their web engine stopped with ");
        Put(kNames[i]);
        Put(" while it started, under the address-space limit of ");
        Put(aLimitText);
        Put(" MB (ulimit -v), which leaves less than the over 5 GB it reserves as it starts\n");
        (void)context;
        _exit(1);
    }
};

// The module beside the program (the game as shipped), else the one this
// build made (tests and tools run from the build tree).
WebMenuView* View() {
    if (gView || gTried) return gView;
    gTried = true;
    const std::string shortfall = AddressSpaceShortfall();
    if (!shortfall.empty()) {
        LoadFailed(shortfall);
        return nullptr;
    }
    const EngineStartWatch watch;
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
        &Graphics::gOverlay, WebMenu_Folder,       CallThroughHost,      Tell,
        OS_Core::QuitAsked};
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
            {
                const EngineStartWatch watch;
                view->Open();
            }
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
