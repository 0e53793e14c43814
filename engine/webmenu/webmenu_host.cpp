// The web menus' view on WebKitGTK, built as a module of its own (see
// webmenu_view.h): an offscreen GTK window holds the view, whose damage
// brings fresh renderings of the visible page that are drawn over the game's
// frame; the view's callbacks run on the main thread inside the platform
// pump.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/graphics/kesp_graphics.h"
#include "engine/math/graphics_types.h"
#include "engine/platform/graphics_core.h"
#include "engine/webmenu/webmenu_view.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the program gave the module.
WebMenuViewImports gIn = {};

// gIn.window points at the program's own window pointer, so it is read anew at each use and a
// window made or replaced later is picked up. The result can be null, which callers check, and gIn
// must have been filled by ztp_webmenu_view first.
SDL_Window* GameWindow() { return *gIn.window; }

// ---- host state (main thread only) ----
bool gOpened = false;
// Becomes true once the view, its window and the hooks are in place. When GTK can't start it stays
// false while gOpened is already true, so a second Open doesn't try again.
bool gStarted = false;
std::string gStartError;
// Keeps a missing folder from being logged at each request; FolderChanged clears it so that a new
// folder is reported again.
bool gFolderLogged = false;
GtkWidget* gWindow = nullptr;
WebKitWebView* gView = nullptr;
WebKitUserContentManager* gContent = nullptr;
// The wish to show the pages, kept even before a view exists; Start applies it once the view is
// made.
bool gShown = true;
// After a show nothing is drawn until the view paints again.
bool gAwaitPaint = false;
// False from the start of a load, or the loss of the page process, until the load finishes. Page
// calls made in between wait in gWhenReady.
bool gLoaded = false;
int gLoadCount = 0;
int gCompositeCount = 0;
// Page messages in order of arrival: OnMessage appends, Poll takes from the front.
std::deque<std::string> gMessages;
std::vector<std::function<void()>> gWhenReady;
// When the page was reloaded after its process ended, oldest first; OnTerminated drops entries
// older than a minute.
std::deque<Clock::time_point> gReloads;
bool gReloadLogged = false;
// The view's size in pixels; the rectangle of the frame image not yet
// uploaded.
int gWidth = 0, gHeight = 0;
// Empty when its width or height is 0. Frames add to it through Unite and Upload clears it, so
// damage gathered while nothing is drawn is kept.
GdkRectangle gDamage = {0, 0, 0, 0};
// A frame of the view is on its way; the view changed since it was asked.
bool gFrameInFlight = false;
bool gDirty = false;
// Frames are numbered as asked; after a show only frames asked since count.
int gFrameSerial = 0;
// The first frame number that counts after a show; an earlier frame may arrive later but doesn't
// end gAwaitPaint.
int gShowSerial = 0;
// The composite texture and its CPU copy (premultiplied B, G, R, A).
int gTexture = -1;
int gTextureWidth = 0, gTextureHeight = 0;
// The texture number means something only to the backend that made it, so a change of backend
// makes EnsureTexture build a new one.
GraphicsBackend* gTextureBackend = nullptr;
cairo_surface_t* gImage = nullptr;

void Log(const std::string& text) { std::fprintf(stderr, "WebMenu: %s\n", text.c_str()); }

// The engine's helper processes (its network and page processes) start
// inside its calls and its main loop's turns, from this thread, and take
// this thread's blocked signals with them. A session's logout sends SIGTERM
// and SIGHUP to the game's whole process group: a helper they ended while it
// started would leave the engine waiting for its process id, which it takes
// for a fatal error, and the game would end unsaved. So the quit signals
// wait while the engine runs here (another thread, or this one right after,
// takes them for the game), and the helpers never take them: they end with
// the game.
class QuitSignalsWait {
public:
    // Saves the mask found on entry instead of assuming the signals were open. Guards can
    // therefore nest: an inner one restores a mask in which the three signals are still blocked,
    // and the outermost one lets them through.
    QuitSignalsWait() {
        sigset_t quit;
        sigemptyset(&quit);
        sigaddset(&quit, SIGTERM);
        sigaddset(&quit, SIGINT);
        sigaddset(&quit, SIGHUP);
        mHeld = pthread_sigmask(SIG_BLOCK, &quit, &mBefore) == 0;
    }
    ~QuitSignalsWait() {
        // mBefore holds a mask only when the blocking succeeded; otherwise there is nothing to
        // restore.
        if (mHeld) pthread_sigmask(SIG_SETMASK, &mBefore, nullptr);
    }
    // A copy would restore the same mask a second time, possibly inside another guard's span.
    QuitSignalsWait(const QuitSignalsWait&) = delete;
    QuitSignalsWait& operator=(const QuitSignalsWait&) = delete;

private:
    sigset_t mBefore;
    bool mHeld = false;
};

// Keeps the reason for StartError as well as passing it to the program, so it can still be asked
// for later.
void Fail(const std::string& reason) {
    gStartError = reason;
    gIn.fail(reason);
}

// The game window's size in pixels; 800 x 600 without a window.
void WindowPixels(int* width, int* height) {
    *width = 800;
    *height = 600;
    if (!GameWindow()) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(GameWindow(), &w, &h);
    // When SDL gives no usable drawable size, the window's size in its own units stands in; if
    // that is unusable too, the 800 x 600 set above remains.
    if (w < 1 || h < 1) SDL_GetWindowSize(GameWindow(), &w, &h);
    if (w > 0 && h > 0) {
        *width = w;
        *height = h;
    }
}

