#pragma once
// A headless application, a look with the game's dialog values but no sheet,
// and a dialog row of the tests' own for the panel layout.

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/math/graphics_types.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_layout.h"
#include "game/ui/dialog_panel.h"

class HeadlessApp : public App {
public:
    HeadlessApp() {
        static GraphicsBackend nothing;
        mGraphics.SetBackend(&nothing);
    }
};

// The game's look values; nothing to load.
class TestLook : public DialogWidgetBundle {
public:
    void Load() override {
        SetFunDialogLook(*this);
        ++loads;
    }
    int loads = 0;
};

// A row of a given content height, grouped or not, with the members the
// layout uses.
class TestRow : public CPU {
public:
    TestRow(float contentHeight, bool grouped) : mContentHeight(contentHeight), mGrouped(grouped) {}
    void Initialize() override {
        h = mContentHeight;
        ++initializations;
        widthSeen = w;
    }
    bool IsGrouped() { return mGrouped; }

    DialogPanel* mPanel = nullptr;
    Font* mFont = nullptr;
    Color mColor = Color(1.0f, 1.0f, 1.0f, -1.0f);
    bool mGroupContinues = false;

    float mContentHeight;
    bool mGrouped;
    int initializations = 0;
    float widthSeen = 0.0f;
};

// A panel that lays out test rows.
class TestPanel : public DialogPanel {
public:
    void Rehup() override { DialogLayoutRehup(*this, rows); }
    TestRow* AddRow(TestRow* row) { return DialogLayoutAdd(*this, rows, row); }
    void ResetRows() { DialogLayoutReset(*this, rows); }

    PointerList<TestRow*> rows;
};
