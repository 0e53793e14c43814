// The setup panel: the check of the touch controls against their default
// places, the volume sliders, the pages reached by MouseDown and the reset
// and editor buttons of the touch-control page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/app/control_gadget.h"
#include "game/app/game_data.h"
#include "game/app/level_flow.h"
#include "game/app/setup_controller.h"
#include "tests/game_setup/setup_fixture.h"

namespace {

// Hears the panel when it is done.
class Host : public CPU {
public:
    void Notify(void* sender) override { heard.push_back(sender); }
    std::vector<void*> heard;
};

class SetupControllerTest : public setup_test::SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        savedSound = gApp.mAudio.GetSoundVolume();
        savedMusic = gApp.mAudio.GetMusicVolume();
        PutControlsAtDefaults();
    }
    void TearDown() override {
        gApp.mAudio.SetSoundVolume(savedSound);
        gApp.mAudio.SetMusicVolume(savedMusic);
        if (gControlGadget) {
            gApp.RemoveCPU(gControlGadget);
            delete gControlGadget;
        }
        SetupFixture::TearDown();
    }
    static void PutControlsAtDefaults() {
        for (int i = 0; i < 5; ++i) gApp.mControlPositions[i] = SetupController::kDefaultCentres[i];
    }
    // The panel as the in-game menu sets it up: 28 units down, Go, its parent.
    void Attach(SetupController& panel) {
        panel.mOffsetY = 28.0f;
        panel.Go();
        panel.mParent = &host;
    }
    // A touch in the panel's own layout, given in page units.
    static void Click(SetupController& panel, float x, float y) {
        panel.MouseDown(static_cast<int>(x), static_cast<int>(y + panel.mOffsetY), 0);
    }
    bool HostHolds(CPU* cpu) const {
        if (!host.mChildren) return false;
        for (int i = 0; i < host.mChildren->mCount; ++i)
            if (host.mChildren->At(i) == cpu) return true;
        return false;
    }

    Host host;
    float savedSound = 1.0f;
    float savedMusic = 1.0f;
};

TEST_F(SetupControllerTest, TheGamesOwnDefaultsAreAwayFromThePanelsDefaults) {
    // The game's defaults stand 10 units higher: on a fresh installation the
    // panel offers the reset, whatever the page width.
    for (float width : {480.0f, 569.0f, 736.0f}) {
        DefaultControlPositions(width, gApp.mControlPositions);
        gCanDefault = 0;
        SetupController panel;
        EXPECT_EQ(gCanDefault, 1) << width;
    }
}

TEST_F(SetupControllerTest, HalfAUnitOrLessFromTheDefaultCountsAsInPlace) {
    struct Case {
        float dx, dy;
        int expected;
    } cases[] = {
        {0.0f, 0.0f, 0},  {0.5f, 0.0f, 0},  {0.0f, -0.5f, 0}, {-0.25f, 0.25f, 0},
        {0.51f, 0.0f, 1}, {0.0f, 0.51f, 1}, {0.4f, 0.4f, 1},  {-30.0f, 12.0f, 1},
    };
    SetupController panel;
    for (int control = 0; control < 5; ++control) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << control << ": " << c.dx << "," << c.dy);
            PutControlsAtDefaults();
            gApp.mControlPositions[control].x += c.dx;
            gApp.mControlPositions[control].y += c.dy;
            gCanDefault = 1 - c.expected;
            panel.CheckDefaulty();
            EXPECT_EQ(gCanDefault, c.expected);
        }
    }
}

TEST_F(SetupControllerTest, GoTakesTheVolumesAndTheSliders) {
    gApp.mAudio.SetSoundVolume(0.25f);
    gApp.mAudio.SetMusicVolume(0.75f);
    SetupController panel;
    panel.mPage = 3;
    clock.now = 7000;
    panel.Go();
    EXPECT_EQ(panel.mPage, 0);
    EXPECT_EQ(panel.mNextSoundTick, 7100u);
    EXPECT_EQ(*panel.mSoundSlider.mValue, 0.25f);
    EXPECT_EQ(*panel.mMusicSlider.mValue, 0.75f);
    EXPECT_EQ(panel.mSoundSlider.mNotifyTarget, &panel);
    EXPECT_EQ(panel.mMusicSlider.mNotifyTarget, &panel);
    EXPECT_EQ(panel.mOffsetY, 0.0f);
}

