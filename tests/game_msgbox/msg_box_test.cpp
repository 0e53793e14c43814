// The message box on the (not started) application object: its geometry
// with a font of known widths, answers by touch, gamepad and back key, its
// life in the box list, and what it draws, recorded at the sprite layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_input.h"
#include "game/app/controller_hook.h"
#include "game/app/msg_box.h"
#include "game/app/my_app.h"
#include "tests/support/fake_pads.h"
#include "tests/support/fake_sprite.h"
#include "tests/support/quad_log.h"

namespace {

enum Texture : int { kFrame = 33, kNo = 44, kOk = 45, kYes = 46 };
// Scancodes.
enum Key : int {
    kKeyReturn = 40,
    kKeySpace = 44,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyPadEnter = 88
};

// Every printable character 10 wide; lines 20 apart (21 with the gap), 16 high.
void MakeTenWideFont(Font& font) {
    for (int c = 32; c < 127; ++c) font.CreateCharacter(c)->mAdvance = 10.0f;
    font.mLineHeight = 20.0f;
    font.mCharHeight = 16.0f;
}

// The untextured rectangles that reach the renderer, as page rectangles with
// their colour (four vertices each).
class FillLog : public GraphicsBackend {
public:
    struct Fill {
        KespRect rect;
        uint32_t color;
    };
    void DrawIndexedShape(void* vertices, short*, int vertexCount, int, int stride) override {
        const char* bytes = static_cast<const char*>(vertices);
        for (int q = 0; q + 4 <= vertexCount; q += 4) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            Vertex2D v;
            for (int i = 0; i < 4; ++i) {
                std::memcpy(&v, bytes + (q + i) * stride, sizeof v);
                x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
            }
            fills.push_back({KespRect(x0, y0, x1 - x0, y1 - y0), v.color});
        }
    }
    std::vector<Fill> fills;
};

// Tells the test when the tree destroys it.
class WatchedBox : public MsgBox {
public:
    explicit WatchedBox(bool* destroyed) : mDestroyed(destroyed) {}
    ~WatchedBox() override { *mDestroyed = true; }
    bool* mDestroyed;
};

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMath.Go();
        gApp.mGraphics.SetBackend(&mNoRenderer);
        gApp.mGraphics.mPageSize.width = 569;
        gApp.mGraphics.mPageSize.height = 320;
        gApp.mGraphics.mLetterbox = KespPoint(0.0f, 0.0f);
        MakeTenWideFont(gApp.mPlaySheet.mFont5);
        MakeTenWideFont(gApp.mPlaySheet.mFont8);
        gApp.mUseController = true;
        gApp.mTouchControls = false;
        std::fill(gPadSwallowed, gPadSwallowed + Input::kPadButtonCount, false);
        gPadDirection = gPadRepeat = gPadDirectionHeld = gPadRepeatFrames = 0;
    }
    void TearDown() override {
        gApp.KillChildren();
        gApp.mGraphics.SetBackend(nullptr);
    }

    // A box shown with a callback that keeps the answers.
    MsgBox* Ask(const char* text, bool two, KespPoint centre = KespPoint(284.0f, 160.0f)) {
        auto* box = new MsgBox();
        box->GoX(String(text), centre, two, [this](String answer) { answers.push_back(answer.c()); });
        return box;
    }
    // One application update, the pads read first as the frame loop does.
    void Update() {
        unsigned char keys[Input_Core::kKeyCount] = {};
        InjectControllerKeys(keys);
        gApp.Core_Update();
    }
    // One update with the key down (none for -1): fresh key arrays unless
    // the key is held from the last one, the pads read first.
    void KeyUpdate(int key, bool held = false) {
        input.current = 1 - input.current;
        unsigned char* keys = input.CurrentKeys();
        if (held)
            std::memcpy(keys, input.keys[1 - input.current], Input_Core::kKeyCount);
        else
            std::memset(keys, 0, Input_Core::kKeyCount);
        InjectControllerKeys(keys);
        if (key >= 0) keys[key] = 1;
        gApp.Core_Update();
    }
    // A click: the application picks the CPU under the point for both ends.
    static void Click(float x, float y) {
        gApp.System_TouchStart(static_cast<int>(x), static_cast<int>(y));
        gApp.System_TouchEnd(static_cast<int>(x), static_cast<int>(y));
    }
    static KespPoint Centre(const Button& b) { return KespPoint(b.x + b.w * 0.5f, b.y + b.h * 0.5f); }
    static bool IsChild(MsgBox* box, CPU* cpu) { return box->mChildren && box->mChildren->Find(cpu) != -1; }

    GraphicsBackend mNoRenderer;
    std::vector<std::string> answers;
    FakePads fake;
    Input input;
};

