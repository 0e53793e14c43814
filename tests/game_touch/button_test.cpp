// The engine's push button: notifications, sounds, the drag hand-off to the
// CPU beneath, key bindings and drawing state, on the running application
// object (gApp) with sounds played through the offline mixer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/kesp_xpointer.h"
#include "engine/platform/sound_core.h"
#include "engine/ui/kesp_button.h"
#include "game/app/my_app.h"
#include "tests/support/tone_wav.h"

namespace {

namespace fs = std::filesystem;

// Voices of the sound that play now: one per Play since the sound loaded.
int Plays(const Sound& sound) {
    int n = 0;
    for (int i = 0; i < sound.mVoices.mCount; ++i) n += sound.mVoices[i]->IsPlaying() ? 1 : 0;
    return n;
}

// Records what reaches it.
class Recorder : public CPU {
public:
    void Notify(void* source) override { notified.push_back(source); }
    void TouchStart(int x, int y) override { starts.push_back({x, y}); }
    std::vector<void*> notified;
    std::vector<std::pair<int, int>> starts;
};

// Fixture around one configured button and two recorders. A notification is heard twice, by the
// target's Notify and by the mOnNotify callback that collects the codes. gApp and the flags are
// global and outlive each test, so what a test leaves there is undone in TearDown or set again in
// SetUp.
class ButtonTest : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-button-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        ASSERT_TRUE(Sound_Core::StartupOffline(48000, 2));
        const std::string wav = (root / "tone.wav").string();
        WriteToneWav(wav);
        // The path goes in without its extension, and the only file in the folder is tone.wav, so
        // the load has to find it from the bare name. The three sounds share that file but have
        // their own voices, so their plays are counted apart.
        for (Sound* s : {&press, &release, &hover}) ASSERT_TRUE(s->Load(String((root / "tone").string().c_str()), 4));
        Configure(button);
        gApp.mTouchStartPos = IPoint(110, 60);
        gApp.mTouchPos = IPoint(110, 60);
    }
    // 40 x 30 at (100, 50) with the three sounds and the recorder.
    void Configure(Button& b) {
        b.mPressSound = &press;
        b.mReleaseSound = &release;
        b.mHoverSound = &hover;
        b.Resize(100.0f, 50.0f, 40.0f, 30.0f);
        b.mNotifyTarget = &target;
        b.mOnNotify = [this](Button* from) { codes.push_back(from->mNotifyCode); };
    }
    // Stops every voice and forgets what was heard.
    void Clear() {
        for (Sound* s : {&press, &release, &hover}) s->Stop();
        codes.clear();
        target.notified.clear();
        // mSkipNotify is static: left set by one case, it would silence the buttons of the next
        // ones.
        Button::mSkipNotify = false;
        gApp.mTouchesDown = 0;
        gApp.mHoverCPU = nullptr;
        gIgnoreNextTouchEnd = false;
    }
    void TearDown() override {
        // gApp would otherwise keep these fixture members after they are destroyed. Tests that
        // never added them come here too, so RemoveCPU must accept a CPU that is not in its list.
        gApp.RemoveCPU(&button);
        gApp.RemoveCPU(&beneath);
        gApp.mHoverCPU = nullptr;
        gApp.mTouchesDown = 0;
        gApp.mTouchFocus = nullptr;
        gIgnoreNextTouchEnd = false;
        Button::mSkipNotify = false;
        // codes is declared after button and so destroyed first; without the callback a late
        // notification cannot write to it.
        button.mOnNotify = nullptr;
        Sound_Core::Shutdown();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The finger now lies (dx, dy) from where it went down.
    void MoveBy(Button& b, int dx, int dy) {
        // Offsets count from the start position and do not add up: MoveBy(1, 1) then MoveBy(2, 2)
        // leaves the finger 2 from the start. The drag distance comes from these gApp positions,
        // not from the local ones: after TouchStart(5, 5), MoveBy(0, 5) passes local y 15, which
        // is 10 away, yet the case at the threshold stays pressed.
        gApp.mTouchPos = IPoint(gApp.mTouchStartPos.x + dx, gApp.mTouchStartPos.y + dy);
        b.TouchMove(10 + dx, 10 + dy);
    }

    fs::path root;
    Sound press, release, hover;
    Recorder target;
    Recorder beneath;
    Button button;
    std::vector<int> codes;
};