TEST_F(SetupControllerTest, SlidersSetTheVolumesWithAtMostOneTestSoundPer100ms) {
    SetupController panel;
    clock.now = 1000;
    panel.Go();
    panel.mSoundSlider.w = 100.0f;
    panel.mMusicSlider.w = 100.0f;
    // Dragging within 100 ms: the volume follows, no test sound is due.
    clock.now = 1100;
    panel.mSoundSlider.ChangeValue(-0.5f);
    EXPECT_EQ(gApp.mAudio.GetSoundVolume(), *panel.mSoundSlider.mValue);
    EXPECT_EQ(panel.mNextSoundTick, 1100u);
    // Past it: a test sound, and the next one 100 ms later.
    clock.now = 1101;
    panel.mSoundSlider.ChangeValue(0.25f);
    EXPECT_EQ(gApp.mAudio.GetSoundVolume(), *panel.mSoundSlider.mValue);
    EXPECT_EQ(panel.mNextSoundTick, 1201u);
    // The comparison is unsigned: a clock that wrapped is never "past".
    panel.mNextSoundTick = 0xFFFFFFF0u;
    clock.now = 5;
    panel.mSoundSlider.ChangeValue(0.1f);
    EXPECT_EQ(panel.mNextSoundTick, 0xFFFFFFF0u);
    const float sound = gApp.mAudio.GetSoundVolume();
    panel.mMusicSlider.SetValue(0.0f);
    panel.mMusicSlider.ChangeValue(0.4f);
    EXPECT_FLOAT_EQ(gApp.mAudio.GetMusicVolume(), 0.4f);
    EXPECT_EQ(gApp.mAudio.GetSoundVolume(), sound);
    // Anything else changes nothing.
    panel.Notify(&host);
    EXPECT_FLOAT_EQ(gApp.mAudio.GetMusicVolume(), 0.4f);
}

TEST_F(SetupControllerTest, PagesOpenAndCloseByTheirAreas) {
    SetupController panel;
    Attach(panel);
    // The empty page's icon changes nothing.
    Click(panel, 150.0f, 100.0f);
    EXPECT_EQ(panel.mPage, 0);
    // Volume: the two sliders join the host until "DONE".
    Click(panel, 50.0f, 70.0f);
    EXPECT_EQ(panel.mPage, 1);
    EXPECT_TRUE(HostHolds(&panel.mSoundSlider));
    EXPECT_TRUE(HostHolds(&panel.mMusicSlider));
    EXPECT_EQ(host.mChildren->At(0), &panel.mSoundSlider);
    Click(panel, 260.0f, 100.0f);
    EXPECT_EQ(panel.mPage, 1);
    Click(panel, 175.0f, 208.0f);
    EXPECT_EQ(panel.mPage, 0);
    EXPECT_FALSE(HostHolds(&panel.mSoundSlider));
    EXPECT_FALSE(HostHolds(&panel.mMusicSlider));
    // About, then back.
    Click(panel, 340.0f, 165.0f);
    EXPECT_EQ(panel.mPage, 3);
    Click(panel, 305.0f, 275.0f);
    EXPECT_EQ(panel.mPage, 0);
    EXPECT_TRUE(host.heard.empty());
    // Outside every area: nothing.
    Click(panel, 10.0f, 10.0f);
    Click(panel, 441.0f, 100.0f);
    EXPECT_EQ(panel.mPage, 0);
    // "DONE" on the first page: the host hears it and the game data is saved.
    gApp.mSettings.SetString(String("ControlPos_Jump"), String("none"));
    Click(panel, 200.0f, 230.0f);
    ASSERT_EQ(host.heard.size(), 1u);
    EXPECT_EQ(host.heard[0], &panel);
    EXPECT_EQ(Saved("ControlPos_Jump"), "445,286");
}

TEST_F(SetupControllerTest, TouchPageResetsTheControlsOnlyWhenTheyAreAway) {
    gApp.mControlPositions[2] = KespPoint(10.0f, 20.0f);
    SetupController panel;
    Attach(panel);
    ASSERT_EQ(gCanDefault, 1);
    Click(panel, 341.0f, 66.0f);
    ASSERT_EQ(panel.mPage, 4);
    Click(panel, 100.0f, 100.0f);
    EXPECT_EQ(gCanDefault, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gApp.mControlPositions[i].x, SetupController::kDefaultCentres[i].x) << i;
        EXPECT_EQ(gApp.mControlPositions[i].y, SetupController::kDefaultCentres[i].y) << i;
    }
    // With the flag clear the reset area does nothing.
    gApp.mControlPositions[2] = KespPoint(10.0f, 20.0f);
    Click(panel, 100.0f, 100.0f);
    EXPECT_EQ(gApp.mControlPositions[2].x, 10.0f);
    EXPECT_EQ(panel.mPage, 4);
    // The move area opens the layout editor over the application.
    ASSERT_EQ(gControlGadget, nullptr);
    Click(panel, 322.0f, 72.0f);
    ASSERT_NE(gControlGadget, nullptr);
    EXPECT_EQ(gControlGadget->mParent, &gApp);
    EXPECT_EQ(panel.mPage, 4);
    Click(panel, 250.0f, 250.0f);
    EXPECT_EQ(panel.mPage, 0);
}

TEST_F(SetupControllerTest, TouchesAreShiftedByTheTruncatedOffset) {
    SetupController panel;
    Attach(panel);
    panel.mOffsetY = 28.9f;
    // 66 + 28 is the icons' top edge once 28.9 is truncated to 28.
    panel.MouseDown(50, 94, 0);
    EXPECT_EQ(panel.mPage, 1);
    SetupController other;
    Attach(other);
    other.mOffsetY = 28.9f;
    other.MouseDown(50, 93, 0);
    EXPECT_EQ(other.mPage, 0);
}

