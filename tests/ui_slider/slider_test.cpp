// The engine's slider: value mapping and snapping, the knob's drag, the
// setters, the size without a track, copying and drawing, on a headless
// application.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/math/graphics_types.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_slider.h"
#include "tests/support/headless_app.h"
#include "tests/support/quad_recorder.h"

namespace {

// Points at the list of the test that is collecting. While it is null, Collect drops what it is
// given.
std::vector<std::string>* gLines = nullptr;
void Collect(const char* text) {
    if (gLines) gLines->push_back(text);
}

// Counts the slider's reports to its notify target.
class Listener : public CPU {
public:
    void Notify(void* sender) override { heard.push_back(sender); }
    std::vector<void*> heard;
};

// The slider is driven without a parent: 200 units wide at (30, 40) with a 20-unit knob, so the
// knob's centre travels 180 units, from 10 to 190 in the slider's own units.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        slider.x = 30.0f;
        slider.y = 40.0f;
        slider.w = 200.0f;
        slider.h = 20.0f;
        slider.mKnob.w = 20.0f;
        slider.mKnob.h = 20.0f;
        slider.SetBorder(10.0f);
    }
    // The knob's centre, in page units, for a slider on the page itself.
    float KnobCentre() const { return slider.x + slider.mKnob.x + slider.mKnob.w / 2.0f; }
    // Where the knob's centre lies at an internal value.
    float TravelAt(float internal) const { return (200.0f - 20.0f) * internal + 10.0f; }
    // The slider reads the application's touch position in page units, so that is what has to be
    // set; the arguments passed to the knob play no part in the drag.
    void Press(int x, int y) {
        app.mTouchPos = IPoint(x, y);
        slider.mKnob.TouchStart(0, 0);
    }
    void Move(int x, int y) {
        app.mTouchPos = IPoint(x, y);
        slider.mKnob.TouchMove(0, 0);
    }
    // The point lies far outside the knob, which still reports the release because it has
    // mReleaseAnywhere set.
    void Release() { slider.mKnob.TouchEnd(-500, -500); }

    // Declaration order matters: the application is handed the recorder's address, and members are
    // destroyed in reverse, so the slider goes first and the recorder last.
    QuadRecorder recorder;
    HeadlessApp app{&recorder};
    Slider slider;
};

TEST_F(SliderTest, ConstructionMatchesTheWidgetsDefaults) {
    Slider fresh;
    EXPECT_EQ(fresh.mID, 4);
    EXPECT_STREQ(fresh.WhoAreYou(), "SLIDER");
    EXPECT_FALSE(fresh.IsFeature(CPU::kUpdated));
    EXPECT_FALSE(fresh.IsFeature(CPU::kDrawn));
    EXPECT_EQ(fresh.mMin, 0.0f);
    EXPECT_EQ(fresh.mMax, 1.0f);
    // NaN stands for no step. It compares unequal even to itself, hence isnan.
    EXPECT_TRUE(std::isnan(fresh.mStep));
    // A new slider keeps its value in storage of its own until mValue is pointed elsewhere.
    EXPECT_TRUE(fresh.mValue.IsOwner());
    EXPECT_EQ(*fresh.mValue, 0.0f);
    ASSERT_NE(fresh.mChildren, nullptr);
    ASSERT_EQ(fresh.mChildren->mCount, 1);
    EXPECT_EQ(fresh.mChildren->At(0), &fresh.mKnob);
    EXPECT_EQ(fresh.mKnob.mParent, &fresh);
    // The knob reports presses, moves and releases to the slider that holds it, which is how a
    // drag reaches the value.
    EXPECT_EQ(fresh.mKnob.mNotifyTarget, &fresh);
    EXPECT_TRUE(fresh.mKnob.mNotifyOnPress);
    EXPECT_TRUE(fresh.mKnob.mNotifyOnMove);
    EXPECT_TRUE(fresh.mKnob.mNotifyOnRelease);
    EXPECT_FALSE(fresh.mKnob.mNotifyOnDrag);
    EXPECT_FALSE(fresh.mKnob.mNotifyOnDoublePress);
    EXPECT_TRUE(fresh.mKnob.mReleaseAnywhere);
    EXPECT_EQ(fresh.mKnob.mCursor, 4);
}