// Grows a damage rectangle by an area clipped to the view. The clipping keeps Upload from reading
// outside the image.
void Unite(GdkRectangle& into, int x, int y, int w, int h) {
    GdkRectangle area = {x, y, w, h};
    GdkRectangle view = {0, 0, gWidth, gHeight};
    if (!gdk_rectangle_intersect(&area, &view, &area)) return;
    // An empty rectangle is replaced, not united: {0, 0, 0, 0} joined with {100, 50, 10, 10} would
    // give {0, 0, 110, 60}, which drags in everything up to the corner.
    if (into.width <= 0 || into.height <= 0)
        into = area;
    else
        gdk_rectangle_union(&into, &area, &into);
}

// ---- serving the private scheme ----
void Serve(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const std::string folder = gIn.folder();
    // The check runs at each request until it has failed once, so a folder that vanishes during
    // play is still logged.
    if (!gFolderLogged) {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            gFolderLogged = true;
            Log("no menu folder " + folder);
        }
    }
    const WebMenuAnswer answer = WebMenu_Answer(folder, uri ? uri : "");
    GInputStream* stream;
    gint64 length = 0;
    if (answer.fd >= 0) {
        struct stat info;
        // The length comes from the open descriptor and not from the path, so it describes the
        // very file that is streamed even if the path has been replaced meanwhile.
        if (fstat(answer.fd, &info) == 0) length = info.st_size;
        // TRUE hands the descriptor to the stream, which closes it when it is destroyed. It must
        // not be closed here as well.
        stream = g_unix_input_stream_new(answer.fd, TRUE);
    } else {
        // A 404 has an empty body, which matches the length of 0.
        stream = g_memory_input_stream_new();
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), answer.reason.c_str());
    webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes over the headers, so they are not freed here. The response and the stream
    // are only referenced by their users, so this function gives up its own references below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// ---- page messages ----
void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    // The sender is judged by the view's current address: messages are taken only while a page
    // under the game's scheme is loaded.
    const char* page = gView ? webkit_web_view_get_uri(gView) : nullptr;
    if (!page || std::string(page).rfind("qvx://app/", 0) != 0) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Values of other types are dropped, not converted, so Poll hands out text the page sent as a
    // string.
    if (!value || !jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    if (!text) return;
    // The limit counts UTF-8 bytes, not characters. A 16 MiB file gives 22,369,624 characters of
    // base64, below the limit of 25,165,824, which leaves room for the rest of the message.
    const size_t size = std::strlen(text);
    if (size > kWebMenuMessageMax)
        Log("a page message of " + std::to_string(size) + " bytes was dropped");
    else
        gMessages.emplace_back(text, size);
    g_free(text);
}

// Asks the view for a fresh frame (below).
void RequestFrame(bool force = false);

// ---- showing and focus ----
void SendFocus(bool in) {
    // The offscreen window gets no focus from the desktop, so the focus change is made by hand.
    // Without it the page would show no caret and not act as the focused one.
    if (!gView) return;
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gView));
    // Freeing the event releases its window, so it gets a reference of its own. The window is null
    // while the widget isn't realized.
    event->focus_change.window = window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    event->focus_change.send_event = TRUE;
    event->focus_change.in = in ? TRUE : FALSE;
    if (GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default()))
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    // The view has to be its window's focus widget before it is told that focus came in.
    if (in) gtk_widget_grab_focus(GTK_WIDGET(gView));
    gtk_widget_send_focus_change(GTK_WIDGET(gView), event);
    gdk_event_free(event);
}

// The one place where gShown changes for a show or hide, used by Show, by finished page calls and
// by Start. It only records the wish and turns text input on while there is no view.
void ApplyShow(bool show) {
    const bool was = gShown;
    gShown = show;
    // Typed text reaches the view through SDL text input, so it stays on.
    gIn.textInput(true);
    if (!gView) return;
    if (show && !was) {
        // Nothing is drawn until a frame made after the show arrives.
        gAwaitPaint = true;
        // Forced, because a frame already on its way may have been asked before the show and hold
        // an old page.
        RequestFrame(true);
        // Read after the request, which has raised the serial. With frame 7 under way the request
        // makes 8 and this becomes 8: when 7 arrives it neither ends the wait nor clears
        // gFrameInFlight, and 8 does both.
        gShowSerial = gFrameSerial;
    }
    // A repeated show sends focus again, which brings back focus the view has lost; a repeated
    // hide sends nothing.
    if (show != was || show) SendFocus(show);
}

// ---- page calls ----
struct CallDone {
    // Made with new for each script and deleted by OnScriptDone, so it outlives the function that
    // started the script.
    bool show;
};

// Runs when the page has executed a script. The show comes only now, so the page has handled the
// call before its first visible frame is asked for. A script error is dropped and doesn't hold
// back the show.
void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    CallDone* done = static_cast<CallDone*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    if (done->show) ApplyShow(true);
    delete done;
}

// Needs a view with a loaded page; GtkView::Call checks both. The result arrives later, in a turn
// of the main loop.
void RunCall(const std::string& fn, const std::string& arg, bool show) {
    const std::string script = WebMenu_ScriptText(fn, arg);
    webkit_web_view_evaluate_javascript(gView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, OnScriptDone, new CallDone{show});
}

void RunWhenReady() {
    std::vector<std::function<void()>> calls;
    // The list is emptied before the calls run. One that has to wait again is then appended to the
    // fresh list, not to the one being walked, where it would invalidate the loop.
    calls.swap(gWhenReady);
    for (auto& call : calls) call();
}

