// A dialog panel filled with 30 rows one by one: every Add lays the whole
// panel out again (465 row placements), as the controls panel is built.
#include <benchmark/benchmark.h>

#include "engine/math/graphics_types.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_layout.h"
#include "game/ui/dialog_panel.h"

namespace {

// A row with the members the layout uses; grouped, 30 high.
class BenchRow : public CPU {
public:
    void Initialize() override { h = 30.0f; }
    bool IsGrouped() { return true; }

    DialogPanel* mPanel = nullptr;
    Font* mFont = nullptr;
    Color mColor = Color(1.0f, 1.0f, 1.0f, -1.0f);
    bool mGroupContinues = false;
};

class BenchPanel : public DialogPanel {
public:
    void Rehup() override { DialogLayoutRehup(*this, rows); }
    PointerList<BenchRow*> rows;
};

void BM_PanelAdd30Rows(benchmark::State& state) {
    DialogWidgetBundle look;
    SetFunDialogLook(look);
    Dialog dialog;
    dialog.Resize(0.0f, 0.0f, 600.0f, 400.0f);
    dialog.mPanelArea = KespRect(46.0f, 96.0f, 508.0f, 266.0f);
    dialog.mWidgetBorder = look.mWidgetBorder;
    dialog.mPanelMargin = look.mPanelMargin;
    for (auto _ : state) {
        BenchPanel* panel = new BenchPanel;
        panel->mDialog = &dialog;
        panel->Resize(46.0f, 96.0f, 508.0f, 266.0f);
        for (int i = 0; i < 30; ++i) DialogLayoutAdd(*panel, panel->rows, new BenchRow);
        benchmark::DoNotOptimize(panel->mSwipeAreaSize[1]);
        delete panel;
    }
}
BENCHMARK(BM_PanelAdd30Rows);

}  // namespace