TEST_F(MsgBoxTest, TwoButtonBoxIsSizedByItsWrappedTextAndCentredOnThePoint) {
    MsgBox* box = Ask("ARE YOU SURE YOU WANT TO RESTART THE LEVEL?!", true, KespPoint(300.0f, 150.0f));
    // 44 characters of 10 do not fit in 400: wrapped at the last blank.
    EXPECT_STREQ(box->mText.c(), "ARE YOU SURE YOU WANT TO RESTART THE\nLEVEL?!");
    // tw = 36 x 10; th = 16 high plus one line of 21.
    const float bw = 360.0f + 140.0f, bh = 37.0f + 220.0f;
    EXPECT_EQ(box->mBox, KespRect(300.0f - bw * 0.5f, 150.0f - bh * 0.5f, bw, bh));
    // 118 x 718 strips centred at the box centre -/+ 65, box bottom - 90.
    const float bottom = 150.0f - bh * 0.5f + bh;
    EXPECT_EQ(box->mFirstButton, KespRect(300.0f - 65.0f - 59.0f, bottom - 90.0f - 359.0f, 118.0f, 718.0f));
    EXPECT_EQ(box->mSecondButton, KespRect(300.0f + 65.0f - 59.0f, bottom - 90.0f - 359.0f, 118.0f, 718.0f));
    EXPECT_TRUE(IsChild(box, &box->mFirstButton));
    EXPECT_TRUE(IsChild(box, &box->mSecondButton));
    EXPECT_FALSE(IsChild(box, &box->mThirdButton));
    EXPECT_EQ(box->mFirstButton.mNotifyTarget, box);
    EXPECT_EQ(box->mSecondButton.mNotifyTarget, box);
    EXPECT_EQ(box->mFirstButton.mPressSound, &gApp.mSoundTable.mClick);
    EXPECT_EQ(box->mSecondButton.mPressSound, &gApp.mSoundTable.mClick);
    EXPECT_EQ(box->mFirstButton.mHoverSound, nullptr);
    EXPECT_EQ(box->mSecondButton.mReleaseSound, nullptr);
    // The box covers the page and sits on the application.
    EXPECT_EQ(static_cast<KespRect>(*box), KespRect(0.0f, 0.0f, 569.0f, 320.0f));
    EXPECT_NE(gApp.mChildren->Find(box), -1);
    EXPECT_TRUE(box->mTwoButtons);
    EXPECT_TRUE(box->mCloseAnswersNo);
    EXPECT_FALSE(box->mPadOnFirst);
}

TEST_F(MsgBoxTest, OneButtonBoxCentresItsButtonAndNeverAddsTheSecond) {
    auto* box = new MsgBox();
    box->GoNoThrottle(String("SIGNED OUT"), KespPoint(284.0f, 160.0f), false);
    // tw = 100, th = 16: a 240 x 236 box.
    EXPECT_EQ(box->mBox, KespRect(164.0f, 42.0f, 240.0f, 236.0f));
    EXPECT_EQ(box->mFirstButton, KespRect(284.0f - 59.0f, 42.0f + 236.0f - 90.0f - 359.0f, 118.0f, 718.0f));
    EXPECT_EQ(box->mSecondButton, KespRect(0.0f, 0.0f, -1.0f, -1.0f));
    EXPECT_TRUE(IsChild(box, &box->mFirstButton));
    EXPECT_FALSE(IsChild(box, &box->mSecondButton));
    EXPECT_EQ(box->mChildren->mCount, 1);
    EXPECT_FALSE(box->mTwoButtons);
    EXPECT_FALSE(box->mCloseAnswersNo);
    EXPECT_FALSE(static_cast<bool>(box->mOnAnswer));
}