// ---- navigation policy ----
gboolean OnDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // FALSE leaves the decision to WebKit's default. The two other types, navigation and new
    // window, both carry the navigation decision that the cast below needs.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri ? uri : "";
    // Only pages of the game's own scheme load in the view.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && WebMenu_IsAppAddress(address) &&
        WebMenu_ContentType(WebMenu_RequestPath(address)) == "text/html")
        return FALSE;
    // Everything else is stopped in the view, including a new window for one of the game's own
    // pages and a game file that isn't HTML. A web or mail address the user clicked goes to the
    // system's browser instead.
    webkit_policy_decision_ignore(decision);
    if (WebMenu_MayOpenOutside(address, webkit_navigation_action_is_user_gesture(action))) SDL_OpenURL(address.c_str());
    return TRUE;
}

// The pages never follow a redirect of the level-sharing service, and the
// page sees no status of one: the answer's status is told to them.
void OnResponse(GObject* resource, GParamSpec*, gpointer) {
    // The property can be announced while there is no response, so a null leaves the address null
    // and ends the work here.
    WebKitURIResponse* response = webkit_web_resource_get_response(WEBKIT_WEB_RESOURCE(resource));
    const char* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
    if (!uri || !gView) return;
    const std::string script = WebMenu_RedirectScript(uri, webkit_uri_response_get_status_code(response));
    // An answer that isn't a redirect gives empty text, so ordinary answers run no script in the
    // page.
    if (script.empty()) return;
    webkit_web_view_evaluate_javascript(gView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, OnScriptDone, new CallDone{false});
}

void OnResourceStarted(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest* request, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    // Only http and https resources are watched, so the game's own files cost no signal handler
    // each.
    if (uri && (std::strncmp(uri, "http://", 7) == 0 || std::strncmp(uri, "https://", 8) == 0))
        g_signal_connect(resource, "notify::response", G_CALLBACK(OnResponse), nullptr);
}

// Returning null tells WebKit that no new view is made, so a page can't open a second window.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// TRUE marks the signal as handled, which keeps WebKit's context menu and print dialog from
// appearing.
gboolean Refuse(GtkWidget*, gpointer, gpointer) { return TRUE; }

gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    // The request has to be answered even when refused; cancelling tells the page that no file was
    // chosen, and TRUE keeps GTK's own dialog away.
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    // A quitting game starts no page process again: the quit is saving.
    if (gIn.quitting && gIn.quitting()) return;
    // Allows three reloads in any one minute. With reloads at 0, 10 and 20 seconds, a failure at
    // 30 finds three entries and is refused; a failure at 65 would find the first one expired,
    // leaving two, and reload.
    const Clock::time_point now = Clock::now();
    while (!gReloads.empty() && now - gReloads.front() > std::chrono::minutes(1)) gReloads.pop_front();
    if (gReloads.size() >= 3) {
        if (!gReloadLogged) Log("the page's process keeps failing; the menus stay as they are");
        gReloadLogged = true;
        return;
    }
    gReloads.push_back(now);
    // Cleared before the reload, so calls made from here on wait for the new page.
    gLoaded = false;
    webkit_web_view_reload(view);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) gLoaded = false;
    if (event != WEBKIT_LOAD_FINISHED) return;
    // Set before the waiting calls run: GtkView::Call would otherwise see an unloaded page and
    // queue them again.
    gLoaded = true;
    ++gLoadCount;
    RunWhenReady();
}

// Frames and page captures show the page as it is seen: over a see-through
// ground, with its selected text marked.
constexpr auto kSnapshotOptions = static_cast<WebKitSnapshotOptions>(
    WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND | WEBKIT_SNAPSHOT_OPTIONS_INCLUDE_SELECTION_HIGHLIGHTING);

// The view's own pixels pile up where partly transparent content is painted
// again (each repaint is drawn over the last), so every frame is a fresh
// rendering of the visible page: one at a time, asked for again while the
// view keeps changing. A rendering is uploaded whole: it may hold changes
// whose damage has not come yet, and parts of two renderings side by side
// would show the page at two moments.
void OnFrame(GObject* source, GAsyncResult* result, gpointer data) {
    const int serial = GPOINTER_TO_INT(data);
    // A show can ask for a frame while an older one is under way. The older one must not clear the
    // flag, since the newer is still to come.
    if (serial == gFrameSerial) gFrameInFlight = false;
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) g_error_free(error);
    if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_width(surface) == gWidth && cairo_image_surface_get_height(surface) == gHeight) {
        // The copy is made anew only when the size has changed; otherwise its memory serves frame
        // after frame.
        if (!gImage || cairo_image_surface_get_width(gImage) != gWidth ||
            cairo_image_surface_get_height(gImage) != gHeight) {
            if (gImage) cairo_surface_destroy(gImage);
            gImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gWidth, gHeight);
        }
        cairo_t* cr = cairo_create(gImage);
        cairo_set_source_surface(cr, surface, 0, 0);
        // SOURCE replaces colour and alpha together. The default operator would blend, and the
        // last frame would shine through wherever the new one is transparent.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Upload reads the pixels straight from memory, so cairo has to finish its drawing first.
        cairo_surface_flush(gImage);
        Unite(gDamage, 0, 0, gWidth, gHeight);
        if (serial >= gShowSerial) gAwaitPaint = false;
    } else {
        // The rendering failed or has a size the view no longer has, as after a resize during the
        // rendering. It is dropped and the view counts as changed, so another one is asked for.
        gDirty = true;
    }
    if (surface) cairo_surface_destroy(surface);
    // Catches changes that came during the rendering. A hidden view stays marked instead, and its
    // next show asks for a frame anyway.
    if (gDirty && gShown) RequestFrame();
}