// An internal value from 0 to 1 is mapped onto the range and then rounded to a whole number of
// steps. With 0 to 1 and step 0.25, 0.6 is 2.4 steps and stores 0.5, while 0.63 is 2.52 steps and
// stores 0.75.
TEST_F(SliderTest, StepsSnapTheStoredValueButNotTheKnob) {
    struct Case {
        float min, max, step, internal, stored;
    } cases[] = {
        {0.0f, 1.0f, 0.25f, 0.6f, 0.5f},
        {0.0f, 1.0f, 0.25f, 0.63f, 0.75f},
        // Halves go away from zero on both sides.
        {0.0f, 1.0f, 0.25f, 0.125f, 0.25f},
        {-1.0f, 1.0f, 0.25f, 0.4375f, -0.25f},
        {-1.0f, 1.0f, 0.25f, 0.5625f, 0.25f},
        {-1.0f, 1.0f, 0.25f, 0.5f, 0.0f},
        // No step: the value as it is.
        {0.0f, 1.0f, NAN, 0.6f, 0.6f},
        {2.0f, 4.0f, NAN, 0.25f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " step " << c.step << " at " << c.internal);
        slider.mMin = c.min;
        slider.mMax = c.max;
        slider.mStep = c.step;
        slider.SetInternalValue(c.internal);
        // Steps count from zero and not from the minimum. In -1 to 1, 0.4375 maps to -0.125, half
        // a step below zero, and rounds to -0.25; counted from -1 it would be 3.5 steps and end at
        // 0.
        EXPECT_EQ(*slider.mValue, c.stored);
        EXPECT_EQ(slider.mInternalValue, c.internal);
        // The knob follows the unsnapped value: at 0.6 its centre is at 180 * 0.6 + 10 = 118,
        // although 0.5 is stored.
        EXPECT_FLOAT_EQ(slider.mKnob.x + slider.mKnob.w / 2.0f, TravelAt(c.internal));
    }
}

// The distance between touch and knob centre is kept from the press and taken off each move, so
// the knob does not jump to the touch when it is grabbed off centre.
TEST_F(SliderTest, DraggingFollowsTheTouchFromWhereTheKnobWasGrabbed) {
    Listener listener;
    slider.mNotifyTarget = &listener;
    int changes = 0;
    slider.mOnChange = [&](void* who) {
        EXPECT_EQ(who, &slider);
        ++changes;
    };
    slider.SetValue(0.5f);
    // Grabbed 6 units right of the knob's centre.
    const int grabX = static_cast<int>(KnobCentre()) + 6;
    Press(grabX, 50);
    EXPECT_EQ(slider.mGrabOffset.x, 6.0f);
    // A press alone reports no change.
    EXPECT_EQ(changes, 0);
    // 45 units right: a quarter of the 180-unit travel.
    Move(grabX + 45, 50);
    // The touch is now at 181. Taking off the slider's 30 and the offset of 6 leaves 145, and (145
    // - 10) / 180 is 0.75.
    EXPECT_FLOAT_EQ(slider.mInternalValue, 0.75f);
    EXPECT_FLOAT_EQ(*slider.mValue, 0.75f);
    EXPECT_FLOAT_EQ(KnobCentre(), slider.x + TravelAt(0.75f));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], &slider);
    // Far beyond either end of the track: clamped to 1 and 0.
    Move(grabX + 5000, 50);
    EXPECT_EQ(*slider.mValue, 1.0f);
    Move(grabX - 5000, 50);
    EXPECT_EQ(*slider.mValue, 0.0f);
    // Each of the three moves reported once, the two clamped ones included.
    EXPECT_EQ(changes, 3);
    // A release without a handler changes nothing; with one it hears it.
    Release();
    EXPECT_EQ(*slider.mValue, 0.0f);
    Slider* released = nullptr;
    slider.mOnRelease = [&](Slider* s) { released = s; };
    Press(grabX, 50);
    Release();
    EXPECT_EQ(released, &slider);
    // A press and release without a move between them adds no change report.
    EXPECT_EQ(changes, 3);
}

