// The touch-control layout editor: grabbing, dragging, dropping, finishing
// and drawing, on the application object with its controls' pictures on
// texture ids of their own.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/app/control_gadget.h"
#include "game/app/level_flow.h"
#include "game/app/page_fit.h"
#include "tests/game_setup/setup_fixture.h"

namespace {

using setup_test::DrawnQuad;

// Drives a layout editor through touch sequences and checks what it does to the shared control
// positions, the saved settings and the recorded quads. SetUp spreads the five controls so that
// none overlap and then makes a fresh editor. A test sends TouchStart, any moves and TouchEnd,
// then reads the editor's grab state or the positions held in gApp. DrawEditor captures a frame
// through the fixture's layer. The controls are indexed 0 to 4 throughout, and index 0 is the
// joypad, the only one that depends on mUseJoypad.
class ControlGadgetTest : public setup_test::SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        SpreadControls();
        gApp.mUseJoypad = true;
        editor = new ControlGadget;
        // These bounds keep the point (5, 5), used below as empty ground, outside the 168 x 38
        // middle: a width of 200 already puts the middle's left edge at 16, and a height of 100
        // puts its top at 31.
        ASSERT_GT(editor->w, 200.0f);
        ASSERT_GT(editor->h, 100.0f);
    }
    void TearDown() override {
        delete editor;
        SetupFixture::TearDown();
    }
    // A whole touch: start, moves, end.
    void Touch(KespPoint from, const std::vector<KespPoint>& moves, KespPoint to) {
        // Touches are whole numbers, so fractions are cut off here. With no moves this is a plain
        // tap that may start and end in different places.
        editor->TouchStart(Int(from.x), Int(from.y));
        for (const KespPoint& p : moves) editor->TouchMove(Int(p.x), Int(p.y));
        editor->TouchEnd(Int(to.x), Int(to.y));
    }
    static int Int(float v) { return static_cast<int>(v); }
    KespPoint Middle() const { return KespPoint(editor->w * 0.5f, editor->h * 0.5f); }
    std::vector<DrawnQuad> DrawEditor() {
        // Quads pile up in the layer across draws, so it is emptied first and the result holds one
        // frame only.
        layer.quads.clear();
        gApp.mGraphics.PushTranslate();
        editor->Draw();
        gApp.mGraphics.PopTranslate();
        return layer.quads;
    }

    ControlGadget* editor = nullptr;
};

TEST_F(ControlGadgetTest, MadeOverThePageAndNamedByItsGlobal) {
    EXPECT_EQ(gControlGadget, editor);
    EXPECT_EQ(editor->mGrabbed, -1);
    // Half of each picture made by the fixture: 120 x 60 for the joypad gives 60 and 30, and 60 x
    // 60 for the others gives 30 and 30.
    const float halves[5][2] = {{60, 30}, {30, 30}, {30, 30}, {30, 30}, {30, 30}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(editor->mHalfSizes[i].x, halves[i][0]) << i;
        EXPECT_EQ(editor->mHalfSizes[i].y, halves[i][1]) << i;
    }
    // A later editor takes the global; the first one's end leaves it alone.
    ControlGadget* second = new ControlGadget;
    EXPECT_EQ(gControlGadget, second);
    delete editor;
    // TearDown deletes this pointer again, which is harmless only once it is null.
    editor = nullptr;
    EXPECT_EQ(gControlGadget, second);
    delete second;
    EXPECT_EQ(gControlGadget, nullptr);
    editor = ControlGadget::Open();
    EXPECT_EQ(editor->mParent, &gApp);
    EXPECT_EQ(gControlGadget, editor);
    // Open made the application the parent, so the editor is taken out of it before TearDown
    // deletes it.
    gApp.RemoveCPU(editor);
}

TEST_F(ControlGadgetTest, InitializeKeepsTheEditorInTheSafeArea) {
    const float width = editor->w;
    editor->Initialize();
    EXPECT_EQ(editor->x, 0.0f);
    EXPECT_EQ(editor->w, width);
    gReserveLeft = 20;
    gReserveRight = 20;
    editor->Initialize();
    // The fixture does not restore the reserves, so they are cleared here before they can shift
    // the pages of later tests.
    gReserveLeft = 0;
    gReserveRight = 0;
    EXPECT_EQ(editor->x, 20.0f);
    EXPECT_LT(editor->w, width);
}