void RequestFrame(bool force) {
    if (!gView || (gFrameInFlight && !force)) return;
    gFrameInFlight = true;
    // Cleared before the rendering begins: damage arriving during it sets the flag again and so
    // leads to one more frame. Clearing it afterwards would lose that change.
    gDirty = false;
    ++gFrameSerial;
    webkit_web_view_get_snapshot(gView, WEBKIT_SNAPSHOT_REGION_VISIBLE, kSnapshotOptions, nullptr, OnFrame,
                                 GINT_TO_POINTER(gFrameSerial));
}

gboolean OnDamage(GtkWidget*, GdkEventExpose*, gpointer) {
    // Set before the request. If a frame is already under way the request does nothing and the
    // mark stays for OnFrame; otherwise the request clears it. Many damages during one rendering
    // thus cost a single further frame.
    gDirty = true;
    if (gShown) RequestFrame();
    return FALSE;
}

// ---- size ----
void Resize() {
    int w, h;
    WindowPixels(&w, &h);
    // Called for each composited frame as well as for size events, so the unchanged case leaves
    // early.
    if (w == gWidth && h == gHeight) return;
    gWidth = w;
    gHeight = h;
    if (gWindow) {
        // An offscreen window is never smaller than its default size.
        gtk_window_set_default_size(GTK_WINDOW(gWindow), w, h);
        gtk_widget_set_size_request(GTK_WIDGET(gView), w, h);
        gtk_window_resize(GTK_WINDOW(gWindow), w, h);
    }
    // A frame still under way has the old size; OnFrame drops it by comparing sizes and asks for
    // another.
    gDirty = true;
}

// ---- input ----
guint KeyvalOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
            return GDK_KEY_Return;
        case SDLK_KP_ENTER:
            return GDK_KEY_KP_Enter;
        case SDLK_ESCAPE:
            return GDK_KEY_Escape;
        case SDLK_TAB:
            return GDK_KEY_Tab;
        case SDLK_BACKSPACE:
            return GDK_KEY_BackSpace;
        case SDLK_DELETE:
            return GDK_KEY_Delete;
        case SDLK_INSERT:
            return GDK_KEY_Insert;
        case SDLK_LEFT:
            return GDK_KEY_Left;
        case SDLK_RIGHT:
            return GDK_KEY_Right;
        case SDLK_UP:
            return GDK_KEY_Up;
        case SDLK_DOWN:
            return GDK_KEY_Down;
        case SDLK_HOME:
            return GDK_KEY_Home;
        case SDLK_END:
            return GDK_KEY_End;
        case SDLK_PAGEUP:
            return GDK_KEY_Page_Up;
        case SDLK_PAGEDOWN:
            return GDK_KEY_Page_Down;
        case SDLK_F1:
            return GDK_KEY_F1;
        case SDLK_F2:
            return GDK_KEY_F2;
        case SDLK_F3:
            return GDK_KEY_F3;
        case SDLK_F4:
            return GDK_KEY_F4;
        case SDLK_F5:
            return GDK_KEY_F5;
        case SDLK_F6:
            return GDK_KEY_F6;
        case SDLK_F7:
            return GDK_KEY_F7;
        case SDLK_F8:
            return GDK_KEY_F8;
        case SDLK_F9:
            return GDK_KEY_F9;
        case SDLK_F10:
            return GDK_KEY_F10;
        case SDLK_F11:
            return GDK_KEY_F11;
        case SDLK_F12:
            return GDK_KEY_F12;
        case SDLK_LSHIFT:
            return GDK_KEY_Shift_L;
        case SDLK_RSHIFT:
            return GDK_KEY_Shift_R;
        case SDLK_LCTRL:
            return GDK_KEY_Control_L;
        case SDLK_RCTRL:
            return GDK_KEY_Control_R;
        case SDLK_LALT:
            return GDK_KEY_Alt_L;
        case SDLK_RALT:
            return GDK_KEY_Alt_R;
        default:
            // 0 means that the key has no fixed counterpart here; SendKeyEvent then decides
            // whether it is left to text input.
            return 0;
    }
}

// The default argument is evaluated at each call, so mouse and text events get the modifiers held
// now, while key events pass the ones stored with them. Each KMOD mask covers the left and the
// right key.
guint Modifiers(int mod = SDL_GetModState()) {
    guint state = 0;
    if (mod & KMOD_SHIFT) state |= GDK_SHIFT_MASK;
    if (mod & KMOD_CTRL) state |= GDK_CONTROL_MASK;
    if (mod & KMOD_ALT) state |= GDK_MOD1_MASK;
    return state;
}

guint ButtonState() {
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    guint state = 0;
    if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) state |= GDK_BUTTON1_MASK;
    if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) state |= GDK_BUTTON2_MASK;
    if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) state |= GDK_BUTTON3_MASK;
    return state;
}

GdkDevice* Device(bool pointer) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (!seat) return nullptr;
    return pointer ? gdk_seat_get_pointer(seat) : gdk_seat_get_keyboard(seat);
}

// Delivers an event made for the view's window; frees it.
void Deliver(GdkEvent* event, bool pointer) {
    // GTK expects input events to name the device they came from. Without a default seat there is
    // none to set and the event goes out as it is.
    if (GdkDevice* device = Device(pointer)) gdk_event_set_device(event, device);
    gtk_widget_event(GTK_WIDGET(gView), event);
    // Also releases the window reference that ViewWindow took for the event.
    gdk_event_free(event);
}

