// The developer console: the ring of lines, what it draws, its placement
// from the settings, its hit band and drags, the backquote toggle and a log
// written from a sibling's update.

#include <algorithm>
#include <map>

#include "engine/ui/kesp_dev_console.h"
#include "tests/support/quad_recorder.h"
#include "tests/ui_widgets/widgets_support.h"

namespace {

class DevConsoleTest : public widgets::WidgetApp {
protected:
    void SetUp() override {
        WidgetApp::SetUp();
        app.mGraphics.SetBackend(&recorder);
        app.mSettings.Reset();
    }
    void TearDown() override {
        WidgetApp::TearDown();
        Step();
        Step();
        static GraphicsBackend nothing;
        app.mGraphics.SetBackend(&nothing);
    }
    DevConsole* Make(KespRect place = KespRect(100.0f, 100.0f, 300.0f, 200.0f)) {
        auto* c = new DevConsole();
        app.AddCPU(c);
        Step();
        c->Resize(place.x, place.y, place.w, place.h);
        return c;
    }
    // The lines drawn, top to bottom, by the font's draw hook.
    std::vector<std::string> DrawnLines(DevConsole* c) {
        std::map<float, std::string> rows;
        font.mDrawHook = [&](int ch, KespPoint at, Font::Character*) {
            rows[at.y] += static_cast<char>(ch);
            return true;
        };
        c->Core_Draw();
        font.mDrawHook = nullptr;
        std::vector<std::string> out;
        for (auto& r : rows) out.push_back(r.second);
        return out;
    }
    QuadRecorder recorder;
};

TEST_F(DevConsoleTest, RingKeepsTheNewest149Lines) {
    DevConsole* c = Make(KespRect(10.0f, 10.0f, 300.0f, 2000.0f));
    c->font = &font;
    for (int i = 1; i <= 151; ++i) DevConsole::Log(Sprintf("L%d", i));
    EXPECT_STREQ(c->lines[0].c(), "L151");
    EXPECT_EQ(c->next, 1);
    c->titleFont = &font;
    const std::vector<std::string> drawn = DrawnLines(c);
    // The title bar's frame rate, then lines 3 to 151.
    ASSERT_EQ(drawn.size(), 150u);
    EXPECT_EQ(drawn[0], "60");
    EXPECT_EQ(drawn[1], "L3");
    EXPECT_EQ(drawn.back(), "L151");
    ClearLog();
    EXPECT_EQ(c->lines[0].mLength, 0);
    EXPECT_EQ(c->next, 1);
}

TEST_F(DevConsoleTest, TitleAndFooterStayInsideTheFrame) {
    const struct {
        const char* title;
        const char* footer;
        const char* footerDrawn;  // null: cut short with "..."
    } cases[] = {{"LOG", "HI", "HI"},
                 {"A TITLE FAR TOO LONG FOR THIS CONSOLE", "BACKQUOTE SHOWS AND HIDES THE CONSOLE", nullptr}};
    for (const auto& k : cases) {
        DevConsole* c = Make(KespRect(10.0f, 10.0f, 120.0f, 80.0f));
        c->font = &font;
        c->titleFont = &font;
        c->title = k.title;
        c->footer = k.footer;
        // The glyphs' places are their centres: the header above the middle.
        std::string header, footer;
        font.mDrawHook = [&](int ch, KespPoint at, Font::Character*) {
            (at.y < c->h / 2.0f ? header : footer) += static_cast<char>(ch);
            return true;
        };
        c->Core_Draw();
        font.mDrawHook = nullptr;
        const std::string fps = "60";
        ASSERT_EQ(header.substr(0, 2), fps) << k.title;
        const std::string title = header.substr(2);
        // Two units in from each side, the title six past the frame rate.
        EXPECT_LE(font.Width(StringUTF8(footer.c_str())), c->w - 4.0f) << footer;
        EXPECT_LE(font.Width(StringUTF8(fps.c_str())) + 6.0f + font.Width(StringUTF8(title.c_str())), c->w - 4.0f)
            << title;
        if (k.footerDrawn) {
            EXPECT_EQ(footer, k.footerDrawn);
            EXPECT_EQ(title, k.title);
        } else {
            for (const std::string* cut : {static_cast<const std::string*>(&footer), &title}) {
                ASSERT_GT(cut->size(), 3u);
                EXPECT_EQ(cut->substr(cut->size() - 3), "...");
            }
            EXPECT_EQ(std::string(k.footer).find(footer.substr(0, footer.size() - 3)), 0u) << footer;
            EXPECT_EQ(std::string(k.title).find(title.substr(0, title.size() - 3)), 0u) << title;
        }
        app.RemoveCPU(c);
        delete c;
    }
}

TEST_F(DevConsoleTest, WithoutFontOnlyBackgroundAndFrame) {
    DevConsole* c = Make();
    recorder.kept.clear();
    c->Core_Draw();
    app.mGraphics.FlushDrawBuffer();
    // Five filled rectangles of six vertices or four.
    EXPECT_TRUE(recorder.kept.size() == 30u || recorder.kept.size() == 20u) << recorder.kept.size();
}

TEST_F(DevConsoleTest, SavedPlaceIsKeptOnlyWhollyInside) {
    struct Case {
        const char* name;
        KespRect saved;
        bool kept;
    } cases[] = {
        {"inside", KespRect(20.0f, 30.0f, 200.0f, 100.0f), true},
        {"touching the right edge", KespRect(595.0f, 30.0f, 200.0f, 100.0f), false},
        {"one unit short of it", KespRect(594.0f, 30.0f, 200.0f, 100.0f), true},
        {"negative size", KespRect(300.0f, 300.0f, -100.0f, -100.0f), false},
        {"not a number", KespRect(NAN, 30.0f, 200.0f, 100.0f), false},
        {"huge", KespRect(20.0f, 30.0f, 1e30f, 100.0f), false},
        {"a strip 9 units high", KespRect(20.0f, 30.0f, 200.0f, 9.0f), false},
        {"narrower than the least size", KespRect(20.0f, 30.0f, DevConsole::kLeastWidth - 1.0f, 100.0f), false},
        {"the least size", KespRect(20.0f, 30.0f, DevConsole::kLeastWidth, DevConsole::kLeastHeight), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.mSettings.SetRect(DevConsole::kSettingName, c.saved);
        auto* console = new DevConsole();
        app.AddCPU(console);
        Step();
        if (c.kept) {
            EXPECT_EQ(console->x, c.saved.x);
            EXPECT_EQ(console->w, c.saved.w);
        } else {
            EXPECT_EQ(console->x, 10.0f);
            EXPECT_EQ(console->y, 10.0f);
            EXPECT_EQ(console->w, 400.0f);
            EXPECT_EQ(console->h, 300.0f);
        }
        console->Kill();
        Step();
        Step();
        Step();
    }
}

TEST_F(DevConsoleTest, DragsChooseTheirEdges) {
    struct Case {
        int x, y;  // local point of the touch: the rim, the band above or the title bar
        int mode;
        KespRect after;  // after a move of (+7, +5)
    } cases[] = {
        {1, 1, 1, KespRect(107.0f, 105.0f, 293.0f, 195.0f)},
        {299, 1, 2, KespRect(100.0f, 105.0f, 307.0f, 195.0f)},
        {150, -3, 3, KespRect(100.0f, 105.0f, 300.0f, 195.0f)},
        {150, 1, 0, KespRect(107.0f, 105.0f, 300.0f, 200.0f)},
        {20, 8, 0, KespRect(107.0f, 105.0f, 300.0f, 200.0f)},
        {1, 199, 4, KespRect(107.0f, 100.0f, 293.0f, 205.0f)},
        {-3, 100, 6, KespRect(107.0f, 100.0f, 293.0f, 200.0f)},
        {299, 199, 5, KespRect(100.0f, 100.0f, 307.0f, 205.0f)},
        {299, 100, 7, KespRect(100.0f, 100.0f, 307.0f, 200.0f)},
        {150, 199, 8, KespRect(100.0f, 100.0f, 300.0f, 205.0f)},
        {150, 12, 0, KespRect(107.0f, 105.0f, 300.0f, 200.0f)},
    };
    DevConsole* c = Make();
    c->font = &font;
    c->Core_Draw();
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
        c->Resize(100.0f, 100.0f, 300.0f, 200.0f);
        Down(100 + k.x, 100 + k.y);
        ASSERT_TRUE(c->dragging);
        EXPECT_EQ(c->dragMode, k.mode);
        Move(107 + k.x, 105 + k.y);
        EXPECT_EQ(c->x, k.after.x);
        EXPECT_EQ(c->y, k.after.y);
        EXPECT_EQ(c->w, k.after.w);
        EXPECT_EQ(c->h, k.after.h);
        Up(107 + k.x, 105 + k.y);
        EXPECT_FALSE(c->dragging);
    }
}

TEST_F(DevConsoleTest, DragsStopAtTheLeastSize) {
    const float lw = DevConsole::kLeastWidth, lh = DevConsole::kLeastHeight;
    struct Case {
        int x, y;    // local point of the touch
        int dx, dy;  // the drag
        KespRect after;
    } cases[] = {
        {299, 199, -400, -400, KespRect(100.0f, 100.0f, lw, lh)},
        {1, 1, 400, 400, KespRect(400.0f - lw, 300.0f - lh, lw, lh)},
        {150, -3, 0, 400, KespRect(100.0f, 300.0f - lh, 300.0f, lh)},
        {-3, 100, 400, 0, KespRect(400.0f - lw, 100.0f, lw, 200.0f)},
        {150, 199, 0, -191, KespRect(100.0f, 100.0f, 300.0f, lh)},
        // A move keeps the size.
        {150, 5, -50, -50, KespRect(50.0f, 50.0f, 300.0f, 200.0f)},
    };
    DevConsole* c = Make();
    c->font = &font;
    c->Core_Draw();
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
        c->Resize(100.0f, 100.0f, 300.0f, 200.0f);
        Down(100 + k.x, 100 + k.y);
        Move(100 + k.x + k.dx, 100 + k.y + k.dy);
        EXPECT_EQ(c->x, k.after.x);
        EXPECT_EQ(c->y, k.after.y);
        EXPECT_EQ(c->w, k.after.w);
        EXPECT_EQ(c->h, k.after.h);
        Up(100 + k.x + k.dx, 100 + k.y + k.dy);
    }
}