TEST_F(ControlGadgetTest, DraggingMovesTheGrabbedControlKeepingTheGrabPoint) {
    const KespPoint jump = gApp.mControlPositions[1];
    editor->TouchStart(Int(jump.x) + 7, Int(jump.y) - 5);
    EXPECT_EQ(editor->mGrabbed, 1);
    // The offset is control minus touch: 520 - 527 = -7 and 280 - 275 = 5. Each move adds it to
    // the touch, so 300, 150 puts the control at 293, 155 and it does not jump to the finger.
    EXPECT_EQ(editor->mGrabOffset.x, -7.0f);
    EXPECT_EQ(editor->mGrabOffset.y, 5.0f);
    editor->TouchMove(300, 150);
    EXPECT_EQ(gApp.mControlPositions[1].x, 293.0f);
    EXPECT_EQ(gApp.mControlPositions[1].y, 155.0f);
    // Nothing else moved.
    EXPECT_EQ(gApp.mControlPositions[2].x, 440.0f);
    editor->TouchEnd(300, 150);
    EXPECT_EQ(editor->mGrabbed, -1);
    EXPECT_FALSE(editor->IsKilled());
    // A move with nothing grabbed moves nothing.
    editor->TouchStart(5, 5);
    EXPECT_EQ(editor->mGrabbed, -1);
    editor->TouchMove(400, 100);
    EXPECT_EQ(gApp.mControlPositions[1].x, 293.0f);
}

TEST_F(ControlGadgetTest, TheJoypadIsNeitherDrawnNorGrabbableWhileItIsOff) {
    const KespPoint pad = gApp.mControlPositions[0];
    // Glyph quads are left out because MakeFonts fills the fonts once per process, so whether text
    // shows up here depends on which tests ran earlier.
    auto textures = [&] {
        std::vector<int> ids;
        for (const DrawnQuad& q : DrawEditor())
            if (q.texture != 8 && q.texture != 5) ids.push_back(q.texture);
        return ids;
    };
    editor->TouchStart(Int(pad.x), Int(pad.y));
    EXPECT_EQ(editor->mGrabbed, 0);
    editor->TouchEnd(Int(pad.x), Int(pad.y));
    EXPECT_EQ(textures(), (std::vector<int>{140, 26, 25, 29, 27, 28}));

    gApp.mUseJoypad = false;
    editor->TouchStart(Int(pad.x), Int(pad.y));
    EXPECT_EQ(editor->mGrabbed, -1);
    editor->TouchMove(Int(pad.x) + 50, Int(pad.y));
    EXPECT_EQ(gApp.mControlPositions[0].x, pad.x);
    editor->TouchEnd(Int(pad.x), Int(pad.y));
    EXPECT_EQ(textures(), (std::vector<int>{140, 25, 29, 27, 28}));
}

TEST_F(ControlGadgetTest, OverlappingControlsGoToTheHigherIndex) {
    struct Case {
        // The order within a stack is only the order of placing. {2, 1} still yields 2, so the
        // index decides and not which control was moved last.
        std::vector<int> stacked;
        int grabbed;
    } cases[] = {{{1, 2, 3}, 3}, {{0, 4}, 4}, {{2, 1}, 2}, {{0, 1, 2, 3, 4}, 4}};
    for (const Case& c : cases) {
        SpreadControls();
        for (int i : c.stacked) gApp.mControlPositions[i] = KespPoint(150.0f, 100.0f);
        // Inside every control's rectangle, near the joypad's wider edge.
        editor->TouchStart(175, 110);
        EXPECT_EQ(editor->mGrabbed, c.grabbed);
        editor->TouchEnd(175, 110);
    }
    // The joypad's rectangle is wider: only it is under a point 50 units out.
    SpreadControls();
    gApp.mControlPositions[0] = KespPoint(150.0f, 100.0f);
    gApp.mControlPositions[4] = KespPoint(150.0f, 100.0f);
    editor->TouchStart(200, 100);
    EXPECT_EQ(editor->mGrabbed, 0);
    editor->TouchEnd(200, 100);
}

TEST_F(ControlGadgetTest, OnlyAGrabFreeTouchEndingInTheMiddleSavesAndCloses) {
    const KespPoint m = Middle();
    // "none" is also what Saved returns for an absent key, so any other value proves that a save
    // took place.
    gApp.mSettings.SetString(String("ControlPos_Jump"), String("none"));
    // A touch that grabbed a control and ends in the middle only drops it.
    const KespPoint jump = gApp.mControlPositions[1];
    Touch(jump, {m}, m);
    EXPECT_FALSE(editor->IsKilled());
    EXPECT_EQ(editor->mGrabbed, -1);
    // The jump control was grabbed at its exact centre, so it lands on the truncated touch.
    // Equality needs the page's middle to be a whole number.
    EXPECT_EQ(gApp.mControlPositions[1].x, m.x);
    EXPECT_EQ(Saved("ControlPos_Jump"), "none");
    // Grab-free touches ending on or just outside the 168 x 38 middle.
    struct Case {
        float dx, dy;
        bool closes;
    } cases[] = {
        {-85.0f, 0.0f, false}, {84.0f, 0.0f, false},   {0.0f, -20.0f, false},
        {0.0f, 19.0f, false},  {-84.0f, -19.0f, true},
    };
    const KespPoint corner(5.0f, 5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        delete editor;
        // Each case gets a new editor, so a kill from one touch cannot carry over to the next. The
        // control left in the middle does not interfere, because grabbing is decided where a touch
        // starts.
        editor = new ControlGadget;
        Touch(corner, {}, KespPoint(m.x + c.dx, m.y + c.dy));
        EXPECT_EQ(editor->IsKilled(), c.closes);
        EXPECT_EQ(Saved("ControlPos_Jump") != "none", c.closes);
    }
    EXPECT_EQ(Saved("ControlPos_Jump"), std::to_string(Int(m.x)) + "," + std::to_string(Int(m.y)));
}