GdkWindow* ViewWindow() {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gView));
    // Each event releases its window when freed. Without this extra reference, every event sent
    // would take one away from the widget's own window.
    return window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
}

// SDL's window coordinates to view pixels.
void ToPixels(int x, int y, double* px, double* py) {
    // SDL reports positions in window units, which on a scaled display differ from pixels. With a
    // window 800 units wide and a view of 1600 pixels, x = 100 becomes 200. Without a known window
    // size the values pass unchanged.
    int ww = 0, wh = 0;
    if (GameWindow()) SDL_GetWindowSize(GameWindow(), &ww, &wh);
    *px = ww > 0 ? static_cast<double>(x) * gWidth / ww : x;
    *py = wh > 0 ? static_cast<double>(y) * gHeight / wh : y;
}

void SendKey(bool press, guint keyval, guint state) {
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = ViewWindow();
    event->key.send_event = FALSE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.length = 0;
    // Freeing the event frees this string, so it has to be allocated; a literal would not do.
    event->key.string = g_strdup("");
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                          &count) &&
        count > 0) {
        // The first key of the layout that makes this symbol supplies the hardware code. A
        // character that no key makes keeps code 0 and is known by its keyval alone.
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    Deliver(event, false);
}

void SendText(const char* text) {
    const char* p = text;
    while (*p) {
        const gunichar c = g_utf8_get_char_validated(p, -1);
        // The two values mark an invalid and a cut-off UTF-8 sequence. Text before it has been
        // sent, the rest is dropped.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) break;
        p = g_utf8_next_char(p);
        // Characters without a classic key symbol get their code point plus 0x01000000, so U+1F600
        // becomes 0x0101F600 and can still be sent as a key.
        const guint keyval = gdk_unicode_to_keyval(c);
        // Only Shift is passed on. Ctrl or Alt, which may be held while composing a character,
        // would make the page take the typed text for a shortcut.
        const guint state = Modifiers() & GDK_SHIFT_MASK;
        SendKey(true, keyval, state);
        SendKey(false, keyval, state);
    }
}

void SendButton(const SDL_MouseButtonEvent& b, bool press) {
    guint button;
    switch (b.button) {
        case SDL_BUTTON_LEFT:
            button = 1;
            break;
        case SDL_BUTTON_MIDDLE:
            button = 2;
            break;
        case SDL_BUTTON_RIGHT:
            button = 3;
            break;
        default:
            // Further buttons are ignored; leaving before the event is made means there is nothing
            // to free.
            return;
    }
    GdkEvent* event = gdk_event_new(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
    event->button.window = ViewWindow();
    event->button.time = GDK_CURRENT_TIME;
    ToPixels(b.x, b.y, &event->button.x, &event->button.y);
    // The offscreen window has no place on the screen, so the position in the view serves as the
    // root position too.
    event->button.x_root = event->button.x;
    event->button.y_root = event->button.y;
    event->button.button = button;
    // A press carries the modifier keys alone, a release also the buttons SDL reports as down at
    // that moment.
    event->button.state = Modifiers() | (press ? 0 : ButtonState());
    Deliver(event, true);
}

void SendMotion(int x, int y) {
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = ViewWindow();
    event->motion.time = GDK_CURRENT_TIME;
    ToPixels(x, y, &event->motion.x, &event->motion.y);
    event->motion.x_root = event->motion.x;
    event->motion.y_root = event->motion.y;
    event->motion.state = Modifiers() | ButtonState();
    Deliver(event, true);
}

void SendWheel(const SDL_MouseWheelEvent& w) {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    // One axis per event: a vertical movement wins and the horizontal one counts only when there
    // is none.
    const int steps = w.y != 0 ? w.y : w.x;
    if (steps == 0) return;
    // A directed scroll event carries no amount, so each step becomes an event of its own: y = -3
    // sends three times GDK_SCROLL_DOWN.
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = ViewWindow();
        event->scroll.time = GDK_CURRENT_TIME;
        ToPixels(mx, my, &event->scroll.x, &event->scroll.y);
        event->scroll.x_root = event->scroll.x;
        event->scroll.y_root = event->scroll.y;
        event->scroll.state = Modifiers();
        if (w.y != 0)
            event->scroll.direction = w.y > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
        else
            event->scroll.direction = w.x > 0 ? GDK_SCROLL_RIGHT : GDK_SCROLL_LEFT;
        Deliver(event, true);
    }
}

void SendKeyEvent(const SDL_KeyboardEvent& k, bool press) {
    const SDL_Keycode sym = k.keysym.sym;
    guint keyval = KeyvalOf(sym);
    const guint state = Modifiers(k.keysym.mod);
    // Keys that type text arrive as text; with Ctrl or Alt they come from here.
    if (!keyval && (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) && sym > 0 && sym < 0x40000000)
        keyval = gdk_unicode_to_keyval(static_cast<guint32>(sym));
    // A plain letter has no keyval at this point and is not sent, since SDL_TEXTINPUT brings it;
    // sending both would type it twice. Ctrl+C does get one: its symbol is 99, which becomes the
    // keyval of "c" with the Control mask.
    if (keyval) SendKey(press, keyval, state);
}