TEST_F(DevConsoleTest, LongLinesWrapInsideThePanel) {
    DevConsole* c = Make(KespRect(10.0f, 10.0f, 150.0f, 300.0f));
    c->font = &font;
    const std::string longLine = "LEVEL NOVICELEVEL LOADED FROM THE BUILT IN LIST";
    DevConsole::Log("FIRST");
    DevConsole::Log(longLine.c_str());
    DevConsole::Log("LAST");
    std::map<float, std::string> rows;
    float right = 0.0f;
    font.mDrawHook = [&](int ch, KespPoint at, Font::Character*) {
        rows[at.y] += static_cast<char>(ch);
        if (at.y > c->textArea.y) right = std::max(right, at.x);
        return true;
    };
    c->Core_Draw();
    font.mDrawHook = nullptr;
    std::vector<std::string> drawn;
    for (auto& r : rows) drawn.push_back(r.second);
    // The frame rate, the first line, the long one over several rows, the last.
    ASSERT_GE(drawn.size(), 5u);
    EXPECT_EQ(drawn[1], "FIRST");
    EXPECT_EQ(drawn.back(), "LAST");
    std::string joined;
    for (size_t i = 2; i + 1 < drawn.size(); ++i) joined += drawn[i];
    // Every letter once, in order (the rows break at spaces).
    std::string letters = longLine;
    for (std::string* t : {&joined, &letters}) t->erase(std::remove(t->begin(), t->end(), ' '), t->end());
    EXPECT_EQ(joined, letters);
    EXPECT_LT(right, c->textArea.w - 2.0f);
}