TEST_F(ButtonTest, ANewButtonIsHitTestableOnly) {
    Button fresh;
    EXPECT_TRUE(fresh.IsFeature(CPU::kHitTestable));
    EXPECT_FALSE(fresh.IsFeature(CPU::kDrawn));
    EXPECT_FALSE(fresh.IsFeature(CPU::kUpdated));
    EXPECT_FALSE(fresh.mDown);
    EXPECT_TRUE(fresh.mDown.IsOwner());
    EXPECT_EQ(fresh.mDragOutThreshold, 5.0f);
    EXPECT_TRUE(fresh.mNotifyOnRelease);
    EXPECT_TRUE(fresh.mIgnoreReleaseAfterDragOut);
    EXPECT_EQ(fresh.mCursor, 2);
    EXPECT_STREQ(fresh.WhoAreYou(), "BUTTON");
}

// The edge cases, each from a fresh button: what the target hears (codes in
// order), how often each sound plays and the pressed state at the end.
TEST_F(ButtonTest, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void(ButtonTest&, Button&)> run;
        // Codes that occur here: 1 for a press or double press, 2 for a release, 3 for a move
        // while down, 9 for a drag start.
        std::vector<int> codes;
        int pressPlays, releasePlays, hoverPlays;
        bool downAfter;
    };
    const Case cases[] = {
        {"tap inside", [](ButtonTest& t, Button& b) { b.TouchStart(5, 5), b.TouchEnd(5, 5); }, {2}, 1, 1, 0, false},
        {"second start while down",
         [](ButtonTest& t, Button& b) {
             b.mNotifyOnPress = true;
             b.TouchStart(5, 5);
             b.TouchStart(6, 6);
         },
         {1},
         1,
         0,
         0,
         true},
        {"release outside",
         [](ButtonTest& t, Button& b) { b.TouchStart(5, 5), b.TouchEnd(40, 5); },
         {},
         1,
         1,
         0,
         false},
        {"release outside, anywhere set",
         [](ButtonTest& t, Button& b) {
             // With this set, a release at x = -1 still gives code 2. The case before releases at
             // x = 40, the first column outside the 40 wide button, and gets the release sound but
             // no code.
             b.mReleaseAnywhere = true;
             b.TouchStart(5, 5);
             b.TouchEnd(-1, 5);
         },
         {2},
         1,
         1,
         0,
         false},
        {"leave while pressed",
         [](ButtonTest& t, Button& b) {
             b.TouchStart(5, 5);
             // Leave drops the pressed state, so the TouchEnd after it finds nothing to release
             // and gives neither sound nor code.
             b.Leave();
             b.TouchEnd(5, 5);
         },
         {},
         1,
         0,
         0,
         false},
        {"enter plays hover",
         [](ButtonTest& t, Button& b) {
             b.Enter();
             EXPECT_EQ(b.GetDrawState(3), 2);
         },
         {},
         0,
         0,
         1,
         false},
        {"drag out at exactly the threshold",
         [](ButtonTest& t, Button& b) {
             b.mDragOutVertical = true;
             b.TouchStart(5, 5);
             // The distance must exceed mDragOutThreshold: 5 against 5.0 keeps the press, and 6 in
             // the next case ends it.
             t.MoveBy(b, 0, 5);
             b.TouchEnd(5, 10);
         },
         {2},
         1,
         1,
         0,
         false},
        {"drag out one more",
         [](ButtonTest& t, Button& b) {
             b.mDragOutVertical = true;
             b.TouchStart(5, 5);
             t.MoveBy(b, 0, 6);
             b.TouchEnd(5, 11);
         },
         {},
         1,
         0,
         0,
         false},
        {"horizontal drag out only when asked",
         [](ButtonTest& t, Button& b) {
             b.mDragOutVertical = true;
             b.TouchStart(5, 5);
             // 9 is past the threshold, but only the vertical drag-out is on, so the press holds;
             // the same move ends it once the horizontal flag is set.
             t.MoveBy(b, 9, 0);
             EXPECT_TRUE(b.mDown);
             b.mDragOutHorizontal = true;
             t.MoveBy(b, 9, 0);
         },
         {},
         1,
         0,
         0,
         false},
        {"moves notify while down",
         [](ButtonTest& t, Button& b) {
             b.mNotifyOnMove = true;
             b.TouchMove(1, 1);  // up: nothing
             b.TouchStart(5, 5);
             t.MoveBy(b, 1, 1);
             t.MoveBy(b, 2, 2);
             b.TouchEnd(5, 5);
         },
         {3, 3, 2},
         1,
         1,
         0,
         false},
        {"double press within 25 updates",
         [](ButtonTest& t, Button& b) {
             b.mNotifyOnRelease = false;
             b.mNotifyOnDoublePress = true;
             // The gap is 125 - 100 = 25, which still counts as a double press. The second pair
             // gives 152 - 126 = 26 and adds no code, though its press sound plays. Release codes
             // are off, so the TouchEnd between them adds only its sound.
             gApp.mPrevTouchStartUpdate = 100;
             gApp.mTouchStartUpdate = 125;
             b.TouchStart(5, 5);
             b.TouchEnd(5, 5);
             gApp.mTouchStartUpdate = 126 + 25 + 1;
             gApp.mPrevTouchStartUpdate = 126;
             b.TouchStart(5, 5);
         },
         {1},
         2,
         1,
         0,
         true},
        {"skip notify keeps the code",
         [](ButtonTest& t, Button& b) {
             Button::mSkipNotify = true;
             b.TouchStart(5, 5);
             b.TouchEnd(5, 5);
             // The code is stored even though neither the target nor the callback is called; both
             // sounds still play.
             EXPECT_EQ(b.mNotifyCode, 2);
             EXPECT_TRUE(t.target.notified.empty());
         },
         {},
         1,
         1,
         0,
         false},
        {"drag start without a target",
         [](ButtonTest& t, Button& b) {
             b.mNotifyOnDrag = true;
             b.mNotifyTarget = nullptr;
             b.TouchStart(5, 5);
             b.DragStart(5, 5);
         },
         {},
         1,
         0,
         0,
         true},
        {"drag start with a target",
         [](ButtonTest& t, Button& b) {
             b.mNotifyOnDrag = true;
             b.TouchStart(5, 5);
             // Set by hand to show that a delivered drag start clears it; the press ends too,
             // without a release sound.
             b.mDragging = 1;
             b.DragStart(5, 5);
             EXPECT_EQ(b.mDragging, 0);
         },
         {9},
         1,
         0,
         0,
         false},
    };
    for (const Case& c : cases) {
        Clear();
        // MoveBy works from this position, so it is put back before each case.
        gApp.mTouchStartPos = IPoint(110, 60);
        Button b;
        Configure(b);
        c.run(*this, b);
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_EQ(Plays(press), c.pressPlays) << c.name;
        EXPECT_EQ(Plays(release), c.releasePlays) << c.name;
        EXPECT_EQ(Plays(hover), c.hoverPlays) << c.name;
        EXPECT_EQ(static_cast<bool>(b.mDown), c.downAfter) << c.name;
        if (!Button::mSkipNotify) {
            EXPECT_EQ(target.notified.size(), c.codes.size()) << c.name;
        }
    }
}