// Returns true when the event was passed to the view. Key and button events count as passed even
// when they have no GDK counterpart and nothing was sent.
bool OnEvent(const SDL_Event& event) {
    const QuitSignalsWait wait;
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)) {
        // Handled before the test for a shown view, so a hidden one keeps the right size as well.
        Resize();
        return false;
    }
    if (!gView || !gShown) return false;
    switch (event.type) {
        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches; these are left out here and for the
            // buttons below.
            if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
            SendMotion(event.motion.x, event.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) return false;
            // Moves the page's pointer to the spot first, so that the element under it is the
            // hovered one when the button arrives.
            SendMotion(event.button.x, event.button.y);
            SendButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
            return true;
        case SDL_MOUSEWHEEL:
            SendWheel(event.wheel);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            SendKeyEvent(event.key, event.type == SDL_KEYDOWN);
            return true;
        case SDL_TEXTINPUT:
            SendText(event.text.text);
            return true;
        default:
            return false;
    }
}

void OnIdle() {
    const QuitSignalsWait wait;
    // Bounds the engine's share of a game frame. Turns run until nothing is waiting or about 4 ms
    // have passed; the time is looked at after a turn, so at least one is tried and a long one may
    // overrun.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(4);
    while (g_main_context_iteration(nullptr, FALSE) && Clock::now() < end) {
    }
}

// ---- compositing ----
void FreeTexture() {
    // Unloaded through the backend that made it, even when another one is about to take over, so
    // the old backend must still exist then.
    if (gTexture >= 0 && gTextureBackend) gTextureBackend->UnloadTexture(gTexture);
    gTexture = -1;
    gTextureWidth = gTextureHeight = 0;
    gTextureBackend = nullptr;
}

// The texture follows the view's size, shown or hidden.
void EnsureTexture(GraphicsBackend& core) {
    if (gTexture < 0 || gTextureWidth != gWidth || gTextureHeight != gHeight || gTextureBackend != &core) {
        FreeTexture();
        // All zero is fully transparent, so a new texture shows nothing until the first upload.
        // The cast makes the product size_t, so large sizes don't overflow int.
        std::vector<unsigned char> clear(static_cast<size_t>(gWidth) * gHeight * 4, 0);
        gTexture = core.LoadTexture(gWidth, gHeight, clear.data(), 0);
        gTextureWidth = gWidth;
        gTextureHeight = gHeight;
        gTextureBackend = &core;
        // A copy of matching size is marked for upload as a whole. Without that, a page that
        // doesn't change would stay invisible after a change of backend, as no new frame would
        // come.
        if (gImage && cairo_image_surface_get_width(gImage) == gWidth &&
            cairo_image_surface_get_height(gImage) == gHeight)
            gDamage = {0, 0, gWidth, gHeight};
    }
}

void Upload(GraphicsBackend& core) {
    if (gDamage.width <= 0 || gDamage.height <= 0 || gTexture < 0 || !gImage) return;
    // After a resize the texture has the new size before the image does. The damage is kept until
    // a frame of that size has arrived.
    if (cairo_image_surface_get_width(gImage) != gTextureWidth ||
        cairo_image_surface_get_height(gImage) != gTextureHeight)
        return;
    const GdkRectangle area = gDamage;
    gDamage = {0, 0, 0, 0};
    // The rows may be longer than their pixels, so the start is found by the stride: for x = 10, y
    // = 2 and a stride of 3200 it lies 6440 bytes in.
    const int stride = cairo_image_surface_get_stride(gImage);
    const unsigned char* data = cairo_image_surface_get_data(gImage);
    core.UpdateTextureBGRA(gTexture, area.x, area.y, area.width, area.height,
                           data + static_cast<size_t>(area.y) * stride + static_cast<size_t>(area.x) * 4, stride);
}

void DrawOverFrame(Graphics& graphics) {
    // The order matters: Resize settles the size, EnsureTexture matches the texture to it, and
    // Upload fills that texture. The size is taken here too, so a change that brought no event
    // still takes effect.
    if (!gView) return;
    Resize();
    GraphicsBackend& core = graphics.Core();
    EnsureTexture(core);
    // A hidden or not yet painted page leaves the frame untouched, and its damage waits for the
    // first frame drawn.
    if (!gShown || gAwaitPaint) return;
    Upload(core);
    if (gTexture < 0) return;
    // One quad over the whole window in pixels; the camera's half-pixel
    // shrink is taken out so that texels land on pixel centres.
    const float w = static_cast<float>(gWidth) - 0.5f, h = static_cast<float>(gHeight) - 0.5f;
    const uint32_t white = 0xFFFFFFFFu;
    Vertex2D quad[6];
    const float corners[6][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {0, h, 0, 1}, {0, h, 0, 1}, {w, 0, 1, 0}, {w, h, 1, 1}};
    for (int i = 0; i < 6; ++i) {
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
        quad[i].z = 0.0f;
        quad[i].color = white;
        quad[i].u = corners[i][2];
        quad[i].v = corners[i][3];
    }
    // Kept to put the game's own 2D camera back after the quad.
    const int pageWidth = graphics.mPageSize.width, pageHeight = graphics.mPageSize.height;
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float world[16], view[16], texture[16];
    // Each matrix starts as identity, so what is restored below is defined even if a read leaves
    // it untouched.
    std::memcpy(world, identity, sizeof world);
    std::memcpy(view, identity, sizeof view);
    std::memcpy(texture, identity, sizeof texture);
    core.GetMatrix(0, world);
    core.GetMatrix(1, view);
    core.GetMatrix(3, texture);
    core.SetMatrix(0, identity);
    core.SetMatrix(1, identity);
    core.SetMatrix(3, identity);
    core.Clip();
    core.Set2DCamera(gWidth, gHeight);
    core.SetTexture(gTexture, nullptr);
    // The image's colours are already multiplied by their alpha. Ordinary blending would do it
    // again: half-transparent white, stored as 128, would come out as 64 and darken soft edges.
    core.RenderPremultiplied();
    core.DrawShape(quad, 2, static_cast<int>(sizeof(Vertex2D)));
    core.RenderNormal();
    core.SetTexture(-1, nullptr);
    // From here the camera and the three matrices return to what they were, so drawing that
    // follows in the game isn't moved or scaled by the overlay.
    core.Set2DCamera(pageWidth, pageHeight);
    core.SetMatrix(0, world);
    core.SetMatrix(1, view);
    core.SetMatrix(3, texture);
    ++gCompositeCount;
}

