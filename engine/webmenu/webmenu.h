#pragma once
// The web menus' host: the HTML menu pages in a WebKitGTK view drawn over the
// game window. The game reaches it through the WebMenu_ functions, which
// forward to the installed host (tests install a recording one).

#include <functional>
#include <string>

#include "engine/webmenu/webmenu_files.h"

class Graphics;

class WebMenuHost {
public:
    virtual ~WebMenuHost() = default;
    // Starts the view; a second call does nothing.
    virtual void Open() = 0;
    // Shows or hides the view (remembered until the view exists).
    virtual void Show(bool show) = 0;
    // Runs fn + "(" + arg + ");0" in the page once it has loaded, in call
    // order; with show the view shows when the script has run.
    virtual void Call(const std::string& fn, const std::string& arg, bool show) = 0;
    // Moves the oldest page message into out; false, out untouched, when none.
    virtual bool Poll(std::string* out) = 0;
    // The visible page as PNG bytes, "" on any failure; done runs once.
    virtual void Snapshot(std::function<void(const std::string&)> done) = 0;
};

// Null restores the WebKitGTK host.
void WebMenu_SetHost(WebMenuHost* host);
WebMenuHost& WebMenu_GetHost();

void WebMenu_Open();
void WebMenu_Show(bool show);
void WebMenu_Call(const std::string& fn, const std::string& arg, bool show);
bool WebMenu_Poll(std::string* out);
void WebMenu_Snapshot(std::function<void(const std::string&)> done);

// The menu folder, ending in "/": OS_Core::gBundlePath + "WebMenu/" unless set.
void WebMenu_SetFolder(const std::string& folder);
std::string WebMenu_Folder();

// False, after telling the player why (standard error and a message box),
// when the menu folder cannot serve the start page; the view is then never
// loaded. True with another host installed: it serves its own pages.
bool WebMenu_CheckFolder();

// ---- the WebKitGTK host's own state, for the tool and the tests ----
// Whether the view is wanted visible (starts true).
bool WebMenu_IsShown();
// True once the view exists; false before Open and when it could not start.
bool WebMenu_IsStarted();
// Whether the view offers the developer tools ("QVX_WEBMENU_DEVTOOLS").
bool WebMenu_DeveloperExtras();
// The reason the view could not start, "" while none.
std::string WebMenu_StartError();
// Page loads finished so far (reloads count).
int WebMenu_LoadCount();
// Frames that drew the view so far.
int WebMenu_CompositeCount();
// The composite texture's handle (-1 none) and the view's size in pixels.
int WebMenu_Texture();
void WebMenu_ViewSize(int* width, int* height);
// Runs the main loop's pending work once, as the platform pump does.
void WebMenu_PumpOnce();
// Runs the view's pending work for ms milliseconds instead of sleeping, so a
// loop that waits between frames loses no time to the view's round trips.
void WebMenu_PumpFor(int ms);
// Draws the view over the frame, as Graphics::Show does while it is open.
void WebMenu_Composite(Graphics& graphics);
// Ends the view's web process (the view reloads), for tests.
void WebMenu_TerminateWebProcess();
// The view's address, "" before it exists.
std::string WebMenu_CurrentAddress();