TEST_F(SliderTest, OtherSendersAreIgnored) {
    Button stranger;
    stranger.mNotifyCode = Button::kNotifyMove;
    slider.SetValue(0.25f);
    // Far to the right of the slider, so a move that was wrongly accepted would change the value.
    app.mTouchPos = IPoint(1000, 0);
    // The stranger even carries the code for a move, so the slider has to tell its knob by the
    // sender's address. A null sender is ignored in the same way.
    slider.Notify(&stranger);
    slider.Notify(nullptr);
    EXPECT_EQ(*slider.mValue, 0.25f);
}

// Clamping belongs to the drag and not to SetValue, which also leaves the notify target
// uninformed.
TEST_F(SliderTest, SetValueOutsideTheRangeIsStoredUnclampedUntilTheNextDrag) {
    Listener listener;
    slider.mNotifyTarget = &listener;
    slider.SetValue(1.5f);
    EXPECT_EQ(slider.mInternalValue, 1.5f);
    EXPECT_EQ(*slider.mValue, 1.5f);
    // The knob stands beyond the track's right end.
    EXPECT_GT(slider.mKnob.x + slider.mKnob.w, slider.w);
    EXPECT_TRUE(listener.heard.empty());
    const int grabX = static_cast<int>(KnobCentre());
    Press(grabX, 50);
    // One unit is enough: the position is worked out afresh, comes to just over 1.5 and is clamped
    // to 1.
    Move(grabX + 1, 50);
    EXPECT_EQ(*slider.mValue, 1.0f);
    EXPECT_EQ(listener.heard.size(), 1u);
    slider.SetValue(-2.0f);
    EXPECT_EQ(*slider.mValue, -2.0f);
    // At -2 the centre is at -350, which puts the knob's left edge at -360.
    EXPECT_LT(slider.mKnob.x, 0.0f);
}

// ChangeValue adds to the present value and, unlike SetValue, clamps the result and tells both the
// handler and the notify target. From 0.5, adding 0.25 gives 0.75, adding 2 stops at 1 and taking
// off 5 stops at 0.
TEST_F(SliderTest, ChangeValueClampsAndReports) {
    Listener listener;
    slider.mNotifyTarget = &listener;
    int changes = 0;
    slider.mOnChange = [&](void*) { ++changes; };
    slider.SetValue(0.5f);
    slider.ChangeValue(0.25f);
    EXPECT_EQ(*slider.mValue, 0.75f);
    slider.ChangeValue(2.0f);
    EXPECT_EQ(*slider.mValue, 1.0f);
    slider.ChangeValue(-5.0f);
    EXPECT_EQ(*slider.mValue, 0.0f);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(listener.heard.size(), 3u);
}

TEST_F(SliderTest, SizeTakesTheTracksHeightOrTenWithAMessage) {
    std::vector<std::string> lines;
    gLines = &lines;
    auto* saved = gConsoleSink;
    gConsoleSink = &Collect;
    const float knobX = slider.mKnob.x;
    // Two calls show that the message comes each time and not just once.
    for (int call = 1; call <= 2; ++call) {
        slider.Size(KespPoint(5.0f, 6.0f), 123.0f);
        EXPECT_EQ(lines.size(), static_cast<size_t>(call));
    }
    // The global sink is put back before the checks, and gLines is cleared because the list it
    // points to is local to this test.
    gConsoleSink = saved;
    gLines = nullptr;
    EXPECT_EQ(lines[0],
              "Slider::Size(Point thePos, float theWidth) called without setting a sprite first!  Height of slider "
              "unknown!");
    EXPECT_EQ(slider.x, 5.0f);
    EXPECT_EQ(slider.y, 6.0f);
    EXPECT_EQ(slider.w, 123.0f);
    EXPECT_EQ(slider.h, 10.0f);
    // Size sets the slider's rectangle but leaves the knob where it was.
    EXPECT_EQ(slider.mKnob.x, knobX);

    Sprite track;
    track.mWidth = 64;
    track.mHeight = 17;
    slider.mTrackSprite = &track;
    slider.Size(KespPoint(0.0f, 0.0f), 90.0f);
    // The height comes from the sprite's 17 units, while the width stays the one asked for and not
    // the sprite's 64.
    EXPECT_EQ(slider.h, 17.0f);
    EXPECT_EQ(slider.w, 90.0f);
}

