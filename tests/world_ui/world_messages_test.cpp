// Messages, action prompts, the timer's texts and drawing, radio texts and
// pad button names.
#include <gtest/gtest.h>

#include <string>

#include "engine/sprites/kesp_sprite.h"
#include "game/world/world.h"
#include "tests/world_ui/world_ui_fakes.h"

using world_ui_test::FakeHost;
using world_ui_test::FakeServices;
using world_ui_test::FixedFont;

namespace {

// Turns the game's String into std::string, so that gtest compares the text and prints it when a
// check fails.
std::string S(const String& s) { return std::string(s.c()); }

// The services and fonts are declared before scoped, so scoped is destroyed first and the fakes
// are still alive at that point. gMessageYMod is a global and needs its own reset.
struct MessageTest : ::testing::Test {
    MessageTest() : scoped(&services) {
        services.fonts[GameServices::kMessageFont] = &message;
        services.fonts[GameServices::kMessageOutlineFont] = &messageOutline;
        services.fonts[GameServices::kCaptionFont] = &caption;
        services.fonts[GameServices::kCaptionOutlineFont] = &captionOutline;
        world.w = 569.0f;
        gMessageYMod = 0.0f;
    }
    // Each character has the same width, 10 for messages and 6 for captions, so expected positions
    // can be worked out by counting characters.
    FixedFont message{10.0f};
    FixedFont messageOutline{10.0f};
    FixedFont caption{6.0f};
    FixedFont captionOutline{6.0f};
    FakeServices services;
    ScopedGameServices scoped;
    World world;
};

// Indexes without a name fall back to BUTTON and the number, both in the gap between 14 and 20 and
// past 22. Negative indexes give NONE.
TEST(PadButtonNameTest, Table) {
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "CROSS"},      {1, "CIRCLE"},     {2, "SQUARE"},      {3, "TRIANGLE"},    {4, "SHARE"},
                 {5, "PS"},         {6, "OPTIONS"},    {7, "L3"},          {8, "R3"},          {9, "L1"},
                 {10, "R1"},        {11, "D-PAD UP"},  {12, "D-PAD DOWN"}, {13, "D-PAD LEFT"}, {14, "D-PAD RIGHT"},
                 {15, "BUTTON 15"}, {17, "BUTTON 17"}, {19, "BUTTON 19"},  {20, "TOUCHPAD"},   {21, "L2"},
                 {22, "R2"},        {23, "BUTTON 23"}, {-1, "NONE"},       {-1000, "NONE"}};
    for (const auto& c : cases) {
        EXPECT_EQ(S(PadButtonName(c.index)), c.name) << c.index;
    }
}

