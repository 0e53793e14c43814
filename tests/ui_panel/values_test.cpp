// Control paths, values and Sync bindings in both directions.

#include "engine/app/kesp_console.h"
#include "tests/ui_panel/panel_support.h"

namespace {

// The list is static inside a function, so it is built on first use and can be reached from
// Collect, which has no object to keep it in.
std::vector<std::string>& ConsoleLines() {
    static std::vector<std::string> lines;
    return lines;
}

void Collect(const char* line) { ConsoleLines().push_back(line); }

// Both rollouts hold a control called Speed, a slider on Tools and a check box on More, so a path
// that picks the wrong rollout returns the wrong kind of control.
class TweakValuesTest : public tweak::PanelApp {
protected:
    void SetUp() override {
        tweak::PanelApp::SetUp();
        ConsoleLines().clear();
        // The sink is global, so the previous one is kept here and put back in TearDown.
        mSink = gConsoleSink;
        gConsoleSink = Collect;
        MakePanel();
        mPanel->SetName("Tools");
        main = mPanel->StartGroup("", true, false, true);
        speed = main->AddSlider("Speed", 0.0f);
        speed->mSlider.mMin = 0.0f;
        speed->mSlider.mMax = 1000.0f;
        other = mPanel->FindRollout("More", true);
        otherSpeed = other->StartGroup("", true, false, true)->AddCheckbox("Speed", false);
        Step();
        Take();
    }
    void TearDown() override {
        gConsoleSink = mSink;
        tweak::PanelApp::TearDown();
    }

    decltype(gConsoleSink) mSink = nullptr;
    CPanelGroup* main = nullptr;
    CPanelControl_Slider* speed = nullptr;
    CPanelRollout* other = nullptr;
    CPanelControl_Checkbox* otherSpeed = nullptr;
};

// The part before the separator picks the rollout, and a name without one finds the slider on the
// main rollout. The separator is chosen by the caller, and case does not matter.
TEST_F(TweakValuesTest, PathsNameARolloutThenAControl) {
    EXPECT_EQ(mPanel->FindControl("Tools|Speed", '|'), speed);
    EXPECT_EQ(mPanel->FindControl("tools|SPEED", '|'), speed);
    EXPECT_EQ(mPanel->FindControl("Speed", '|'), speed);
    EXPECT_EQ(mPanel->FindControl("More|Speed", '|'), otherSpeed);
    EXPECT_EQ(mPanel->FindControl("More/Speed", '/'), otherSpeed);
    EXPECT_EQ(mPanel->FindControl("Other|Speed", '|'), nullptr);
    // A search by kind reaches beyond the main rollout: the check box sits on More.
    EXPECT_EQ(mPanel->FindControl(CPanelControl::kCheckbox), otherSpeed);
    EXPECT_EQ(mPanel->FindControl(CPanelControl::kListbox), nullptr);
    // Later separators stay in the control's name.
    CPanelRollout* a = mPanel->FindRollout("a", true);
    CPanelControl* bc = a->StartGroup("", true, false, true)->AddStatic("b|c");
    EXPECT_EQ(mPanel->FindControl("a|b|c", '|'), bc);
    // The path splits at its first separator, so this looks for a control called "b" on rollout
    // "a", where the one control is "b|c".
    EXPECT_EQ(mPanel->FindControl("a|b", '|'), nullptr);
}

// Each failed call prints one line. A failed read still returns a usable value whose text is "0"
// and not empty.
TEST_F(TweakValuesTest, MissingControlsPrintTheirLineAndReadAsZero) {
    SmartVariable value;
    mPanel->SetControlValue("Other|Speed", value.FromFloat(5.0f));
    const SmartVariable read = mPanel->GetControlValue("Other|Speed");
    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"SetControlValue(\"Other|Speed\") ... control not found.",
                                                        "GetControlValue(\"Other|Speed\") ... control not found."}));
    EXPECT_EQ(read.mInt, 0);
    EXPECT_FALSE(read.mBool);
    EXPECT_EQ(read.mFloat, 0.0f);
    EXPECT_STREQ(read.mString.c(), "0");
    // A reading Sync writes the zero values.
    mPanel->mSyncFromControls = true;
    // The starting values differ from zero, so the checks below prove that Sync really wrote to
    // them.
    float f = 3.0f;
    String s("text");
    bool b = true;
    mPanel->Sync("Nowhere", f);
    mPanel->Sync("Nowhere", s);
    mPanel->Sync("Nowhere", b);
    EXPECT_EQ(f, 0.0f);
    EXPECT_STREQ(s.c(), "0");
    EXPECT_FALSE(b);
}