// The pointer over the panel is the panel's, on its log lines too: a touch
// there must not act on what lies under it. Drawn over the platform's overlay,
// it is what the application claims the pointer for.
TEST_F(DevConsoleTest, ThePanelTakesTouchesOnItsLinesAndHiddenTakesNone) {
    auto* under = new CPU();
    under->Resize(0.0f, 0.0f, 800.0f, 600.0f);
    app.AddCPU(under);
    DevConsole* c = Make();
    c->font = &font;
    c->Core_Draw();
    EXPECT_EQ(app.GetCPUAtPos(250, 200), c);
    EXPECT_EQ(app.GetCPUAtPos(97, 200), c);
    EXPECT_EQ(app.GetCPUAtPos(94, 200), under);
    EXPECT_EQ(app.OverlayAt(250, 200), nullptr);
    c->mFeatures |= CPU::kAboveOverlay;
    EXPECT_EQ(app.OverlayAt(250, 200), c);
    EXPECT_EQ(app.OverlayAt(94, 200), nullptr);
    // Backquote twice: hidden, then shown again.
    Step({DevConsole::kBackquote});
    EXPECT_FALSE(c->IsFeature(CPU::kDrawn));
    EXPECT_EQ(app.GetCPUAtPos(97, 200), under);
    EXPECT_EQ(app.OverlayAt(250, 200), nullptr);
    Step();
    Step({DevConsole::kBackquote});
    EXPECT_TRUE(c->IsFeature(CPU::kDrawn));
    // Not while another CPU holds the keyboard focus.
    Step();
    app.FocusKeyboard(under);
    Step({DevConsole::kBackquote});
    EXPECT_TRUE(c->IsFeature(CPU::kDrawn));
    app.FocusKeyboard(nullptr);
}