// 50 ticks make a second, so one tick is 2 hundredths and 49 ticks show :98. Hours appear only
// from 180000 ticks; 183050 ticks are 3661 seconds, or 1:01:01.
TEST(TimerTextTest, Table) {
    const struct {
        int32_t shown;
        const char* text;
        const char* hundredths;
    } cases[] = {{0, "0:00", ":00"},         {49, "0:00", ":98"},        {50, "0:01", ":00"},
                 {2999, "0:59", ":98"},      {3000, "1:00", ":00"},      {179999, "59:59", ":98"},
                 {180000, "1:00:00", ":00"}, {183050, "1:01:01", ":00"}, {1800000, "10:00:00", ":00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(S(World::TimerText(c.shown)), c.text) << c.shown;
        EXPECT_EQ(S(World::TimerHundredths(c.shown)), c.hundredths) << c.shown;
    }
}

TEST_F(MessageTest, MessageWrapsToTheWorldWidthLessSeventy) {
    // 569 - 70 = 499 units: 49 characters of 10 fit on a line.
    std::string word(24, 'A');
    // Two words and a space take 49 characters, exactly the limit, so the break comes before the
    // third word and its space is replaced.
    String body((word + " " + word + " " + word).c_str());
    world.AddMessage(body, String("TITLE"), 5.0f);
    EXPECT_EQ(S(world.messageText), word + " " + word + "\n" + word);
    EXPECT_EQ(S(world.messageTitle), "TITLE");
    // The last argument is added to a base of 27, so 5 gives 32 and the 0 below gives 27.
    EXPECT_EQ(world.messageTime, 32.0f);
    EXPECT_EQ(world.messageIcon, nullptr);
    EXPECT_EQ(gMessageYMod, 0.0f);

    // The title goes through the same wrapping as the body, and the second message replaces the
    // first one's text and time.
    world.AddMessage(String("B"), body, 0.0f);
    EXPECT_EQ(S(world.messageTitle), word + " " + word + "\n" + word);
    EXPECT_EQ(world.messageTime, 27.0f);
}

// The offset is set to -40 for an empty body and goes back to 0 with the next body, even when that
// message has no title.
TEST_F(MessageTest, AnEmptyBodyRaisesTheTitleUntilTheNextMessage) {
    world.AddMessage(String(""), String("HELLO"), 0.0f);
    EXPECT_EQ(gMessageYMod, -40.0f);
    EXPECT_EQ(S(world.messageTitle), "HELLO");
    world.AddMessage(String("BODY"), String(""), 0.0f);
    EXPECT_EQ(gMessageYMod, 0.0f);
}

// The line is 800 units wide against a limit of 499, so it would be broken if a font were there to
// measure it.
TEST_F(MessageTest, WithoutTheMessageFontTextsStayUnwrapped) {
    services.fonts[GameServices::kMessageFont] = nullptr;
    std::string line(80, 'A');
    world.AddMessage(String(line.c_str()), String("T"), 0.0f);
    EXPECT_EQ(S(world.messageText), line);
}

// Touch controls come first, then the pad, then the keyboard. Viewing changes the prompt only with
// touch controls: the last case is also viewing and still names its key. Pad button 9 is L1, as in
// the name table.
TEST_F(MessageTest, ActionPromptForms) {
    Sprite icon;
    const struct {
        bool touch, viewing, pad;
        const char* body;
        const char* title;
        bool withIcon;
        bool keyNamed;
    } cases[] = {
        {true, true, true, "YOU CAN JUMP!", "JUMP APP", false, false},
        {true, false, true, "TOUCH   TO JUMP!", "JUMP APP", true, false},
        {false, false, true, "PRESS L1 TO JUMP!", "JUMP APP", false, false},
        {false, true, false, "PRESS 'Z' TO JUMP!", "JUMP APP", false, true},
    };
    for (const auto& c : cases) {
        services.touchControls = c.touch;
        services.viewing = c.viewing;
        services.padLast = c.pad;
        services.keysNamed.clear();
        // Set beforehand, so the forms without an icon must clear it and not just leave it alone.
        world.messageIcon = &icon;
        world.AddActionMessage(String("JUMP"), icon, 29, 9, String("YOU CAN JUMP!"), String("JUMP APP"));
        EXPECT_EQ(S(world.messageText), c.body);
        EXPECT_EQ(S(world.messageTitle), c.title);
        EXPECT_EQ(world.messageIcon, c.withIcon ? &icon : nullptr) << c.body;
        EXPECT_EQ(world.messageTime, 27.0f);
        // The key's name is asked for only in the keyboard form, and keysNamed is emptied each
        // pass so that earlier requests don't count.
        EXPECT_EQ(services.keysNamed, c.keyNamed ? std::vector<int>{29} : std::vector<int>{}) << c.body;
    }
}

TEST_F(MessageTest, TouchPromptCentresTheIconOnTheBlank) {
    Sprite icon;
    services.touchControls = true;
    world.AddActionMessage(String("JUMP"), icon, 29, 0, String("X"), String("JUMP APP"));
    // The 16-character line is centred: it starts at 284.5 - 80; "TOUCH " is
    // 60 wide and the blank 10.
    EXPECT_EQ(world.messageIconX, 269.5f);

    // A wrapped body: only the first line is centred on.
    world.w = 150.0f;  // 80 units: 7 characters a line
    world.AddActionMessage(String("JUMP"), icon, 29, 0, String("X"), String("JUMP APP"));
    EXPECT_EQ(S(world.messageText), S(message.Wrap(String("TOUCH   TO JUMP!"), 80.0f)));
    ASSERT_NE(world.messageText.Find('\n'), -1);
    int breakPos = -1;
    int breakCode = 0;
    // The expected place comes from the font's own measure of the text up to the break. Centring
    // on the whole body's width would put the icon beside its gap.
    float first = message.GetJustifyWidth(world.messageText, breakPos, breakCode);
    EXPECT_LT(first, 80.0f);
    EXPECT_EQ(world.messageIconX, 75.0f - first / 2.0f + 60.0f + 5.0f);
}

// The search stops at the first match, so a second text for the same cell is never returned. (2,
// 1) has no entry and gives an empty text, which also shows that x and y aren't swapped.
TEST_F(MessageTest, RadioMessageIsTheFirstAtTheCell) {
    auto add = [&](int x, int y, const char* text) {
        auto* entry = new World::RadioText;
        entry->cell = IPoint(x, y);
        entry->text = String(text);
        world.radioTexts.Add(SmartPointer<World::RadioText>(entry));
    };
    add(1, 2, "FIRST");
    add(3, 4, "OTHER");
    add(1, 2, "SECOND");
    EXPECT_EQ(S(world.GetRadioMessage(IPoint(1, 2))), "FIRST");
    EXPECT_EQ(S(world.GetRadioMessage(IPoint(3, 4))), "OTHER");
    EXPECT_EQ(S(world.GetRadioMessage(IPoint(2, 1))), "");
}

// Full volume up to 240 from the camera, then a straight fall over 300 units: at 390, half way, it
// is 0.5. Beyond 540 it stays 0 and doesn't go negative.
TEST(VolumeTest, FallsOffBetween240And540) {
    World world;
    world.camera = KespPoint(0.0f, 0.0f);
    const struct {
        float d, volume;
    } cases[] = {{0.0f, 1.0f}, {240.0f, 1.0f}, {390.0f, 0.5f}, {540.0f, 0.0f}, {541.0f, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(world.GetVolume(KespPoint(0.0f, c.d)), c.volume) << c.d;
    }
}

// Adds a host to the message fixture because the blinking follows its updateCount. The host is
// declared before scopedHost, so it outlives it.
struct TimerDrawTest : MessageTest {
    TimerDrawTest() : scopedHost(&host) {}
    void Draw() {
        // The fonts record what is drawn, so clearing them first makes the sizes count a single
        // frame.
        for (FixedFont* f : {&message, &messageOutline, &caption, &captionOutline}) f->drawn.clear();
        world.DrawTimer();
    }
    FakeHost host;
    ScopedHost scopedHost;
};

TEST_F(TimerDrawTest, RightAlignedAtTheSafeAreaEdge) {
    services.safeArea = KespRect(30.0f, 0.0f, 500.0f, 320.0f);
    world.shownTime = 179999;
    world.ticksPlayed = 179999;
    // Two different values, so that a DrawTimer that left its own justification behind in both
    // fonts would fail the last two checks.
    message.mJustify = 1;
    caption.mJustify = 0;
    Draw();
    // R = 30 + 500 - 5 = 525; "59:59" is 50 wide, ":98" 18.
    ASSERT_EQ(message.drawn.size(), 1u);
    EXPECT_EQ(message.drawn[0].first, "59:59");
    // The main text ends 44 left of R whatever the hundredths measure, so it starts at 431. The
    // hundredths end at R itself and start at 507.
    EXPECT_EQ(message.drawn[0].second, KespPoint(525.0f - 44.0f - 50.0f, 23.0f));
    ASSERT_EQ(messageOutline.drawn.size(), 1u);
    EXPECT_EQ(messageOutline.drawn[0].first, "59:59");
    ASSERT_EQ(caption.drawn.size(), 1u);
    EXPECT_EQ(caption.drawn[0].first, ":98");
    EXPECT_EQ(caption.drawn[0].second, KespPoint(525.0f - 18.0f, 23.0f));
    ASSERT_EQ(captionOutline.drawn.size(), 1u);
    // The fonts' justification is restored.
    EXPECT_EQ(message.mJustify, 1);
    EXPECT_EQ(caption.mJustify, 0);
}

// 1200 ticks played less 200 bonus ticks make the target 1000. The text is hidden while
// updateCount / 5 is odd, so counts 5 and 15 hide it and 4 and 10 show it. Reaching the target or
// winning stops the blinking.
TEST_F(TimerDrawTest, BlinksOnlyWhileCountingDownToTheTarget) {
    const struct {
        int update;
        int32_t shown;
        bool won;
        bool drawn;
    } cases[] = {
        {5, 1100, false, false},  // odd fifth, above the target: blink
        {4, 1100, false, true},   // even fifth
        {10, 1100, false, true}, {15, 1100, false, false}, {5, 1000, false, true},  // at the target
        {5, 1100, true, true},                                                      // won
    };
    for (const auto& c : cases) {
        host.updateCount = c.update;
        world.ticksPlayed = 1200;
        world.deathTicks = 0;
        world.bonusTicks = 200;
        world.shownTime = c.shown;
        world.won = c.won;
        Draw();
        EXPECT_EQ(message.drawn.size(), c.drawn ? 1u : 0u) << c.update << " " << c.shown << " " << c.won;
    }
}

}  // namespace

namespace {

// The same World draws all four frames, so a text kept from an earlier frame would show up here.
// The time stays equal once, then gains an hour field, then falls back to zero.
TEST_F(TimerDrawTest, TextsFollowTheShownTimeAcrossFrames) {
    const int32_t times[] = {179999, 179999, 180000, 0};
    const char* expected[] = {"59:59", "59:59", "1:00:00", "0:00"};
    for (int i = 0; i < 4; ++i) {
        world.shownTime = times[i];
        world.ticksPlayed = times[i];
        Draw();
        ASSERT_EQ(message.drawn.size(), 1u) << i;
        EXPECT_EQ(message.drawn[0].first, expected[i]) << i;
    }
}

}  // namespace
