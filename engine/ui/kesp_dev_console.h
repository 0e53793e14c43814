#pragma once
// DevConsole: the on-screen log window. A translucent panel over the
// application (one of its children) that shows the newest logged lines at
// the bottom, the frame rate in its title bar, an optional title and footer.
// Dragged by its title bar, footer and rim; its edges and corners resize it,
// down to a least size (a saved place below it is not taken back). The
// backquote key shows and hides it; its rectangle is kept in the settings
// under "DevConsole::Size".
//
// Main thread only.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Font;

class DevConsole : public CPU {
public:
    static constexpr int kLines = 150;
    static constexpr int kBackquote = 53;
    static constexpr const char* kSettingName = "DevConsole::Size";

    DevConsole();
    ~DevConsole() override;

    void Initialize() override;
    void Multitasking(bool foreground) override;
    void Update() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;
    CPU* HitTest(float px, float py) override;

    // Stores an already formatted line in the newest console (when one
    // exists) and brings that console to the front of the application.
    static void Log(String line);
    // Empties the console's lines; the ring keeps its position.
    void Clear();
    // Where the console goes without a usable saved place.
    static KespRect DefaultPlace();
    // The visible page less 5 units on every side.
    static KespRect SafePlace();
    static constexpr float kLeastWidth = 120.0f;
    static constexpr float kLeastHeight = 60.0f;

    Font* font = nullptr;
    Font* titleFont = nullptr;
    KespRect textArea;
    String title;
    String footer;
    String lines[kLines];
    int16_t next = 0;
    float border = 1.0f;
    uint8_t dragMode = 0;
    KespPoint dragAnchor;
    bool dragging = false;

private:
    void BringToFront();
    // Runs from the application's update list after a walk of its children.
    static void MoveLater(void*);
    bool mMovePending = false;
};

// The console constructed last; null while none exists.
extern DevConsole* gDevConsole;

// Formats a line (the engine's printf rules) into the console; nothing
// without a console.
template <class... Args>
void ConsoleLog(const char* format, const Args&... args) {
    if (gDevConsole) DevConsole::Log(Sprintf(format, args...));
}
// Empties every line of the console, if one exists.
void ClearLog();
