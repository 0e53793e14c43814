/*
 * Records the hooks and callbacks of a panel as text, in the order they happen, so that tests can
 * compare whole sequences. RecordingPanel turns its hook calls into entries of one list, and the
 * handlers installed by the fixture append to that same list through Log. A test makes a panel
 * with MakePanel, runs updates and touches through the base fixture, then empties the list with
 * Take. Log, Take and the tests work on the panel made last, since MakePanel overwrites mPanel.
 */
#pragma once
// A tweak panel whose hooks record their calls, on the widget tests'
// headless application.

#include <string>
#include <vector>

#include "engine/ui/kesp_panel.h"
#include "tests/ui_widgets/widgets_support.h"

namespace tweak {

inline std::string Name(CPanelControl* control) { return control ? std::string(control->mName.c()) : "null"; }

// A rollout that counts its destructions.
class CountedRollout : public CPanelRollout {
public:
    explicit CountedRollout(int* deaths) : mDeaths(deaths) {}
    // The count lives outside the rollout because it is read after the rollout is gone, so the int
    // must outlive it.
    ~CountedRollout() override { ++*mDeaths; }
    int* mDeaths;
};

class RecordingPanel : public CPanel {
public:
    void SetDefaults() override {
        ++defaults;
        calls.push_back("SetDefaults");
    }
    void ControlChanged(CPanelControl* control) override { calls.push_back("ControlChanged " + Name(control)); }
    void ApplyChanges() override { calls.push_back("ApplyChanges"); }
    void PressedDoneButton() override { calls.push_back("PressedDoneButton"); }
    // The rollout coming in is written first: "SwitchToRollout Next Tools" means Next replaces
    // Tools. A null on either side becomes the word null.
    void SwitchToRollout(CPanelRollout* coming, CPanelRollout* leaving) override {
        calls.push_back(std::string("SwitchToRollout ") + (coming ? coming->mName.c() : "null") + " " +
                        (leaving ? leaving->mName.c() : "null"));
    }
    void RepositionButton(Button* button, int back) override {
        // Takes the right-hand 50 units of the title band, x 150 to 200 on the default panel, so a
        // press at x 20 in that band misses it.
        button->Resize(w - 50.0f, 0.0f, 50.0f, 30.0f);
        repositions.push_back(back);
    }
    void ExpandedGroup(CPanelGroup* group) override {
        calls.push_back(std::string("ExpandedGroup ") + group->mName.c());
    }
    void ButtonizedControl(CPanelControl* control, Button*) override {
        calls.push_back("ButtonizedControl " + Name(control));
    }
    void DrawGroupBox(String name, KespRect box, KespRect highlight, CPanelGroup*) override {
        boxes.push_back(box);
        highlights.push_back(highlight);
        (void)name;
    }
    void DrawControl_Border(KespRect r) override { borders.push_back(r); }
    // Places value widgets as a look would: a slider or text box from a
    // left edge that grows with the name.
    void DrawControl_Slider(CPanelControl_Slider* c) override {
        drawnWhilePlacing.push_back(mPlacingOnly);
        // A five-letter name gives a left edge of 20 + 6 * 5 = 50.
        c->mSlider.Resize(20.0f + 6.0f * static_cast<float>(c->mName.mLength), 2.0f, 200.0f, 10.0f);
    }
    void DrawControl_Textbox(CPanelControl_Textbox* c) override {
        drawnWhilePlacing.push_back(mPlacingOnly);
        c->mTextBox.Resize(10.0f + 6.0f * static_cast<float>(c->mName.mLength), 2.0f, 150.0f, 12.0f);
    }
    CPanelRollout* CreateRollout(String name) override {
        // Without a counter the base class makes the rollout, so deaths has to be set before the
        // first rollout is created for that one to be counted.
        if (!deaths) return CPanel::CreateRollout(name);
        auto* rollout = new CountedRollout(deaths);
        // The base method is bypassed on this path, so the panel link, the name and the entry in
        // mRollouts are made by hand.
        rollout->mPanel = this;
        rollout->mName = name;
        mRollouts.Add(rollout);
        return rollout;
    }

    std::vector<std::string> calls;
    std::vector<int> repositions;
    std::vector<KespRect> boxes;
    std::vector<KespRect> highlights;
    std::vector<KespRect> borders;
    std::vector<bool> drawnWhilePlacing;
    int defaults = 0;
    // Set: rollouts count their destructions here.
    int* deaths = nullptr;
};

class PanelApp : public widgets::WidgetApp {
protected:
    void TearDown() override {
        // The flag is static, so a value set by one test would otherwise carry over into the next.
        CPanel::mForceNoTouching = false;
        widgets::WidgetApp::TearDown();
    }
    // A 200 x 300 panel at the origin whose rollouts fill all but a 30-unit
    // title band; added to the application, not yet initialised.
    RecordingPanel* MakePanel(float width = 200.0f, float height = 300.0f) {
        auto* panel = new RecordingPanel();
        panel->Resize(0.0f, 0.0f, width, height);
        panel->mContentRect = KespRect(0.0f, 30.0f, width, height - 30.0f);
        panel->mControlPadding = 4.0f;
        panel->mMargin = 10.0f;
        panel->mGroupSpacing = 6.0f;
        panel->mGroupBoxMargin = 2.0f;
        panel->mOnApply = [this](CPanel*, CPanelControl*) { Log("mOnApply"); };
        panel->mOnDone = [this](CPanel*, CPanelControl*) { Log("mOnDone"); };
        panel->mOnControlChanged = [this](CPanel*, CPanelControl* c) { Log("mOnControlChanged " + tweak::Name(c)); };
        app.AddCPU(panel);
        mPanel = panel;
        return panel;
    }
    void Log(const std::string& what) {
        if (mPanel) mPanel->calls.push_back(what);
    }
    // The calls recorded since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        // Swapping leaves the panel's own list empty, so each Take covers a separate stretch. A
        // panel must have been made first.
        calls.swap(mPanel->calls);
        return calls;
    }
    // A widget's centre in page coordinates.
    IPoint Centre(CPU* cpu) {
        const KespRect r = cpu->ConvertRectToScreen();
        // Fractions are cut off: the default panel's button spans 150 to 200 by 0 to 30 and gives
        // (175, 15).
        return IPoint(static_cast<int>(r.x + r.w / 2.0f), static_cast<int>(r.y + r.h / 2.0f));
    }
    void ClickOn(CPU* cpu) {
        const IPoint at = Centre(cpu);
        Click(at.x, at.y);
    }

    RecordingPanel* mPanel = nullptr;
};

}  // namespace tweak