// The touch that drags out ends far away (no release anywhere) and a new one
// starts where the finger is, on the CPU beneath the button.
TEST_F(ButtonTest, DragOutHandsTheTouchToTheCPUBeneath) {
    // Placed at the origin, so its local coordinates equal the application's and the handed-over
    // start reads (116, 60): 110 + 6 across, unchanged down. Added first, it lies beneath the
    // button.
    beneath.Resize(0.0f, 0.0f, 400.0f, 300.0f);
    gApp.AddCPU(&beneath);
    gApp.AddCPU(&button);
    button.mDragOutHorizontal = true;
    gApp.mTouchesDown = 1;
    button.TouchStart(10, 10);
    MoveBy(button, 6, 0);
    EXPECT_FALSE(button.mDown);
    ASSERT_EQ(beneath.starts.size(), 1u);
    EXPECT_EQ(beneath.starts[0], std::make_pair(116, 60));
    EXPECT_EQ(gApp.mTouchPos.x, 116);
    EXPECT_EQ(gApp.mTouchPos.y, 60);
    EXPECT_TRUE(gIgnoreNextTouchEnd);
    EXPECT_TRUE(button.IsFeature(CPU::kHitTestable));
    EXPECT_TRUE(codes.empty());
    button.TouchEnd(10, 10);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(Plays(release), 0);
}