void Overlay(Graphics& graphics) { DrawOverFrame(graphics); }

// ---- start ----

// Xlib's handler of a lost display, through the Xlib already loaded.
struct XDisplay;
using IOErrorHandler = int (*)(XDisplay*);
using IOErrorSetter = IOErrorHandler (*)(IOErrorHandler);
// Looked up at run time, so the module needs no link to Xlib; null when no Xlib is loaded in the
// process.
IOErrorSetter FindIOErrorSetter() { return reinterpret_cast<IOErrorSetter>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")); }

// GTK opening its display puts its own handler of a lost display in place,
// which ends the process without the application's saving: the one the
// application had is put back as soon as GTK has started.
bool StartGtk() {
    IOErrorSetter set = FindIOErrorSetter();
    IOErrorHandler kept = nullptr;
    if (set) {
        // Xlib offers no way to just read its handler: setting one returns the former, which is
        // put straight back.
        kept = set(nullptr);
        set(kept);
    }
    const bool started = gtk_init_check(nullptr, nullptr);
    // The setter may come only with GTK's own Xlib.
    if (!set) set = FindIOErrorSetter();
    // Skipped when no earlier handler was read, as there is nothing to put back.
    if (set && kept) set(kept);
    return started;
}

void Start() {
    // Offscreen nothing needs the accessibility bridge, and the view's pixels
    // are read through cairo, so the DMA-BUF renderer only costs time.
    setenv("NO_AT_BRIDGE", "1", 0);
    // The last argument 0 keeps a value the user has set. The variables have to be in place before
    // GTK starts and before WebKit's helper processes inherit them.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    // GTK would switch the process to the user's locale.
    gtk_disable_setlocale();
    if (!StartGtk()) {
        // Leaves before the hooks are installed, so a game without a menu view gets no calls from
        // its loop into this module.
        Fail("no display for the menu view");
        return;
    }
    const std::string base =
        gIn.environmentFolder("LOCALAPPDATA") + "/" + (gIn.appName[0] ? gIn.appName : "QuorletVantorium") + "/webkit";
    const std::string data = base + "/data", cache = base + "/cache";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context keeps its own reference to the manager; this one is no longer needed.
    g_object_unref(manager);
    webkit_web_context_register_uri_scheme(context, "qvx", Serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Counted as secure, the pages get the browser features reserved for secure origins; enabled
    // for CORS, their files can be fetched under the usual cross-origin rules.
    webkit_security_manager_register_uri_scheme_as_secure(security, "qvx");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "qvx");

    gContent = webkit_user_content_manager_new();
    // The part after "::" has to match the name registered below. Connecting first means that no
    // message can arrive unheard.
    g_signal_connect(gContent, "script-message-received::qvx", G_CALLBACK(OnMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler(gContent, "qvx");

    // There is no window yet, so this only sets gWidth and gHeight, which the widgets below are
    // created with.
    Resize();
    gWindow = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(gWindow), gWidth, gHeight);
    // Together with the visual that has an alpha channel and the view's clear background, this
    // lets the game's picture show through where the page paints nothing.
    gtk_widget_set_app_paintable(gWindow, TRUE);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(gWindow)))
        gtk_widget_set_visual(gWindow, visual);

    // Both properties can be set only at construction, hence g_object_new.
    gView = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", gContent, nullptr));
    g_object_unref(context);
    WebKitSettings* settings = webkit_web_view_get_settings(gView);
    // The variable's presence counts, whatever its value, so even an empty one turns the tools on.
    webkit_settings_set_enable_developer_extras(settings, std::getenv("QVX_WEBMENU_DEVTOOLS") != nullptr);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_web_view_set_zoom_level(gView, 1.0);
    const GdkRGBA clear = {0.0, 0.0, 0.0, 0.0};
    webkit_web_view_set_background_color(gView, &clear);

    g_signal_connect(gView, "decide-policy", G_CALLBACK(OnDecide), nullptr);
    g_signal_connect(gView, "create", G_CALLBACK(OnCreate), nullptr);
    g_signal_connect(gView, "web-process-terminated", G_CALLBACK(OnTerminated), nullptr);
    g_signal_connect(gView, "context-menu", G_CALLBACK(Refuse), nullptr);
    g_signal_connect(gView, "print", G_CALLBACK(Refuse), nullptr);
    g_signal_connect(gView, "run-file-chooser", G_CALLBACK(OnFileChooser), nullptr);
    g_signal_connect(gView, "permission-request", G_CALLBACK(OnPermission), nullptr);
    g_signal_connect(gView, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    g_signal_connect(gView, "resource-load-started", G_CALLBACK(OnResourceStarted), nullptr);
    g_signal_connect(gWindow, "damage-event", G_CALLBACK(OnDamage), nullptr);

    gtk_widget_set_size_request(GTK_WIDGET(gView), gWidth, gHeight);
    gtk_container_add(GTK_CONTAINER(gWindow), GTK_WIDGET(gView));
    gtk_widget_show_all(gWindow);
    gStarted = true;

    *gIn.idleHook = OnIdle;
    *gIn.eventHook = OnEvent;
    *gIn.overlay = Overlay;

    // The wish is turned round so that ApplyShow sees a change and does its full work: a first
    // frame and focus for a shown view, loss of focus for a hidden one.
    const bool shown = gShown;
    gShown = !shown;
    ApplyShow(shown);
    // Last, when all signals are connected, so the first load is seen from its start and the calls
    // waiting for it are run.
    webkit_web_view_load_uri(gView, PageURL().c_str());
}

class GtkView : public WebMenuView {
public:
    void Open() override {
        if (gOpened) return;
        const QuitSignalsWait wait;
        // Set before Start, so a start that fails isn't repeated, nor is one entered again from
        // within.
        gOpened = true;
        Start();
    }
    void Show(bool show) override {
        const QuitSignalsWait wait;
        ApplyShow(show);
    }
    void Call(const std::string& fn, const std::string& arg, bool show) override {
        const QuitSignalsWait wait;
        if (!gView || !gLoaded) {
            // The arguments are copied, since the caller's strings may be gone when the page is
            // ready. The call then goes through the program's entry again instead of straight to
            // RunCall, so the state of the view is looked at afresh.
            gWhenReady.push_back([fn, arg, show] { gIn.call(fn, arg, show); });
            return;
        }
        RunCall(fn, arg, show);
    }
    bool Poll(std::string* out) override {
        if (gMessages.empty()) return false;
        // A null out drops the message unread.
        if (out) *out = std::move(gMessages.front());
        gMessages.pop_front();
        return true;
    }
    void Snapshot(std::function<void(const std::string&)> done) override {
        // Without a view the answer comes at once, inside this call; otherwise it comes from a
        // later turn of the main loop, so the caller has to keep pumping.
        if (!gView) {
            done("");
            return;
        }
        const QuitSignalsWait wait;
        // On the heap because the rendering ends after this function has returned; the callback
        // below deletes it after its one use.
        auto* held = new std::function<void(const std::string&)>(std::move(done));
        webkit_web_view_get_snapshot(
            gView, WEBKIT_SNAPSHOT_REGION_VISIBLE, kSnapshotOptions, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* callback = static_cast<std::function<void(const std::string&)>*>(data);
                GError* error = nullptr;
                cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
                std::string png;
                if (error) g_error_free(error);
                if (surface) {
                    const cairo_status_t status = cairo_surface_write_to_png_stream(
                        surface,
                        [](void* closure, const unsigned char* bytes, unsigned int length) {
                            // The PNG arrives in pieces that are appended in order.
                            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
                            return CAIRO_STATUS_SUCCESS;
                        },
                        &png);
                    // A half-written picture is thrown away, so the receiver gets a whole PNG or
                    // an empty string.
                    if (status != CAIRO_STATUS_SUCCESS) png.clear();
                    cairo_surface_destroy(surface);
                }
                (*callback)(png);
                delete callback;
            },
            held);
    }
    bool IsShown() override { return gShown; }
    bool IsStarted() override { return gStarted; }
    bool DeveloperExtras() override {
        return gView && webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(gView));
    }
    std::string StartError() override { return gStartError; }
    int LoadCount() override { return gLoadCount; }
    int CompositeCount() override { return gCompositeCount; }
    int Texture() override { return gTexture; }
    void ViewSize(int* width, int* height) override {
        *width = gWidth;
        *height = gHeight;
    }
    void PumpOnce() override {
        if (gStarted) OnIdle();
    }
    void PumpFor(int ms) override {
        // Waits the full time without a view too, so the caller's timing is the same either way.
        if (!gStarted) {
            gIn.sleep(ms);
            return;
        }
        const QuitSignalsWait wait;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        // Sleeps only when nothing is waiting, so pending work runs at once and an idle wait
        // doesn't keep a processor busy.
        while (Clock::now() < end)
            if (!g_main_context_iteration(nullptr, FALSE)) gIn.sleep(1);
    }
    void TerminateWebProcess() override {
        const QuitSignalsWait wait;
        // The end of the process is reported to OnTerminated, which reloads the page within its
        // limits.
        if (gView) webkit_web_view_terminate_web_process(gView);
    }
    std::string CurrentAddress() override {
        const char* uri = gView ? webkit_web_view_get_uri(gView) : nullptr;
        return uri ? uri : "";
    }
    void Composite(Graphics& graphics) override { DrawOverFrame(graphics); }
    void FolderChanged() override { gFolderLogged = false; }
};

// The one view of the module: its state lives in the variables above, not in the object, so a
// second GtkView would share it. Callers get a pointer to it and must not delete it.
GtkView gGtkView;

}  // namespace

extern "C" __attribute__((visibility("default"))) WebMenuView* ztp_webmenu_view(const WebMenuViewImports* imports) {
    // The version is compared before any other field is read, because a program built for another
    // version may lay out the structure differently.
    if (!imports || imports->version != kWebMenuViewVersion) return nullptr;
    // Copied whole, so the caller's structure may go away. What its pointers lead to, such as the
    // window and the hooks, must stay valid for as long as the view is used.
    gIn = *imports;
    return &gGtkView;
}
