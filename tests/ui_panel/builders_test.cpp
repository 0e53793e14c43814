// Group builders: registration, heights, colours, list boxes, rows of
// aligned controls and emptying a group.

#include "engine/sprites/kesp_sprite.h"
#include "tests/ui_panel/panel_support.h"

namespace {

// A control that counts its layouts.
class CountingControl : public CPanelControl {
public:
    // The counter is borrowed, not owned, so the int must still be alive whenever an update lays
    // this control out.
    explicit CountingControl(int* count) : mCount(count) {}
    // The base layout is not called, so a count goes up by exactly one for each time the rollout
    // visits this control.
    void Rehup() override { ++*mCount; }
    int* mCount;
};

// Shared start for the builder tests: a fresh panel with one open, boxed, unnamed group. Controls
// added to that group also land in the panel's main rollout, which is where the tests look for
// registration and layout effects.
class TweakBuildersTest : public tweak::PanelApp {
protected:
    // Runs one update and then throws away the calls recorded so far, so a later Take() returns
    // only what the test itself caused. Each call makes a new panel, which is why the looping
    // tests kill the old one before coming back here.
    CPanelGroup* Group() {
        MakePanel();
        Step();
        Take();
        return mPanel->StartGroup("", true, false, true);
    }
};

// Walks one group through the builders and checks what each leaves on its control: height, owner
// links, notification target and id. The controls stay in the group, so the id check at the end
// can reuse the earlier ones.
TEST_F(TweakBuildersTest, RegistrationAndHeights) {
    CPanelGroup* group = Group();
    mPanel->mFont = &font;
    CPanelControl* label = group->AddStatic("Label");
    EXPECT_EQ(label->h, 35.0f);
    EXPECT_EQ(label->mRollout, mPanel->mMainRollout);
    EXPECT_EQ(label->mGroup, group);
    EXPECT_EQ(mPanel->mMainRollout->mControls.mItems[0], label);
    EXPECT_TRUE(mPanel->mMainRollout->mLayoutDirty);

    // A text box: its scroll offset + the font's line height + 5, set
    // before registration.
    mPanel->mTextBoxTemplate.mScrollY = 3;
    // The template must be changed before this call, because the builder reads the scroll offset
    // while working out the height; the 3 in the expected sum comes from there.
    CPanelControl_Textbox* text = group->AddTextbox("Name", "BOB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(text->h, 3.0f + font.mLineHeight + 5.0f);
    EXPECT_EQ(text->mTextBox.mFont, &font);
    EXPECT_TRUE(text->mTextBox.mFilter & TextBox::kFilterAccept);
    EXPECT_STREQ(text->mTextBox.mAcceptChars.c(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(text->mTextBox.mUserData[0], text);
    EXPECT_EQ(text->mTextBox.mNotifyTarget, text);

    // A sprite button: the control height at registration, then the sprite's.
    Sprite sprite;
    sprite.mWidth = 30;
    sprite.mHeight = 22;
    CPanelControl_Button* button = group->AddButton("Go", &sprite);
    EXPECT_EQ(button->h, 22.0f);
    EXPECT_EQ(button->mSprite, &sprite);
    ASSERT_NE(button->mButton, nullptr);
    EXPECT_EQ(button->mButton->mParent, button);
    // Comparing the whole list also shows that the static label and the text box recorded no such
    // call; only the button got a cover button.
    EXPECT_EQ(Take(), std::vector<std::string>{"ButtonizedControl Go"});

    // A sprite list box keeps the sprite's height.
    Array<Sprite> items;
    // Writing index 1 grows the array to two sprites, leaving index 0 at its defaults, so the list
    // box must build two items although only one was filled in.
    items[1].mHeight = 9;
    CPanelControl_Listbox* list = group->AddListbox(sprite, items, 1);
    EXPECT_EQ(list->h, 22.0f);
    EXPECT_TRUE(list->mSpriteMode);
    ASSERT_EQ(list->mItems.mCount, 2);
    EXPECT_EQ(list->mItems.mItems[1]->mSprite, &items[1]);
    EXPECT_EQ(list->mItems.mItems[1]->h, 9.0f);
    EXPECT_EQ(list->mItems.mItems[0]->mButton->mNotifyTarget, list);

    // Every kind carries its id.
    const int ids[] = {label->mID,
                       group->AddRollout("Row", "More", nullptr)->mID,
                       group->AddCheckbox("C", true)->mID,
                       group->AddSlider("S", 0.0f)->mID,
                       group->AddRadiobutton("R", false)->mID,
                       button->mID,
                       text->mID,
                       group->AddKeyGrabber("K", 4)->mID,
                       list->mID};
    // The position in the array is the expected id: the static label is 0, the rollout row 1, and
    // so on up to the list box at 8. Changing the order of the entries or of the ids breaks this.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ids[i], i);
}

// The default colour is applied when a control is built. Changing it later affects only controls
// added afterwards, and only those made by the builders.
TEST_F(TweakBuildersTest, DefaultTextColourOnlyWhenVisible) {
    CPanelGroup* group = Group();
    CPanelControl* plain = group->AddStatic("Plain");
    EXPECT_EQ(plain->mTextColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
    mPanel->mDefaultTextColor = Color(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(group->AddStatic("Orange")->mTextColor, Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(group->AddTextbox("Text", "", "")->mTextColor, Color(1.0f, 0.5f, 0.0f, 1.0f));
    // A control registered as it is keeps its own.
    CPanelControl* own = group->AddControl(new CPanelControl());
    EXPECT_EQ(own->mTextColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
}

// A text list box splits its items into buttons held in a separate rollout that carries the list
// box's own name. An empty entry ends the list: "a,,b" gives only "a", and the trailing comma in
// "x,y," adds nothing.
TEST_F(TweakBuildersTest, ListBoxBuildsItsChoiceRollout) {
    struct Case {
        const char* items;
        int selected;
        std::vector<std::string> names;
        const char* shown;
    } cases[] = {
        {"Low,Mid,High", 1, {"Low", "Mid", "High"}, "Mid"},
        {"Low,Mid,High", 5, {"Low", "Mid", "High"}, ""},
        {"a,,b", 0, {"a"}, "a"},
        {"", 0, {}, ""},
        {"x,y,", 1, {"x", "y"}, "y"},
    };
    for (const Case& c : cases) {
        CPanelGroup* group = Group();
        CPanelControl_Listbox* list = group->AddListbox("Speed", c.items, c.selected, ',');
        EXPECT_EQ(list->mID, CPanelControl::kListbox);
        EXPECT_FALSE(list->mSpriteMode);
        EXPECT_STREQ(list->mText.c(), c.shown) << c.items;
        // The selection is stored as given, even past the end: 5 with three items stays 5, and
        // only the shown text becomes empty.
        EXPECT_EQ(*list->mSelection, c.selected);
        CPanelRollout* choices = mPanel->FindRollout("Speed", false);
        ASSERT_NE(choices, nullptr);
        EXPECT_EQ(list->mTargetRollout, choices);
        EXPECT_TRUE(choices->IsFeature(CPU::kHitTestable));
        EXPECT_TRUE(choices->mLayoutDirty);
        ASSERT_EQ(choices->mGroups.mCount, 1);
        EXPECT_TRUE(choices->mGroups.mItems[0]->mBoxed);
        // The group of choices is not left as the current one, so nothing added to that rollout
        // later slips in among them.
        EXPECT_EQ(choices->mCurrentGroup, nullptr);
        ASSERT_EQ(list->mItems.mCount, static_cast<int>(c.names.size())) << c.items;
        for (int i = 0; i < list->mItems.mCount; ++i) {
            CPanelControl* item = list->mItems.mItems[i];
            EXPECT_EQ(item->mName.c(), c.names[i]);
            EXPECT_EQ(item->mID, CPanelControl::kButton);
            ASSERT_NE(item->mButton, nullptr);
            // A choice's button reports to the list box, not to its own item, since the list box
            // has to update its selection.
            EXPECT_EQ(item->mButton->mNotifyTarget, list);
        }
        mPanel->Kill();
        Steps(3);
    }
}

// A template height above 0 and below 600 is used with 8 added: 12 gives 20 and 599 gives 607.
// Both 0 and 600 fall back to the usual 35.
TEST_F(TweakBuildersTest, SliderHeightFollowsAUsableTemplate) {
    struct Case {
        float templateHeight;
        float height;
    } cases[] = {{0.0f, 35.0f}, {12.0f, 20.0f}, {600.0f, 35.0f}, {599.0f, 607.0f}};
    for (const Case& c : cases) {
        CPanelGroup* group = Group();
        mPanel->mSliderTemplate.h = c.templateHeight;
        mPanel->mSliderTemplate.mMin = -1.0f;
        mPanel->mSliderTemplate.mMax = 3.0f;
        // The value becomes a fraction of the template's range: (1 - -1) / (3 - -1) = 0.5.
        CPanelControl_Slider* slider = group->AddSlider("S", 1.0f);
        EXPECT_EQ(slider->h, c.height) << c.templateHeight;
        // The copy took the range, yet the slider tells its control.
        EXPECT_EQ(slider->mSlider.mMin, -1.0f);
        EXPECT_EQ(slider->mSlider.mMax, 3.0f);
        EXPECT_EQ(slider->mSlider.mInternalValue, 0.5f);
        EXPECT_EQ(slider->mSlider.mNotifyTarget, slider);
        EXPECT_EQ(slider->mSlider.mUserData[0], slider);
        mPanel->Kill();
        Steps(3);
    }
}

TEST_F(TweakBuildersTest, AlignRowsByName) {
    CPanelGroup* group = Group();
    CPanelControl* a1 = group->AddSlider("a", 0.0f);
    group->AddStatic("c");
    CPanelControl* a2 = group->AddTextbox("A", "", "");
    // Names match without regard to case, so "a" picks up both "a" and "A" in the order they were
    // added. "b" matches nothing, and "c" is not asked for.
    group->Align("a|b");
    ASSERT_EQ(group->mAlignRows.mCount, 1);
    Array<CPanelControl*>* row = group->mAlignRows.mItems[0];
    ASSERT_EQ(row->mSize, 2);
    EXPECT_EQ((*row)[0], a1);
    EXPECT_EQ((*row)[1], a2);
    group->Align("x|y");
    group->Align("");
    // Two controls would match "a", yet the empty name in front of it means no row is made.
    group->Align("|a");
    EXPECT_EQ(group->mAlignRows.mCount, 1);
}

TEST_F(TweakBuildersTest, ClearControlsLeavesTheLayoutAlone) {
    CPanelGroup* group = Group();
    group->AddStatic("A");
    group->AddStatic("B");
    group->Align("A|B");
    Step();
    CPanelRollout* rollout = mPanel->mMainRollout;
    const float height = rollout->mSwipeAreaSize[1];
    EXPECT_EQ(height, 100.0f);
    group->ClearControls();
    EXPECT_EQ(group->mControls.mCount, 0);
    EXPECT_EQ(rollout->mControls.mCount, 0);
    EXPECT_EQ(group->mAlignRows.mCount, 0);
    // Clearing does not mark the layout dirty, so the old height of 100 survives the next updates.
    // Adding "C" marks it, and the layout then shrinks to the 60 of a single control.
    EXPECT_FALSE(rollout->mLayoutDirty);
    Steps(2);
    EXPECT_EQ(rollout->mSwipeAreaSize[1], height);
    group->AddStatic("C");
    Step();
    EXPECT_EQ(rollout->mSwipeAreaSize[1], 60.0f);
}

TEST_F(TweakBuildersTest, OneLayoutPerUpdateHoweverManyControls) {
    CPanelGroup* group = Group();
    int layouts = 0;
    for (int i = 0; i < 40; ++i) group->AddControl(new CountingControl(&layouts));
    EXPECT_EQ(layouts, 0);
    Step();
    // One pass over the 40 controls.
    EXPECT_EQ(layouts, 40);
    Step();
    EXPECT_EQ(layouts, 40);
    // Adding to a laid-out group repeats the pass over all 50 controls, not just the ten new ones:
    // 40 + 50 = 90.
    for (int i = 0; i < 10; ++i) group->AddControl(new CountingControl(&layouts));
    Step();
    EXPECT_EQ(layouts, 90);
}

TEST_F(TweakBuildersTest, GetControlsAndFindInAGroup) {
    CPanelGroup* group = Group();
    CPanelControl* one = group->AddCheckbox("One", false);
    group->AddStatic("Two");
    CPanelControl* three = group->AddCheckbox("Three", true);
    PointerList<void*> found;
    // The group pointer is a leftover entry put in on purpose: a count of 2 afterwards shows that
    // GetControls empties the list before filling it.
    found.Add(group);
    group->GetControls(CPanelControl::kCheckbox, found);
    ASSERT_EQ(found.mCount, 2);
    EXPECT_EQ(found.mItems[0], one);
    EXPECT_EQ(found.mItems[1], three);
    EXPECT_EQ(group->FindControl("three"), three);
    // With several controls of one kind, the lookup by id returns the first one added.
    EXPECT_EQ(group->FindControl(CPanelControl::kCheckbox), one);
    EXPECT_EQ(group->FindControl(CPanelControl::kSlider), nullptr);
    EXPECT_EQ(group->FindControl("Four"), nullptr);
}

}  // namespace