TEST_F(SliderTest, CopyLeavesStepValueHolderAndTwoHandlersAlone) {
    Slider source;
    Sprite track;
    source.w = 300.0f;
    source.mBorder = 7.0f;
    source.mInternalValue = 0.4f;
    source.mMin = -3.0f;
    source.mMax = 5.0f;
    source.mStep = 0.5f;
    source.mTrackSprite = &track;
    source.mGrabOffset = KespPoint(2.0f, 3.0f);
    source.mTelescoped = true;
    source.mDrawRects = true;
    source.mTrackColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
    source.mKnobColors[0] = Color(0.5f, 0.5f, 0.5f, 1.0f);
    source.mKnobColors[1] = Color(0.9f, 0.1f, 0.1f, 1.0f);
    source.mKnob.SetCursor(9);
    int copiedChange = 0, copiedDraw = 0;
    source.mOnChange = [&](void*) { ++copiedChange; };
    source.mOnDraw = [&](Slider*) { ++copiedDraw; };
    source.mOnRelease = [](Slider*) {};
    source.mOnToolTip = [](Slider*) {};
    float mine = 0.0f;
    // The value now lives in this local, so the check after Copy can tell whether the slider kept
    // its own binding.
    slider.mValue.Point(&mine);

    slider.Copy(&source);
    EXPECT_EQ(slider.mBorder, 7.0f);
    EXPECT_EQ(slider.mInternalValue, 0.4f);
    EXPECT_EQ(slider.mMin, -3.0f);
    EXPECT_EQ(slider.mMax, 5.0f);
    // The fixture's slider has no step, so NaN here means that the source's 0.5 was not taken
    // over.
    EXPECT_TRUE(std::isnan(slider.mStep));
    EXPECT_EQ(slider.mValue.Get(), &mine);
    EXPECT_EQ(slider.mTrackSprite, &track);
    EXPECT_EQ(slider.mGrabOffset.y, 3.0f);
    EXPECT_TRUE(slider.mTelescoped);
    EXPECT_TRUE(slider.mDrawRects);
    EXPECT_EQ(slider.mTrackColor, source.mTrackColor);
    EXPECT_EQ(slider.mKnobColors[1], source.mKnobColors[1]);
    EXPECT_EQ(slider.mKnob.mCursor, 9);
    // The knob's cursor is copied but its target is not: aimed at the source, a drag of this knob
    // would move the other slider.
    EXPECT_EQ(slider.mKnob.mNotifyTarget, &slider);
    EXPECT_FALSE(slider.mOnRelease);
    EXPECT_FALSE(slider.mOnToolTip);
    ASSERT_TRUE(slider.mOnChange);
    ASSERT_TRUE(slider.mOnDraw);
    // A change of zero still reports, which is enough to run the copied handler once without
    // depending on the value.
    slider.ChangeValue(0.0f);
    EXPECT_EQ(copiedChange, 1);
}

