#pragma once
// The boundary between the web menus' front (webmenu_loader.cpp, linked into
// the programs) and the WebKitGTK view (webmenu_host.cpp), which is a module
// of its own, libztp_webmenu_gtk.so, loaded the first time a program needs
// the view. A program that never opens the menus never loads the web engine
// and its hundred libraries. The module reaches the program only through the
// imports it is given, and the program the module only through the view.

#include <string>

#include "engine/webmenu/webmenu.h"

struct SDL_Window;
union SDL_Event;

// Raised whenever the two sides change shape.
constexpr int kWebMenuViewVersion = 3;

struct WebMenuViewImports {
    int version;
    SDL_Window** window;
    const char* appName;
    std::string (*environmentFolder)(const char* name);
    void (*sleep)(int ms);
    void (*textInput)(bool on);
    bool (**eventHook)(const SDL_Event& event);
    void (**idleHook)();
    void (**overlay)(Graphics& graphics);
    // The menu folder, ending in "/".
    std::string (*folder)();
    // WebMenu_Call through the installed host.
    void (*call)(const std::string& fn, const std::string& arg, bool show);
    // Tells the player the menus couldn't start, and why.
    void (*fail)(const std::string& reason);
    // Whether the game is quitting: then no page process is started again.
    bool (*quitting)();
};

class WebMenuView : public WebMenuHost {
public:
    virtual bool IsShown() = 0;
    virtual bool IsStarted() = 0;
    virtual bool DeveloperExtras() = 0;
    virtual std::string StartError() = 0;
    virtual int LoadCount() = 0;
    virtual int CompositeCount() = 0;
    virtual int Texture() = 0;
    virtual void ViewSize(int* width, int* height) = 0;
    virtual void PumpOnce() = 0;
    virtual void PumpFor(int ms) = 0;
    virtual void TerminateWebProcess() = 0;
    virtual std::string CurrentAddress() = 0;
    virtual void Composite(Graphics& graphics) = 0;
    // The folder was set again: a missing one is logged anew.
    virtual void FolderChanged() = 0;
};

// The module's one entry; null when the versions differ.
#define ZTP_WEBMENU_VIEW_ENTRY "ztp_webmenu_view"
extern "C" WebMenuView* ztp_webmenu_view(const WebMenuViewImports* imports);
