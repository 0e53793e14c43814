#pragma once
// The native page browser: a full-page screen hosting a markup box (MyMLBox)
// over a drifting tiled background, framed in the dialog look with a title
// and a close button; MsgBrowser, a borderless framed message centred on the
// page; PZBrowser, which also closes on the page's link "Cancel". And
// TitleBox, a full-page title card released by a key, a touch or after 250
// updates. No screen of the game opens them; tools/widget_demo shows them.
//
// Main thread only (the box's page may be formatted on its load thread).

#include <functional>

#include "engine/markup/kesp_mlbox.h"
#include "engine/ui/kesp_button.h"

class MyMLBox : public MLBox {
public:
    MyMLBox() = default;
    ~MyMLBox() override;

    void Kill() override;
    void DrawOver() override;
    void DrawPending() override;
    void DrawCustom(String name, MLImage* image) override;
    bool ClickLink(String link) override;
    void Changed() override;
    void Exe(Array<String>& words) override {}

    // Clears the page and shows text in the pending animation until a page
    // is ready.
    void GoPending(String text);

    String pendingText;
    int pendingSince = 0;
    CPU* owner = nullptr;

    // The pending robot's offset now and in the previous drawing, and its
    // bobbing phase: shared by every box.
    static float aOffset;
    static float aLastOffset;
    static float aBob;
};

class Browser : public CPU {
public:
    Browser();
    ~Browser() override;

    void Initialize() override;
    void Update() override;
    void Draw() override;
    void Notify(void* from) override;
    void DrawOverlay() override;
    void Back() override;
    void TouchStart(int x, int y) override;

    MyMLBox box;
    String initialMarkup;
    String title;
    float backgroundScroll = 0.0f;
    Button closeButton;
    bool closeOnTouch = false;
    bool hasCloseButton = true;
};

class MsgBrowser : public Browser {
public:
    MsgBrowser() = default;
    ~MsgBrowser() override;

    void Initialize() override;
    void Draw() override;
    void DrawOverlay() override {}

    String message;
};

class PZBrowser : public Browser {
public:
    PZBrowser() = default;
    ~PZBrowser() override;

    void Notify(void* from) override;
};

class TitleBox : public CPU {
public:
    TitleBox() = default;
    ~TitleBox() override;

    // Adds the card to the application and starts its modal throttle with
    // done as the completion; returns at once.
    void Go(std::function<void(CPU*)> done);

    void Initialize() override;
    void Update() override;
    void Draw() override;
    void TouchStart(int x, int y) override;

    String text;
    String author;
    int countdown = 250;
};

// A page of every kind the browser draws: three fonts, colours, a fill
// line, a picture at scale 2, custom items, a text box, a check box and a
// link; the demo and the tests show it.
extern const char* const kBrowserSamplePage;

// The title card a Transition removes when it swaps screens; null when none.
extern TitleBox* gTitleBox;
