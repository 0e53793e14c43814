#include "engine/platform/message_box.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>

#include "engine/foundation/pixel_glyphs.h"

namespace OS_Core {

namespace {

// A character the font lacks (bytes of other scripts) shows as a box.
const char kNoGlyph[] = "##### #...# #...# #...# #...# #...# #####";

const char* GlyphRows(unsigned char c) {
    if (const PixelGlyph* glyph = FindPixelGlyph(static_cast<char>(c))) return glyph->rows;
    return c == ' ' ? nullptr : kNoGlyph;
}

// The pages' colours: night ground, outlined panel, white text, gold frame.
constexpr uint32_t kBoxGround = 0x1b1c33;
constexpr uint32_t kBoxEdge = 0x0b0b14;
constexpr uint32_t kBoxPanel = 0x2d3058;
constexpr uint32_t kBoxText = 0xf4f4f4;
constexpr uint32_t kBoxGold = 0xf2b630;

// A glyph cell is 6 x 9 pixels at scale 1 (5 x 7 drawn).
constexpr int kBoxAdvance = 6;
constexpr int kBoxLine = 9;
constexpr int kBoxMargin = 16;

volatile sig_atomic_t gBoxSignal = 0;
void OnBoxSignal(int signal) { gBoxSignal = signal; }

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The quit signals are the box's while it is shown.
class BoxSignals {
public:
    BoxSignals() {
        gBoxSignal = 0;
        struct sigaction action = {};
        action.sa_handler = OnBoxSignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i) sigaction(kQuitSignals[i], &action, &mBefore[i]);
        sigset_t quit;
        sigemptyset(&quit);
        for (int signal : kQuitSignals) sigaddset(&quit, signal);
        pthread_sigmask(SIG_UNBLOCK, &quit, &mMask);
    }
    ~BoxSignals() {
        pthread_sigmask(SIG_SETMASK, &mMask, nullptr);
        for (int i = 0; i < 3; ++i) sigaction(kQuitSignals[i], &mBefore[i], nullptr);
    }
    BoxSignals(const BoxSignals&) = delete;
    BoxSignals& operator=(const BoxSignals&) = delete;

private:
    struct sigaction mBefore[3];
    sigset_t mMask;
};

struct BoxLayout {
    int scale = 2;
    std::vector<std::string> lines;
    int width = 0, height = 0;
    SDL_Rect button = {0, 0, 0, 0};
};

// The largest scale at which the text fits the usable area; at the smallest
// the lines that don't fit end the text with "...".
BoxLayout LayOutBox(const std::string& text, const SDL_Rect& usable) {
    BoxLayout layout;
    for (int scale = 2; scale >= 1; --scale) {
        layout.scale = scale;
        const int textWidth = std::min(usable.w - 2 * kBoxMargin * scale - 32, 60 * kBoxAdvance * 2);
        const int columns = std::max(8, textWidth / (kBoxAdvance * scale));
        layout.lines = WrapBoxText(text, columns);
        const int room = (usable.h - 32 - 3 * kBoxMargin * scale - 16 * scale) / (kBoxLine * scale);
        if (static_cast<int>(layout.lines.size()) <= room || scale == 1) {
            if (static_cast<int>(layout.lines.size()) > room) {
                layout.lines.resize(static_cast<size_t>(std::max(1, room)));
                std::string& last = layout.lines.back();
                if (last.size() + 3 > static_cast<size_t>(columns)) last.resize(static_cast<size_t>(columns - 3));
                last += "...";
            }
            size_t longest = 2;
            for (const std::string& line : layout.lines) longest = std::max(longest, line.size());
            const int buttonWidth = 12 * kBoxAdvance * scale, buttonHeight = 16 * scale;
            layout.width =
                std::max(static_cast<int>(longest) * kBoxAdvance * scale, buttonWidth) + 2 * kBoxMargin * scale;
            layout.height =
                static_cast<int>(layout.lines.size()) * kBoxLine * scale + buttonHeight + 3 * kBoxMargin * scale;
            layout.button = {(layout.width - buttonWidth) / 2, layout.height - kBoxMargin * scale - buttonHeight,
                             buttonWidth, buttonHeight};
            break;
        }
    }
    return layout;
}

void FillBox(SDL_Surface* surface, int x, int y, int w, int h, uint32_t rgb) {
    const SDL_Rect rect = {x, y, w, h};
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

void FrameBox(SDL_Surface* surface, const SDL_Rect& r, int thickness, uint32_t rgb) {
    FillBox(surface, r.x, r.y, r.w, thickness, rgb);
    FillBox(surface, r.x, r.y + r.h - thickness, r.w, thickness, rgb);
    FillBox(surface, r.x, r.y, thickness, r.h, rgb);
    FillBox(surface, r.x + r.w - thickness, r.y, thickness, r.h, rgb);
}

void DrawBoxText(SDL_Surface* surface, const std::string& text, int x, int y, int scale) {
    for (unsigned char c : text) {
        if (const char* rows = GlyphRows(c))
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if (rows[gy * 6 + gx] == '#')
                        FillBox(surface, x + gx * scale, y + gy * scale, scale, scale, kBoxText);
        x += kBoxAdvance * scale;
    }
}

void DrawBox(SDL_Window* window, const BoxLayout& layout) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const int s = layout.scale;
    FillBox(surface, 0, 0, surface->w, surface->h, kBoxGround);
    FrameBox(surface, {0, 0, surface->w, surface->h}, s, kBoxEdge);
    int y = kBoxMargin * s;
    for (const std::string& line : layout.lines) {
        DrawBoxText(surface, line, kBoxMargin * s, y, s);
        y += kBoxLine * s;
    }
    const SDL_Rect& b = layout.button;
    FillBox(surface, b.x, b.y, b.w, b.h, kBoxPanel);
    FrameBox(surface, b, s, kBoxGold);
    DrawBoxText(surface, "OK", b.x + (b.w - (2 * kBoxAdvance - 1) * s) / 2, b.y + (b.h - 7 * s) / 2, s);
    SDL_UpdateWindowSurface(window);
}

// A hint set for the box's life, then as it was.
class HintWhile {
public:
    HintWhile(const char* name, const char* value) : mName(name) {
        const char* before = SDL_GetHint(name);
        mHad = before != nullptr;
        if (mHad) mBefore = before;
        SDL_SetHint(name, value);
    }
    ~HintWhile() {
        if (mHad)
            SDL_SetHint(mName, mBefore.c_str());
        else
            SDL_ResetHint(mName);
    }
    HintWhile(const HintWhile&) = delete;
    HintWhile& operator=(const HintWhile&) = delete;

private:
    const char* mName;
    std::string mBefore;
    bool mHad = false;
};

bool InsideBox(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

}  // namespace

std::vector<std::string> WrapBoxText(const std::string& text, int columns) {
    std::vector<std::string> lines;
    if (columns < 1) columns = 1;
    const size_t width = static_cast<size_t>(columns);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string rest = text.substr(start, end - start);
        start = end + 1;
        do {
            if (rest.size() <= width) {
                lines.push_back(rest);
                break;
            }
            // The last blank that leaves a line of at most columns.
            size_t cut = rest.rfind(' ', width);
            size_t next = cut == std::string::npos ? cut : cut + 1;
            if (cut == std::string::npos || cut == 0) {
                // One long word (a path): after a '/' where one fits.
                cut = rest.rfind('/', width - 1);
                cut = cut == std::string::npos || cut == 0 ? width : cut + 1;
                next = cut;
            }
            lines.push_back(rest.substr(0, cut));
            rest = rest.substr(next);
        } while (!rest.empty());
        if (end == text.size()) break;
    }
    return lines;
}