TEST_F(MsgBoxTest, TouchesAnswerByTheButtonOrTheSideTheyLandOn) {
    struct Case {
        const char* name;
        bool two;
        // Where the click lands, from the box.
        KespPoint (*at)(MsgBox*);
        std::vector<std::string> answers;
        bool killed;
    } cases[] = {
        {"left button", true, [](MsgBox* b) { return Centre(b->mFirstButton); }, {"YES"}, true},
        {"right button", true, [](MsgBox* b) { return Centre(b->mSecondButton); }, {"NO"}, true},
        {"only button", false, [](MsgBox* b) { return Centre(b->mFirstButton); }, {"YES"}, true},
        // Above the left button, on the text, still inside its strip.
        {"text above the left button",
         true,
         [](MsgBox* b) { return KespPoint(b->mFirstButton.x + 1.0f, b->mBox.y + 70.0f); },
         {"YES"},
         true},
        // In the box but left of the strips: nothing.
        {"box outside the strips",
         true,
         [](MsgBox* b) { return KespPoint(b->mBox.x + 10.0f, b->mBox.y + 70.0f); },
         {},
         false},
        // The strip's own edge is half-open.
        {"just right of the left strip",
         true,
         [](MsgBox* b) { return KespPoint(b->mFirstButton.x + 118.0f, b->mBox.y + 70.0f); },
         {},
         false},
        {"outside the box", true, [](MsgBox* b) { return KespPoint(b->mBox.x - 1.0f, b->mBox.y); }, {"NO"}, true},
        {"outside a one-button box", false, [](MsgBox*) { return KespPoint(2.0f, 2.0f); }, {"NO"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        // Wider than both strips together, which run through the whole page.
        MsgBox* box = Ask("ARE YOU SURE YOU WANT TO RESTART THE LEVEL?!", c.two);
        const KespPoint at = c.at(box);
        Click(at.x, at.y);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(box->IsKilled(), c.killed);
        box->Kill();
        gApp.KillChildren();
    }
}

TEST_F(MsgBoxTest, WithoutACallbackATouchOutsideOnlyCloses) {
    auto* box = new MsgBox();
    box->GoNoThrottle(String("AB CD"), KespPoint(284.0f, 160.0f), true);
    // A callback slipped in afterwards shows that no answer is given.
    box->mOnAnswer = [this](String answer) { answers.push_back(answer.c()); };
    Click(5.0f, 5.0f);
    EXPECT_TRUE(box->IsKilled());
    EXPECT_TRUE(answers.empty());
}

TEST_F(MsgBoxTest, OtherNotificationsCloseWithTheAnswerOfTheirButton) {
    MsgBox* box = Ask("AB CD", true);
    box->Notify(&box->mThirdButton);
    EXPECT_EQ(answers, std::vector<std::string>{"NO"});
    EXPECT_TRUE(box->IsKilled());
    MsgBox* other = Ask("AB CD", true);
    other->Notify(nullptr);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(other->IsKilled());
}

TEST_F(MsgBoxTest, TheBackKeyClosesWithoutAnAnswer) {
    MsgBox* box = Ask("AB CD", true);
    ASSERT_GT(gApp.mBackButtonCPUs.mCount, 0);
    EXPECT_EQ(gApp.mBackButtonCPUs.mItems[gApp.mBackButtonCPUs.mCount - 1], box);
    gApp.System_Back();
    EXPECT_TRUE(box->IsKilled());
    EXPECT_TRUE(answers.empty());
}

TEST_F(MsgBoxTest, PadSelectionStartsOnNoAndMovesSideways) {
    fake.pads.resize(1);
    struct Case {
        const char* name;
        bool two;
        std::vector<float> sticks;  // x of the stick in the updates before the press
        int button;
        std::string answer;
    } cases[] = {
        {"button 0 right away", true, {}, 0, "NO"},
        {"left, then button 0", true, {-1.0f}, 0, "YES"},
        {"left, right, then button 0", true, {-1.0f, 0.0f, 1.0f}, 0, "NO"},
        {"button 1 on the left button", true, {-1.0f}, 1, "NO"},
        {"button 0 of a one-button box", false, {}, 0, "YES"},
        {"button 1 of a one-button box", false, {}, 1, "NO"},
        {"left does nothing with one button", false, {-1.0f}, 1, "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        MsgBox* box = Ask("AB CD", c.two);
        // The pads' first reading is their resting state.
        Update();
        for (float x : c.sticks) {
            fake.pads[0].Stick(x, 0.0f);
            Update();
            fake.pads[0].Stick(0.0f, 0.0f);
            Update();
            EXPECT_TRUE(answers.empty());
        }
        if (c.two && !c.sticks.empty()) {
            EXPECT_EQ(box->mPadOnFirst, c.sticks.size() == 1);
        }
        if (!c.two) {
            EXPECT_FALSE(box->mPadOnFirst);
        }
        fake.pads[0].Hold(c.button);
        Update();
        fake.pads[0].Hold(c.button, false);
        EXPECT_EQ(answers, std::vector<std::string>{c.answer});
        EXPECT_TRUE(box->IsKilled());
        Update();
        gApp.KillChildren();
    }
}

TEST_F(MsgBoxTest, ArrowsMoveTheFocusAndEnterKeypadEnterOrSpaceAnswer) {
    struct Case {
        const char* name;
        bool two;
        std::vector<int> moves;  // keys pressed before the answer
        int key;
        std::string answer;
    } cases[] = {
        {"Enter right away", true, {}, kKeyReturn, "NO"},
        {"left, then Enter", true, {kKeyLeft}, kKeyReturn, "YES"},
        {"left, right, then Space", true, {kKeyLeft, kKeyRight}, kKeySpace, "NO"},
        {"left, then keypad Enter", true, {kKeyLeft}, kKeyPadEnter, "YES"},
        {"up and down move nothing", true, {kKeyUp, kKeyDown}, kKeyReturn, "NO"},
        {"Enter on a one-button box", false, {kKeyRight}, kKeyReturn, "YES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        MsgBox* box = Ask("AB CD", c.two);
        KeyUpdate(-1);
        for (int key : c.moves) {
            KeyUpdate(key);
            KeyUpdate(-1);
            EXPECT_TRUE(answers.empty());
        }
        KeyUpdate(c.key);
        EXPECT_EQ(answers, std::vector<std::string>{c.answer});
        EXPECT_TRUE(box->IsKilled());
        KeyUpdate(-1);
        gApp.KillChildren();
    }
}

// Shows a box in the update in which Enter went down, as a menu does.
class AsksOnEnter : public CPU {
public:
    explicit AsksOnEnter(std::vector<std::string>* answers) : mAnswers(answers) {}
    void Update() override {
        if (mBox || !gInputPtr || !gInputPtr->KeyPressed(40)) return;
        mBox = new MsgBox();
        std::vector<std::string>* answers = mAnswers;
        mBox->GoX(String("AB CD"), KespPoint(284.0f, 160.0f), true,
                  [answers](String answer) { answers->push_back(answer.c()); });
    }
    std::vector<std::string>* mAnswers;
    MsgBox* mBox = nullptr;
};

TEST_F(MsgBoxTest, KeysAreTheBoxsOnlyFromTheUpdateAfterItShowedAndWhileNothingCoversIt) {
    auto* asker = new AsksOnEnter(&answers);
    gApp.AddCPU(asker);
    KeyUpdate(kKeyReturn);
    ASSERT_NE(asker->mBox, nullptr);
    MsgBox* box = asker->mBox;
    // The box had its first update in the one whose Enter showed it: neither
    // that Enter nor the same Enter held answers.
    KeyUpdate(kKeyReturn, true);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(box->IsKilled());
    KeyUpdate(-1);
    // Covered by another screen, or with touch controls on, keys do nothing.
    CPU cover;
    gApp.AddCPU(&cover);
    KeyUpdate(kKeyLeft);
    KeyUpdate(kKeyReturn);
    gApp.RemoveCPU(&cover);
    gApp.mTouchControls = true;
    KeyUpdate(kKeyLeft);
    KeyUpdate(kKeyReturn);
    gApp.mTouchControls = false;
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(box->mPadOnFirst);
    EXPECT_FALSE(box->IsKilled());
    KeyUpdate(-1);
    KeyUpdate(kKeyReturn);
    EXPECT_EQ(answers, std::vector<std::string>{"NO"});
}

TEST_F(MsgBoxTest, ThePadDoesNothingWhileThePadInterfaceIsOff) {
    fake.pads.resize(1);
    gApp.mTouchControls = true;
    MsgBox* box = Ask("AB CD", true);
    fake.pads[0].Hold(0);
    Update();
    EXPECT_FALSE(box->IsKilled());
    EXPECT_TRUE(answers.empty());
}

TEST_F(MsgBoxTest, ActiveUntilTheTreeDestroysTheBox) {
    EXPECT_FALSE(IsMsgBoxActive());
    bool destroyed = false;
    auto* box = new WatchedBox(&destroyed);
    EXPECT_TRUE(IsMsgBoxActive());
    EXPECT_EQ(gMsgBoxList.mCount, 1);
    box->GoX(String("AB CD"), KespPoint(284.0f, 160.0f), true, [this](String a) { answers.push_back(a.c()); });
    Update();
    Click(Centre(box->mFirstButton).x, Centre(box->mFirstButton).y);
    ASSERT_TRUE(box->IsKilled());
    int updates = 0;
    while (!destroyed && updates < 10) {
        EXPECT_TRUE(IsMsgBoxActive()) << updates;
        Update();
        ++updates;
    }
    EXPECT_TRUE(destroyed);
    EXPECT_LE(updates, 3);
    EXPECT_GE(updates, 2);
    EXPECT_FALSE(IsMsgBoxActive());
    EXPECT_EQ(gMsgBoxList.mCount, 0);
    EXPECT_EQ(answers, std::vector<std::string>{"YES"});
}

TEST_F(MsgBoxTest, DrawsFrameTwiceTextTwiceAndTheButtonPictures) {
    Sprite saved[4];
    Sprite* sprites[4] = {&gApp.mPlaySheet.mBoxFrame, &gApp.mPlaySheet.mButtonNo, &gApp.mPlaySheet.mButtonOk,
                          &gApp.mPlaySheet.mButtonYes};
    const int textures[4] = {kFrame, kNo, kOk, kYes};
    for (int i = 0; i < 4; ++i) {
        saved[i] = *sprites[i];
        MakeSprite(*sprites[i], textures[i], i == 0 ? 40 : 100, i == 0 ? 40 : 50);
    }
    // The text draws: font, colour and justification at the time.
    std::vector<std::string> texts;
    auto hook = [&](Font& font, const char* name) {
        font.mJustify = 1;
        font.mDrawHook = [&texts, &font, name](int c, KespPoint, Font::Character*) {
            if (c == 'A') {
                const Color k = gApp.mGraphics.mColor;
                texts.push_back(std::string(name) + " justify " + std::to_string(font.mJustify) +
                                (k == Color(1.0f, 1.0f, 1.0f, 1.0f)     ? " white"
                                 : k == Color(0.18f, 0.73f, 0.8f, 1.0f) ? " outline"
                                                                        : " other"));
            }
            return true;
        };
    };
    hook(gApp.mPlaySheet.mFont5, "font5");
    hook(gApp.mPlaySheet.mFont8, "font8");

    MsgBox* box = Ask("AB CD", true);
    auto draw = [&] {
        QuadLog log(gApp.mGraphics);
        ScopedSpriteGraphics scope(&log);
        box->Core_Draw();
        return log;
    };
    QuadLog first = draw();
    // The frame: nine pieces each time, the lower copy first.
    const std::vector<QuadLog::Quad> frame = first.Of(kFrame);
    ASSERT_EQ(frame.size(), 18u);
    const KespRect b = box->mBox;
    EXPECT_EQ(frame[0].centre, KespPoint(b.x + 10.0f, b.y + 5.0f + 10.0f));
    EXPECT_EQ(frame[9].centre, KespPoint(b.x + 10.0f, b.y + 10.0f));
    EXPECT_EQ(frame[0].color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(texts, (std::vector<std::string>{"font8 justify 0 outline", "font5 justify 0 white"}));
    EXPECT_EQ(gApp.mPlaySheet.mFont5.mJustify, 1);
    EXPECT_EQ(gApp.mPlaySheet.mFont8.mJustify, 1);
    // Button pictures shifted by (2, -9); no OK picture; no pad frame
    // without pads.
    const KespPoint left = Centre(box->mFirstButton), right = Centre(box->mSecondButton);
    ASSERT_EQ(first.Of(kYes).size(), 1u);
    ASSERT_EQ(first.Of(kNo).size(), 1u);
    EXPECT_EQ(first.Of(kYes)[0].centre, KespPoint(left.x + 2.0f, left.y - 9.0f));
    EXPECT_EQ(first.Of(kNo)[0].centre, KespPoint(right.x + 2.0f, right.y - 9.0f));
    EXPECT_TRUE(first.Of(kOk).empty());
    EXPECT_EQ(first.quads.back().texture, kNo);

    // Held down, the left picture is 10 lower.
    box->mFirstButton.mDown = true;
    QuadLog held = draw();
    EXPECT_EQ(held.Of(kYes)[0].centre, KespPoint(left.x + 2.0f, left.y + 1.0f));
    EXPECT_EQ(held.Of(kNo)[0].centre, KespPoint(right.x + 2.0f, right.y - 9.0f));
    box->mFirstButton.mDown = false;

    gApp.mPlaySheet.mFont5.mDrawHook = nullptr;
    gApp.mPlaySheet.mFont8.mDrawHook = nullptr;
    for (int i = 0; i < 4; ++i) *sprites[i] = saved[i];
}

TEST_F(MsgBoxTest, ThePageIsDimmedAndThePadFrameMarksTheSelectedButton) {
    const Sprite savedNo = gApp.mPlaySheet.mButtonNo, savedYes = gApp.mPlaySheet.mButtonYes;
    MakeSprite(gApp.mPlaySheet.mButtonNo, kNo, 100, 50);
    MakeSprite(gApp.mPlaySheet.mButtonYes, kYes, 90, 40);
    FillLog fills;
    gApp.mGraphics.SetBackend(&fills);
    MsgBox* box = Ask("AB CD", true);
    auto draw = [&] {
        QuadLog log(gApp.mGraphics);
        ScopedSpriteGraphics scope(&log);
        // Whatever earlier draws left in the batch goes out first.
        gApp.mGraphics.BeginRender();
        gApp.mGraphics.FlushDrawBuffer();
        fills.fills.clear();
        box->Core_Draw();
        gApp.mGraphics.FlushDrawBuffer();
        return fills.fills;
    };
    // With touch controls on and no pad: only the dimming, black at half
    // alpha over the page.
    gApp.mTouchControls = true;
    std::vector<FillLog::Fill> plain = draw();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].rect, KespRect(0.0f, 0.0f, 569.0f, 320.0f));
    EXPECT_EQ(plain[0].color & 0xFFFFFFu, 0u);
    EXPECT_NEAR(static_cast<double>(plain[0].color >> 24), 0.5 * 255, 1.0);

    // Where the keys drive it (touch controls off), and with a pad: four
    // bars inside the selected picture's rectangle, moved by (2, -9) as the
    // pictures are.
    auto frameOf = [](const std::vector<FillLog::Fill>& f) {
        KespRect all = f[1].rect;
        for (size_t i = 2; i < f.size(); ++i) all = all.Union(f[i].rect);
        return all;
    };
    const KespPoint right = Centre(box->mSecondButton), left = Centre(box->mFirstButton);
    gApp.mTouchControls = false;
    std::vector<FillLog::Fill> keysOnNo = draw();
    ASSERT_EQ(keysOnNo.size(), 5u);
    EXPECT_EQ(frameOf(keysOnNo), KespRect(right.x - 50.0f + 2.0f, right.y - 25.0f - 9.0f, 100.0f, 50.0f));
    fake.pads.resize(1);
    std::vector<FillLog::Fill> onNo = draw();
    ASSERT_EQ(onNo.size(), 5u);
    EXPECT_EQ(frameOf(onNo), KespRect(right.x - 50.0f + 2.0f, right.y - 25.0f - 9.0f, 100.0f, 50.0f));
    box->mPadOnFirst = true;
    std::vector<FillLog::Fill> onYes = draw();
    ASSERT_EQ(onYes.size(), 5u);
    EXPECT_EQ(frameOf(onYes), KespRect(left.x - 45.0f + 2.0f, left.y - 20.0f - 9.0f, 90.0f, 40.0f));
    gApp.mGraphics.SetBackend(&mNoRenderer);
    gApp.mPlaySheet.mButtonNo = savedNo;
    gApp.mPlaySheet.mButtonYes = savedYes;
}

}  // namespace