TEST_F(ControlGadgetTest, ControlsDraggedOffThePageStayThereAndAreSavedSo) {
    const KespPoint rocket = gApp.mControlPositions[3];
    Touch(rocket, {KespPoint(-400.0f, 900.0f), KespPoint(-1500.0f, 2000.0f)}, KespPoint(-1500.0f, 2000.0f));
    EXPECT_EQ(gApp.mControlPositions[3].x, -1500.0f);
    EXPECT_EQ(gApp.mControlPositions[3].y, 2000.0f);
    // The drag had a grab and so could not finish the editing. A second touch, starting on empty
    // ground, is needed to save.
    Touch(KespPoint(5.0f, 5.0f), {}, Middle());
    EXPECT_TRUE(editor->IsKilled());
    EXPECT_EQ(gApp.mControlPositions[3].x, -1500.0f);
    EXPECT_EQ(Saved("ControlPos_Rocket"), "-1500,2000");
}

TEST_F(ControlGadgetTest, DrawingShowsTheControlsTenUnitsBelowTheirCentres) {
    const KespPoint jump = gApp.mControlPositions[1];
    editor->TouchStart(Int(jump.x), Int(jump.y));
    setup_test::MakeFonts();
    const std::vector<DrawnQuad> all = DrawEditor();
    // The handle, the two pairs of lines, each in font 8 in the label colour
    // and then in font 5 in white, then the controls.
    const Color cyan(0.18f, 0.73f, 0.8f, 1.0f);
    // The two lines of each pair are joined without a blank, as a line break draws no quad, while
    // blanks inside a line do count. That gives 30 and 23 glyphs, so with two passes and six
    // pictures the frame holds 6 + 2 * 53 = 112 quads.
    const int pairs[2] = {static_cast<int>(std::strlen("TOUCH AND DRAG TOMOVE CONTROLS")),
                          static_cast<int>(std::strlen("TOUCH HEREWHEN FINISHED"))};
    ASSERT_EQ(all.size(), 6u + 2u * static_cast<size_t>(pairs[0] + pairs[1]));
    std::vector<DrawnQuad> quads = {all[0]};
    size_t at = 1;
    for (int pair : pairs) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < pair; ++i, ++at) {
                ASSERT_EQ(all[at].texture, pass == 0 ? 8 : 5) << at;
                ASSERT_EQ(all[at].colour, pass == 0 ? cyan : Color()) << at;
            }
        }
    }
    // The first line's glyphs sit 45 units below y 80.
    EXPECT_GT(all[1].centre.y, 80.0f + 45.0f - 10.0f);
    EXPECT_LE(all[1].centre.y, 80.0f + 45.0f);
    // After the text, at is 107, which leaves the five control quads to follow the handle.
    quads.insert(quads.end(), all.begin() + static_cast<long>(at), all.end());
    ASSERT_EQ(quads.size(), 6u);
    // The handle picture, twice its size, on the page's middle.
    EXPECT_EQ(quads[0].texture, 140);
    EXPECT_EQ(quads[0].width, 80.0f);
    EXPECT_EQ(quads[0].centre.x, Middle().x);
    EXPECT_EQ(quads[0].centre.y, Middle().y);
    for (int i = 0; i < 5; ++i) {
        const DrawnQuad& q = quads[1 + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(q.centre.x, gApp.mControlPositions[i].x);
        EXPECT_EQ(q.centre.y, gApp.mControlPositions[i].y + 10.0f);
        // Only the control held since the TouchStart above is opaque; the others are drawn at
        // three quarters.
        EXPECT_EQ(q.colour, Color(1.0f, 1.0f, 1.0f, i == 1 ? 1.0f : 0.75f));
    }
    editor->TouchEnd(Int(jump.x), Int(jump.y));
}

}  // namespace