BoxEnd ShowFailureBox(const std::string& title, const std::string& text, SDL_Window* over) {
    const BoxSignals signals;
    const bool hadVideo = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!hadVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return BoxEnd::kNotShown;
    int display = over ? SDL_GetWindowDisplayIndex(over) : 0;
    if (display < 0) display = 0;
    SDL_Rect usable = {0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w < 64 || usable.h < 64) usable = {0, 0, 640, 480};
    const BoxLayout layout = LayOutBox(text, usable);
    // A dialog to window managers, and to tools that look for one, drawn in
    // memory and put on the screen as it is (a renderer would make the window
    // again, without its type, and need a GL driver for nothing).
    const HintWhile type(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
    const HintWhile software(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(display), layout.width, layout.height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!window) {
        if (!hadVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return BoxEnd::kNotShown;
    }
    if (over) SDL_SetWindowModalFor(window, over);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    const Uint32 id = SDL_GetWindowID(window);
    BoxEnd end = BoxEnd::kAnswered;
    bool answered = false, pressed = false, focused = false;
    DrawBox(window, layout);
    while (!answered) {
        if (gBoxSignal != 0) {
            end = BoxEnd::kQuitSignal;
            break;
        }
        // Without a window manager nothing gives the box the keyboard: it
        // takes it once it shows (then the game's window has it back when
        // the box has gone).
        if (!focused && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) focused = SDL_SetWindowInputFocus(window) == 0;
        // Polled, not waited for: SDL wakes a wait by a message to the box
        // on an X connection of its own, which can reach the server after
        // the box has gone, and Xlib ends the program for that error when
        // SDL closes the connection.
        SDL_Event event;
        if (!SDL_PollEvent(&event)) {
            SDL_Delay(20);
            continue;
        }
        switch (event.type) {
            case SDL_WINDOWEVENT:
                if (event.window.windowID != id) break;
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) answered = true;
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    DrawBox(window, layout);
                break;
            case SDL_KEYDOWN:
                if (event.key.windowID != id) break;
                switch (event.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                    case SDLK_RETURN2:
                    case SDLK_SPACE:
                    case SDLK_ESCAPE:
                        answered = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT)
                    pressed = InsideBox(layout.button, event.button.x, event.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT && pressed &&
                    InsideBox(layout.button, event.button.x, event.button.y))
                    answered = true;
                pressed = false;
                break;
            default:
                break;
        }
    }
    SDL_DestroyWindow(window);
    // The window's end reaches the server before anything else happens.
    SDL_PumpEvents();
    if (!hadVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return end;
}

}  // namespace OS_Core