// A key-bound button clicks once per press, only while nothing else holds
// the keyboard focus and never while a touch on it is in progress.
TEST_F(ButtonTest, KeyBindingClicksOncePerPress) {
    Input& input = gApp.mInput;
    const int key = 44;        // space
    const int modifier = 225;  // left shift
    button.BindToKeyboard(key, modifier, -1);
    EXPECT_TRUE(button.IsFeature(CPU::kUpdated));
    EXPECT_FALSE(button.IsFeature(CPU::kDrawn));
    // One update: the arrays flip and the new one holds these keys.
    auto step = [&](std::vector<int> down) {
        // The two key arrays alternate: the other one keeps the previous update's keys, which lets
        // Update tell a new press from a held key. The one now current still holds the keys of two
        // steps ago, so it is cleared first.
        input.current ^= 1;
        std::fill(std::begin(input.keys[input.current]), std::end(input.keys[input.current]), 0);
        for (int k : down) input.keys[input.current][k] = 1;
        button.Update();
    };
    step({key});  // no modifier
    EXPECT_TRUE(codes.empty());
    EXPECT_FALSE(button.mDown);
    // An update with no keys in between, so that the next step is a new press rather than a held
    // key.
    step({});
    step({key, modifier});
    EXPECT_EQ(codes, std::vector<int>{2});
    EXPECT_TRUE(button.mDown);
    step({key, modifier});  // held: no second click
    EXPECT_EQ(codes.size(), 1u);
    Recorder other;
    gApp.mKeyboardFocus = &other;
    // Releasing the keys lets mDown fall; the press after it is not taken while the focus is on
    // another CPU, so mDown stays false.
    step({});
    step({key, modifier});
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_FALSE(button.mDown);
    gApp.mKeyboardFocus = nullptr;
    button.mTouching = true;
    step({});
    step({key, modifier});
    EXPECT_EQ(codes.size(), 1u);
    gApp.mKeyboardFocus = nullptr;
}

TEST_F(ButtonTest, SpritesSetTheSizeAndTheDrawState) {
    Array<Sprite> sprites;
    sprites[0].mWidth = 20;
    sprites[0].mHeight = 12;
    Button one;
    Array<Sprite> single;
    single[0].mWidth = 8;
    one.SetSprites(single);  // one sprite: no sprite, drawing on
    EXPECT_EQ(one.mUpSprite, nullptr);
    EXPECT_TRUE(one.IsFeature(CPU::kDrawn));
    sprites[1].mWidth = 22;
    sprites[2].mWidth = 24;
    // The point is the centre and the first sprite gives the size: x = 50 - 20 / 2 = 40, y = 40 -
    // 12 / 2 = 34. The button keeps pointers into the array, so the array must live, unresized, as
    // long as they are used.
    button.SetSprites(KespPoint(50.0f, 40.0f), sprites, true);
    EXPECT_EQ(button.mUpSprite, &sprites[0]);
    EXPECT_EQ(button.mDownSprite, &sprites[1]);
    EXPECT_EQ(button.mHoverSprite, &sprites[2]);
    EXPECT_EQ(button.x, 40.0f);
    EXPECT_EQ(button.y, 34.0f);
    EXPECT_EQ(button.w, 20.0f);
    EXPECT_EQ(button.h, 12.0f);
    button.TouchStart(1, 1);
    // Pressed is state 1 when asked for with 2 or 3; 7 falls back to 0.
    EXPECT_EQ(button.GetDrawState(3), 1);
    EXPECT_EQ(button.GetDrawState(2), 1);
    EXPECT_EQ(button.GetDrawState(7), 0);
}

TEST(XPointer, OwnsItsOwnValueAndSharesAForeignOne) {
    XPointer<int> own;
    EXPECT_EQ(*own, 0);
    own = 7;
    EXPECT_EQ(static_cast<int>(own), 7);
    int shared = 3;
    XPointer<int> other(&shared);
    EXPECT_FALSE(other.IsOwner());
    other = 9;
    EXPECT_EQ(shared, 9);
    // Point moves own from its 7 onto shared, which is 9 by now, so adding 1 through it gives 10
    // there.
    own.Point(&shared);
    *own += 1;
    EXPECT_EQ(shared, 10);
}

}  // namespace