TEST_F(TweakValuesTest, ValuesCrossKinds) {
    SmartVariable value;
    // A float ticks a check box; a check box reads as 1 or 0.
    mPanel->SetControlValue("More|Speed", value.FromFloat(0.5f));
    EXPECT_TRUE(*otherSpeed->mCheckBox.mDown);
    // Sync copies from the control into the variable while this is true, and the other way while
    // it is false.
    mPanel->mSyncFromControls = true;
    float f = -1.0f;
    mPanel->Sync("More|Speed", f);
    EXPECT_EQ(f, 1.0f);
    *otherSpeed->mCheckBox.mDown = false;
    mPanel->Sync("More|Speed", f);
    EXPECT_EQ(f, 0.0f);

    // A slider at 300.7 read into a char keeps the low 8 bits of 300.
    mPanel->SetControlValue("Tools|Speed", value.FromFloat(300.7f));
    char c = 0;
    mPanel->Sync("Tools|Speed", c);
    // 300 is 256 + 44, so 44 is what remains.
    EXPECT_EQ(static_cast<int>(static_cast<signed char>(c)), 44);
    // The text 2.5 sets a slider to 2.5 and a key grabber to key 2.
    CPanelControl_Keygrabber* key = main->AddKeyGrabber("Key", 44);
    mPanel->SetControlValue("Speed", SmartVariable(String("2.5")));
    mPanel->SetControlValue("Key", SmartVariable(String("2.5")));
    EXPECT_EQ(*speed->mSlider.mValue, 2.5f);
    // The key grabber takes the whole-number part of the same text that gives the slider its
    // fraction.
    EXPECT_EQ(key->mKey, 2);
    // A list box reads as its index and item name.
    main->AddListbox("Level", "Easy|Hard", 1, '|');
    // The separator inside the list's items has nothing to do with the one in the path. Index 1 of
    // "Easy|Hard" is Hard.
    const SmartVariable level = mPanel->GetControlValue("Tools|Level");
    EXPECT_EQ(level.mInt, 1);
    EXPECT_STREQ(level.mString.c(), "Hard");
    EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(TweakValuesTest, SyncBothWays) {
    main->AddCheckbox("Sound", false);
    main->AddTextbox("Name", "", "");
    main->AddKeyGrabber("Key", 44);
    bool sound = true;
    char small = -3;
    float volume = 0.25f;
    int key = 7;
    String name("ROBOT");
    // The variables are captured by reference, so one list of bindings serves both directions and
    // mSyncFromControls alone decides which side is written.
    auto syncAll = [&]() {
        mPanel->Sync("Tools|Sound", sound);
        mPanel->Sync("Speed", small);
        mPanel->Sync("Tools|Name", name);
        mPanel->Sync("Tools|Key", key);
    };
    mPanel->mSyncFromControls = false;
    syncAll();
    // The slider's minimum is 0, yet -3 is stored as given: setting a value this way does not
    // clamp it.
    EXPECT_EQ(*speed->mSlider.mValue, -3.0f);
    EXPECT_STREQ(mPanel->GetControlValue("Name").mString.c(), "ROBOT");
    EXPECT_EQ(mPanel->GetControlValue("Key").mInt, 7);
    EXPECT_TRUE(mPanel->GetControlValue("Sound").mBool);
    // Clearing the variables first means that the values checked below can only have come from the
    // controls.
    sound = false;
    small = 0;
    key = 0;
    name = "";
    mPanel->mSyncFromControls = true;
    syncAll();
    EXPECT_TRUE(sound);
    EXPECT_EQ(small, -3);
    EXPECT_EQ(key, 7);
    EXPECT_STREQ(name.c(), "ROBOT");
    // A float binding through the slider.
    mPanel->mSyncFromControls = false;
    mPanel->Sync("Speed", volume);
    // Cleared for the same reason; 0.25 survives the trip exactly because a float can hold it
    // without rounding.
    volume = 0.0f;
    mPanel->mSyncFromControls = true;
    mPanel->Sync("Speed", volume);
    EXPECT_EQ(volume, 0.25f);
    EXPECT_TRUE(ConsoleLines().empty());
}

}  // namespace