TEST_F(SliderTest, RectanglesDrawTheTrackAndTheInsetKnob) {
    slider.mDrawRects = true;
    slider.mTrackColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
    slider.mKnobColors[0] = Color(1.0f, 0.0f, 0.0f, 1.0f);
    slider.mKnobColors[1] = Color(0.0f, 1.0f, 0.0f, 1.0f);
    slider.SetValue(0.0f);
    // Draws one frame and returns its vertices. Quads may wait in the draw buffer, so it is
    // flushed before the recorder's list is read, and the list is cleared first to keep frames
    // apart.
    auto draw = [&] {
        app.mGraphics.BeginRender();
        recorder.kept.clear();
        slider.Draw();
        app.mGraphics.FlushDrawBuffer();
        return recorder.kept;
    };
    // Takes the smallest and largest coordinates of the four corners, so the order in which a quad
    // lists them does not matter.
    auto bounds = [](const Vertex2D* q, float& x0, float& y0, float& x1, float& y1) {
        x0 = x1 = q[0].x;
        y0 = y1 = q[0].y;
        for (int i = 1; i < 4; ++i) {
            x0 = std::fmin(x0, q[i].x), x1 = std::fmax(x1, q[i].x);
            y0 = std::fmin(y0, q[i].y), y1 = std::fmax(y1, q[i].y);
        }
    };
    std::vector<Vertex2D> up = draw();
    // Two quads of four vertices: the track first, then the knob on top of it.
    ASSERT_EQ(up.size(), 8u);
    float x0, y0, x1, y1;
    bounds(&up[0], x0, y0, x1, y1);
    // Draw is called directly, with no parent moving the origin, so the track starts at 0 and not
    // at the slider's own x of 30.
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(y0, 0.0f);
    EXPECT_EQ(x1, 200.0f);
    EXPECT_EQ(y1, 20.0f);
    bounds(&up[4], x0, y0, x1, y1);
    // The knob at the left end of its travel (x 0), inset by 3.
    EXPECT_EQ(x0, 3.0f);
    EXPECT_EQ(y0, 3.0f);
    // The knob is 20 units wide, and 3 off each side leaves 3 to 17.
    EXPECT_EQ(x1, 17.0f);
    EXPECT_EQ(y1, 17.0f);
    EXPECT_NE(up[0].color, up[4].color);
    // A held knob switches to the second knob colour, while the track keeps its colour.
    slider.mKnob.mDown = true;
    std::vector<Vertex2D> down = draw();
    ASSERT_EQ(down.size(), 8u);
    EXPECT_EQ(down[0].color, up[0].color);
    EXPECT_NE(down[4].color, up[4].color);
    // The colour goes back to opaque white.
    EXPECT_EQ(app.mGraphics.mColor, Color());
    // A drawing hook replaces everything.
    int hooked = 0;
    slider.mOnDraw = [&](Slider*) { ++hooked; };
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(hooked, 1);
}

// DrawOverlay registers the slider for a tool tip when it has a handler and its knob is held; the
// calls below add these conditions one at a time. The handler itself runs later, from DrawToolTip.
TEST_F(SliderTest, ToolTipOnlyWhileTheKnobIsHeld) {
    slider.DrawOverlay();
    EXPECT_EQ(app.mToolTipCPU, nullptr);
    KespPoint seen;
    int tips = 0;
    slider.mOnToolTip = [&](Slider*) {
        ++tips;
        // Noted inside the handler, because the translation is back to its old value once
        // DrawToolTip returns.
        seen = app.mGraphics.mTranslation;
    };
    slider.DrawOverlay();
    EXPECT_EQ(app.mToolTipCPU, nullptr);
    slider.mKnob.mDown = true;
    slider.DrawOverlay();
    EXPECT_EQ(app.mToolTipCPU, &slider);
    const KespPoint before = app.mGraphics.mTranslation;
    slider.DrawToolTip();
    EXPECT_EQ(tips, 1);
    // The origin moves to the knob's centre, half of its 20 units from its corner, so a handler
    // can draw relative to the knob.
    EXPECT_EQ(seen.x - before.x, slider.mKnob.x + 10.0f);
    EXPECT_EQ(seen.y - before.y, slider.mKnob.y + 10.0f);
    EXPECT_EQ(app.mGraphics.mTranslation.x, before.x);
}

}  // namespace
