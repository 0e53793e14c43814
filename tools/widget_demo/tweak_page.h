#pragma once
// The widget demo's tweak page: a tweak panel with a drawn look, bound to
// the demo's variables. Done applies and prints them.

#include <string>

#include "engine/foundation/kesp_string.h"
#include "engine/ui/kesp_panel.h"

class Font;

// The variables the panel edits.
struct TweakDemoValues {
    bool music = true;
    float volume = 0.8f;
    float effects = 0.6f;
    String name = String("QUORLET");
    // The space key.
    int jumpKey = 44;
    int speed = 1;
    bool timer = false;
    bool easy = false;
    bool normal = true;
    bool hard = false;
};

// The values as one line of text.
std::string DescribeTweakValues(const TweakDemoValues& values);

class TweakDemoPanel : public CPanel {
public:
    // The title in the title font over its outline; everything else in the
    // text font. The fonts and the values must outlive the panel.
    TweakDemoPanel(Font* title, Font* outline, Font* text, TweakDemoValues* values);
    ~TweakDemoPanel() override;

    void Draw() override;
    void SetDefaults() override;
    void ControlChanged(CPanelControl* control) override;
    void ApplyChanges() override;
    void RepositionButton(Button* button, int back) override;
    void DrawPanelName(String name) override;
    void DrawPanelButton(int back, Button* button) override;
    void DrawGroupBox(String name, KespRect box, KespRect highlight, CPanelGroup* group) override;
    void DrawControl_Border(KespRect r) override;
    void DrawControl_Static(CPanelControl* control) override;
    void DrawControl_Rollout(CPanelControl_Rollout* control) override;
    void DrawControl_Checkbox(CPanelControl_Checkbox* control) override;
    void DrawControl_Slider(CPanelControl_Slider* control) override;
    void DrawControl_Radiobutton(CPanelControl_Radiobutton* control) override;
    void DrawControl_Button(CPanelControl_Button* control) override;
    void DrawControl_Textbox(CPanelControl_Textbox* control) override;
    void DrawControl_Keygrabber(CPanelControl_Keygrabber* control) override;
    void DrawControl_Listbox(CPanelControl_Listbox* control) override;

    // Every binding, in the direction of mSyncFromControls.
    void SyncAll();

    Font* mTitleFont;
    Font* mOutlineFont;
    Font* mTextFont;
    TweakDemoValues* mValues;
    // The line DescribeTweakValues gave at the last apply.
    std::string mApplied;
    // Value widgets placed so far.
    PointerList<void*> mPlacedWidgets;

private:
    // True when the widget is to be placed now: in a layout's placing pass,
    // and once before its first drawing (the tree sizes a widget without a
    // size to the page when it starts it).
    bool FirstPlacing(CPU* widget);
    // The left edge of a row's value widget: after its label.
    float ValueLeft(CPanelControl* control);
    void Label(CPanelControl* control, const String& text);
    void ValueText(CPanelControl* control, const String& text, float right);
};

// Adds a tweak panel to the parent, centred on a page of the given size;
// with openList set the speed list's choices are shown at once.
TweakDemoPanel* BuildTweakPage(CPU* parent, float pageWidth, float pageHeight, Font* title, Font* outline, Font* text,
                               TweakDemoValues* values, bool openList);