// Logs from its update, as a sibling before the console would.
class Chatty : public CPU {
public:
    void Update() override {
        ++updates;
        DevConsole::Log(Sprintf("tick %d", updates));
    }
    int updates = 0;
};

class Counter : public CPU {
public:
    void Update() override { ++updates; }
    int updates = 0;
};

TEST_F(DevConsoleTest, LogFromASiblingsUpdateSkipsNoSibling) {
    auto* first = new Counter();
    auto* chatty = new Chatty();
    DevConsole* c = Make();
    app.AddCPU(first);
    app.AddCPU(chatty);
    auto* last = new Counter();
    app.AddCPU(last);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(first->updates, 5);
    EXPECT_EQ(chatty->updates, 5);
    EXPECT_EQ(last->updates, 5);
    // The console ends as the last child after the walk.
    EXPECT_EQ(app.mChildren->At(app.mChildren->mCount - 1), c);
    EXPECT_STREQ(c->lines[4].c(), "tick 5");
}

// On the way to the background (also the program's end) the place is in the
// settings already, so that the save made there holds it: no second write
// follows when the console goes.
TEST_F(DevConsoleTest, ItsPlaceIsInTheSettingsOnceTheApplicationGoesToTheBackground) {
    DevConsole* c = Make(KespRect(30.0f, 40.0f, 200.0f, 150.0f));
    EXPECT_FALSE(app.mSettings.Exists(DevConsole::kSettingName));
    app.Core_Multitasking(false);
    ASSERT_TRUE(app.mSettings.Exists(DevConsole::kSettingName));
    const KespRect r = app.mSettings.GetRect(DevConsole::kSettingName, KespRect());
    EXPECT_EQ(r.x, 30.0f);
    EXPECT_EQ(r.w, 200.0f);
    EXPECT_EQ(r.h, 150.0f);
    EXPECT_FALSE(c->IsKilled());
}

TEST_F(DevConsoleTest, DestroyedConsoleSavesItsPlace) {
    DevConsole* c = Make(KespRect(30.0f, 40.0f, 200.0f, 150.0f));
    c->Kill();
    Step();
    Step();
    Step();
    ASSERT_TRUE(app.mSettings.Exists(DevConsole::kSettingName));
    const KespRect r = app.mSettings.GetRect(DevConsole::kSettingName, KespRect());
    EXPECT_EQ(r.x, 30.0f);
    EXPECT_EQ(r.h, 150.0f);
    EXPECT_EQ(gDevConsole, nullptr);
    // Without a console, logging does nothing.
    DevConsole::Log("nobody");
    ConsoleLog("%d", 3);
    ClearLog();
}

}  // namespace