TEST_F(SetupControllerTest, APanelGoingAwayTakesItsSlidersFromTheHost) {
    {
        SetupController panel;
        Attach(panel);
        Click(panel, 50.0f, 70.0f);
        ASSERT_EQ(host.mChildren->mCount, 2);
    }
    EXPECT_EQ(host.mChildren->mCount, 0);
}

TEST_F(SetupControllerTest, DrawingLeavesTheTranslationAsItFoundIt) {
    SetupController panel;
    Attach(panel);
    for (int page : {0, 1, 2, 3, 4}) {
        panel.mPage = page;
        const KespPoint before = gApp.mGraphics.mTranslation;
        panel.Draw();
        EXPECT_EQ(gApp.mGraphics.mTranslation.x, before.x) << page;
        EXPECT_EQ(gApp.mGraphics.mTranslation.y, before.y) << page;
    }
}

}  // namespace

namespace {

// Glyphs drawn for a text: the test fonts draw a blank with their fallback.
int Printed(const char* text) { return static_cast<int>(std::strlen(text)); }
// The middle of a run of 6-unit glyphs drawn from their pen positions.
float Middle(float left, float right) { return (left + right + 6.0f) * 0.5f; }

// Runs of quads with one texture and one colour, in drawing order.
struct TextRun {
    int texture;
    Color colour;
    int count;
    float left, right, y;
};
std::vector<TextRun> Runs(const std::vector<setup_test::DrawnQuad>& quads) {
    std::vector<TextRun> runs;
    for (const setup_test::DrawnQuad& q : quads) {
        if (runs.empty() || runs.back().texture != q.texture || runs.back().colour != q.colour)
            runs.push_back({q.texture, q.colour, 0, q.centre.x, q.centre.x, q.centre.y});
        TextRun& r = runs.back();
        ++r.count;
        r.left = std::min(r.left, q.centre.x);
        r.right = std::max(r.right, q.centre.x);
    }
    return runs;
}

TEST_F(SetupControllerTest, LabelsAreDrawnTwiceColourFirstThenWhite) {
    setup_test::MakeFonts();
    const Color cyan(0.18f, 0.73f, 0.8f, 1.0f);
    const Color white;
    gApp.mPlaySheet.mFont8.mJustify = 1;
    gApp.mPlaySheet.mFont5.mJustify = 1;
    SetupController panel;
    Attach(panel);
    auto draw = [&] {
        layer.quads.clear();
        gApp.mGraphics.PushTranslate();
        panel.Draw();
        gApp.mGraphics.PopTranslate();
        return Runs(layer.quads);
    };
    std::vector<TextRun> icons = draw();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].texture, 8);
    EXPECT_EQ(icons[0].colour, cyan);
    EXPECT_EQ(icons[1].texture, 5);
    EXPECT_EQ(icons[1].colour, white);
    for (const TextRun& r : icons) {
        EXPECT_EQ(r.count, 4);
        // "DONE" centred on the safe area's middle, 28 units down.
        EXPECT_FLOAT_EQ(Middle(r.left, r.right), 285.0f);
        EXPECT_GT(r.y, 212.0f);
        EXPECT_LT(r.y, 212.0f + 28.0f + 10.0f);
    }

    panel.mPage = 3;
    std::vector<TextRun> about = draw();
    // DONE twice, the title twice, then all lines in font 8, then in font 5.
    ASSERT_EQ(about.size(), 6u);
    EXPECT_EQ(about[2].texture, 8);
    EXPECT_EQ(about[2].colour, cyan);
    EXPECT_EQ(about[2].count, Printed("ABOUT QUORLET VANTORIUM"));
    EXPECT_FLOAT_EQ(Middle(about[2].left, about[2].right), 285.0f);
    EXPECT_EQ(about[3].texture, 5);
    EXPECT_EQ(about[3].colour, white);
    EXPECT_EQ(about[4].texture, 8);
    EXPECT_EQ(about[4].colour, cyan);
    EXPECT_EQ(about[5].texture, 5);
    EXPECT_EQ(about[5].colour, white);
    EXPECT_EQ(about[4].count, about[5].count);
    // "SPECIAL THANKS TO" and "MARROWICK" end at x 430 (right), "MUSIC BY"
    // starts at 50 (left): the whole run spans at least 50 .. 430.
    EXPECT_LE(about[4].left, 50.0f + 3.0f);
    EXPECT_GE(about[4].right, 430.0f - 9.0f);
    EXPECT_LE(about[4].right, 430.0f);
    // The justifications are given back.
    EXPECT_EQ(gApp.mPlaySheet.mFont8.mJustify, 1);
    EXPECT_EQ(gApp.mPlaySheet.mFont5.mJustify, 1);
}

}  // namespace
