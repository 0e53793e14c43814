// The application's service table answers the level objects from gApp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"
#include "game/levels/game_services.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"
#include "tests/support/menu_bridge_fakes.h"

namespace {

// Checks gAppServices against gApp: bindings, music slots, ambient loops, level number, score
// lists and button positions are set on one side and read on the other. The tests share the one
// global gApp, so AppServicesTest saves bindings and slots before each test and puts them back
// after it, while a test that changes other fields resets them itself. The AppSeams tests swap
// globals and an environment variable around the web menu calls. AppMusicSlots routes a level's
// music calls to gAppServices, then reads the faders left in the audio update list to see which
// track is rising or falling.
class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 12; ++i) savedKeys[i] = gApp.mKeyBindings[i];
        for (int i = 0; i < 9; ++i) savedPads[i] = gApp.mPadBindings[i];
        for (int i = 0; i < 6; ++i) savedSlots[i] = gApp.mMusicSlots[i];
    }
    void TearDown() override {
        for (int i = 0; i < 12; ++i) gApp.mKeyBindings[i] = savedKeys[i];
        for (int i = 0; i < 9; ++i) gApp.mPadBindings[i] = savedPads[i];
        for (int i = 0; i < 6; ++i) gApp.mMusicSlots[i] = savedSlots[i];
        // Raising a loop never lowers its request, so a value left here would hide a smaller one
        // raised by a later test.
        gApp.mHissLoop.mRequest = 0.0f;
        gApp.mThrobLoop.mRequest = 0.0f;
    }
    int32_t savedKeys[12];
    int32_t savedPads[9];
    SoundStream* savedSlots[6];
};

TEST_F(AppServicesTest, KeysStartAtTheDefaultsOfTheActions) {
    const int32_t defaults[12] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
    // Reads the bindings as they stand, without setting them first, so it holds only while tests
    // that change them put them back.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(gApp.mKeyBindings[i], defaults[i]) << i;
}

TEST_F(AppServicesTest, ActionsReachTheirBindings) {
    // Separate number ranges show both the table and the index that answered: jump expects 106 and
    // 200, so key index 6 and pad index 0.
    for (int i = 0; i < 12; ++i) gApp.mKeyBindings[i] = 100 + i;
    for (int i = 0; i < 9; ++i) gApp.mPadBindings[i] = 200 + i;
    struct Case {
        int action;
        int key;
        int pad;
    };
    // Key order: zoom in, zoom out, left, right, up, down, jump, shoot,
    // rocket, rocket up, menu, map. Pad order: jump, shoot, rocket, rocket
    // up, zoom in, zoom out, map, look, menu.
    const Case cases[] = {
        {AppLink::kJump, 106, 200},
        {AppLink::kShoot, 107, 201},
        {AppLink::kRocket, 108, 202},
        {AppLink::kRocketUp, 109, 203},
        {AppLink::kLeft, 102, -1},
        {AppLink::kRight, 103, -1},
        {AppLink::kMenu, 110, 208},
        {AppLink::kMap, 111, 206},
        {AppLink::kZoomIn, 100, 204},
        {AppLink::kZoomOut, 101, 205},
        {-1, -1, -1},
        {10, -1, -1},
    };
    // Minus one means no binding. Left and right have keys but no pad button, and the actions -1
    // and 10 lie outside the known ones, so both lookups must refuse them.
    for (const Case& c : cases) {
        EXPECT_EQ(gAppServices.KeyBinding(c.action), c.key) << c.action;
        EXPECT_EQ(gAppServices.PadBinding(c.action), c.pad) << c.action;
    }
}

TEST_F(AppServicesTest, AmbientLoopsTakeTheLargerRequest) {
    gAppServices.RaiseAmbientLoop(AppLink::kHissLoop, 0.4f);
    // The smaller request comes second on purpose: 0.4 must survive 0.2, where a plain assignment
    // would leave 0.2.
    gAppServices.RaiseAmbientLoop(AppLink::kHissLoop, 0.2f);
    gAppServices.RaiseAmbientLoop(AppLink::kThrobLoop, 0.7f);
    // Loop number 5 names neither loop, so its 1.0 must not show up in either request below.
    gAppServices.RaiseAmbientLoop(5, 1.0f);
    EXPECT_EQ(gApp.mHissLoop.mRequest, 0.4f);
    EXPECT_EQ(gApp.mThrobLoop.mRequest, 0.7f);
}

TEST_F(AppServicesTest, CurrentLevelIsTheApplications) {
    gAppServices.SetCurrentLevel(7);
    EXPECT_EQ(gApp.mCurrentLevel, 7);
    // A different number than the 7 set above, so the getter has to read gApp itself and not a
    // copy kept by the setter.
    gApp.mCurrentLevel = 3;
    EXPECT_EQ(gAppServices.CurrentLevel(), 3);
    // The fixture does not save the level number, so it is reset here.
    gApp.mCurrentLevel = 0;
}

TEST_F(AppServicesTest, SongSlotsPointAtNamedStreamsAndSongPlayers) {
    gAppServices.SetSongSlotStream(2, "sounds://music_gameplay2__STREAM");
    EXPECT_EQ(gApp.mMusicSlots[2], &gApp.mSoundTable.mMusic_gameplay2__STREAM);
    // An unknown stream name ends with a null slot, so code that reads a slot has to allow for
    // null.
    gAppServices.SetSongSlotStream(3, "sounds://nosuch__STREAM");
    EXPECT_EQ(gApp.mMusicSlots[3], nullptr);
    gAppServices.SetSongSlotPlayer(1, 2);
    EXPECT_EQ(gApp.mMusicSlots[1], &gApp.mSongs[2]);
    // Taken after the valid calls, so that the four refused calls below can be compared with it:
    // slots 6 and -1 are outside the six, and song player 3 is out of range even though slot 0 is
    // valid.
    SoundStream* before[6];
    for (int i = 0; i < 6; ++i) before[i] = gApp.mMusicSlots[i];
    gAppServices.SetSongSlotPlayer(6, 0);
    gAppServices.SetSongSlotPlayer(-1, 0);
    gAppServices.SetSongSlotPlayer(0, 3);
    gAppServices.SetSongSlotStream(-1, "sounds://music_title__STREAM");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gApp.mMusicSlots[i], before[i]) << i;
}

TEST_F(AppServicesTest, KeysOutsideTheStateAreNeverHeld) {
    EXPECT_FALSE(gAppServices.KeyState(-1));
    // The key array further down has 517 entries, so 517 is the first index past such an array and
    // 516 the last one inside.
    EXPECT_FALSE(gAppServices.KeyState(517));
    EXPECT_FALSE(gAppServices.KeyPressed(-1));
    EXPECT_FALSE(gAppServices.KeyPressed(100000));
}

TEST_F(AppServicesTest, WonTimesGoToTheScoreListOfTheLevel) {
    HighScoreList& list = gApp.mScoreLists[3];
    // With lower times better, 700 enters the list at place 0. Then 500 also takes place 0 and
    // pushes 700 down to place 1, which GetScore(1) confirms.
    list.mLowerIsBetter = true;
    list.SetScoreCount(100);
    EXPECT_EQ(gAppServices.AddScore(3, "ROBOT", 700), 0);
    EXPECT_EQ(gAppServices.AddScore(3, "ROBOT", 500), 0);
    EXPECT_EQ(list.GetScore(1), 700);
    // Numbers that are no built-in level have no list.
    EXPECT_EQ(gAppServices.AddScore(11, "ROBOT", 500), -1);
    EXPECT_EQ(gAppServices.AddScore(-1, "ROBOT", 500), -1);
    // Score lists are not covered by the fixture, so the entries made here are dropped by hand.
    list.SetScoreCount(0);
}

TEST_F(AppServicesTest, TouchButtonsSitWhereThePlayerPlacedThem) {
    // The fixture does not save the button positions, so this test keeps its own copy and writes
    // it back at the end.
    KespPoint saved[5];
    for (int i = 0; i < 5; ++i) {
        saved[i] = gApp.mControlPositions[i];
        gApp.mControlPositions[i] = KespPoint(10.0f * static_cast<float>(i) + 1.5f, 200.0f + static_cast<float>(i));
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gAppServices.ButtonPosition(i).x, 10.0f * static_cast<float>(i) + 1.5f) << i;
        EXPECT_EQ(gAppServices.ButtonPosition(i).y, 200.0f + static_cast<float>(i)) << i;
    }
    // No button was placed at a zero coordinate above, so a zero can only be the answer for an
    // index outside 0 to 4.
    EXPECT_EQ(gAppServices.ButtonPosition(5).x, 0.0f);
    EXPECT_EQ(gAppServices.ButtonPosition(-1).y, 0.0f);
    for (int i = 0; i < 5; ++i) gApp.mControlPositions[i] = saved[i];
}

TEST_F(AppServicesTest, StreamsAreFoundByTheirFullNames) {
    EXPECT_EQ(AppServices::FindStream("sounds://music_title__STREAM"), &gApp.mSoundTable.mMusic_title__STREAM);
    EXPECT_EQ(AppServices::FindStream("music_title__STREAM"), nullptr);
    EXPECT_EQ(AppServices::FindStream(nullptr), nullptr);
}

}  // namespace

namespace {

TEST(AppSeams, ControlsDoneClosesTheSettingsDialog) {
    CPU dialog;
    gApp.mSettingsDialog = &dialog;
    WebMenuControlsDone();
    EXPECT_TRUE(dialog.IsKilled());
    // The dialog lives on this stack, so gApp must drop the pointer before the test returns. The
    // second call then covers the case of no open dialog.
    gApp.mSettingsDialog = nullptr;
    WebMenuControlsDone();
}

// The settings dialog opened from the pages' Settings may have changed what
// that page shows: the page hears the settings as they are now, and shows
// once it has.
TEST(AppSeams, ControlsDoneHandsThePageTheSettingsAsTheyAreNow) {
    menu_bridge_fakes::Installed fakes;
    WebMenuBridge bridge;
    WebMenuBridge* const saved = gWebMenuBridge;
    gWebMenuBridge = &bridge;
    // Emptied just before the call under test, so that the count of one below covers nothing
    // recorded earlier.
    fakes.host.calls.clear();
    fakes.host.shows.clear();
    fakes.services.musicVolume = 0.25f;
    fakes.services.noFlashes = true;
    WebMenuControlsDone();
    // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // global would keep pointing at a destroyed local.
    gWebMenuBridge = saved;
    ASSERT_EQ(fakes.host.calls.size(), 1u);
    const menu_bridge_fakes::CallRecord& call = fakes.host.calls[0];
    EXPECT_EQ(call.fn, "qvxEvent");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // of the event.
    EXPECT_EQ(call.arg.rfind("{ev:'settings',settings:{", 0), 0u) << call.arg;
    EXPECT_NE(call.arg.find("music:0.250000,"), std::string::npos) << call.arg;
    EXPECT_NE(call.arg.find("noFlashes:true,"), std::string::npos) << call.arg;
    EXPECT_TRUE(call.show);
    // Showing the page through the host is optional here, but if it happened, the last request
    // must not have hidden it.
    EXPECT_TRUE(fakes.host.shows.empty() || fakes.host.shows.back());
}

// A platform that only records the quit request.
class QuitPlatform : public AppPlatform {
public:
    void RequestShutdown() override { requested = true; }
    bool WantShutdown() override { return requested; }
    bool requested = false;
};

TEST(AppSeams, LeavingALevelWithoutMenusQuits) {
    QuitPlatform platform;
    SetAppPlatform(&platform);
    const char* saved = std::getenv("ZTP_HIDDEN");
    // Copied because later setenv calls may invalidate the pointer from getenv. After this, saved
    // only tells whether the variable was set.
    const std::string value = saved ? saved : "";
    // Under the menus only a watched run is left (state 5 back to 0).
    unsetenv("ZTP_HIDDEN");
    for (int state : {kWebMenuShown, kWebMenuPlaying, kWebMenuPaused, kWebMenuOverWin}) {
        gWebMenuState = state;
        WebMenuLeftLevel();
        EXPECT_EQ(gWebMenuState, state);
    }
    gWebMenuState = kWebMenuWatching;
    WebMenuLeftLevel();
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    EXPECT_FALSE(platform.requested);
    // Without them the program ends.
    setenv("ZTP_HIDDEN", "1", 1);
    // Makes sure the quit flag checked below comes from the call and was not already raised.
    EXPECT_FALSE(gApp.IsQuit());
    WebMenuLeftLevel();
    EXPECT_TRUE(platform.requested);
    EXPECT_TRUE(gApp.IsQuit());
    // Unset and empty must be told apart, since even an empty value hides the menus.
    if (saved)
        setenv("ZTP_HIDDEN", value.c_str(), 1);
    else
        unsetenv("ZTP_HIDDEN");
    // The platform is a local object, so the application must let go of it before the test ends.
    SetAppPlatform(nullptr);
}

TEST(AppSeams, MenusAreOnUnlessHidden) {
    const char* saved = std::getenv("ZTP_HIDDEN");
    const std::string value = saved ? saved : "";
    unsetenv("ZTP_HIDDEN");
    EXPECT_TRUE(gAppServices.WebMenuOn());
    // Presence alone decides: even an empty value or "0" turns the menus off.
    for (const char* hidden : {"", "0", "1"}) {
        setenv("ZTP_HIDDEN", hidden, 1);
        EXPECT_FALSE(gAppServices.WebMenuOn()) << hidden;
    }
    if (saved)
        setenv("ZTP_HIDDEN", value.c_str(), 1);
    else
        unsetenv("ZTP_HIDDEN");
}

TEST(AppSeams, LaterPartsAnswerAsAbsent) {
    EXPECT_FALSE(StartReplayViewer());
    EXPECT_FALSE(gAppServices.ReplayViewing());
    EXPECT_EQ(gPlazaro, nullptr);
    unsigned char keys[517] = {};
    InjectControllerKeys(keys);
    // The array went in zeroed, so any other value would be a key pressed by the hook.
    for (unsigned char k : keys) EXPECT_EQ(k, 0);
}

}  // namespace

namespace {

// The application's own music slots through the service table, as a level
// start and the win screen use them.
class AppMusicSlots : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i) savedSlots[i] = gApp.mMusicSlots[i];
        // Remembers how many music streams were registered, so that TearDown can cut the list back
        // to that length.
        savedStreams = gApp.mAudio.mMusicStreams.mCount;
        gApp.FillMusicSlots();
    }
    void TearDown() override {
        // Faders hold pointers to streams, so the update list is emptied before the streams added
        // during the test are removed.
        gApp.mAudio.mUpdateList.Free();
        while (gApp.mAudio.mMusicStreams.mCount > savedStreams) gApp.mAudio.mMusicStreams.Remove(savedStreams);
        for (int i = 0; i < 6; ++i) gApp.mMusicSlots[i] = savedSlots[i];
    }
    // The direction of the live fader of the stream: 1 in, -1 out, 0 none.
    int Fading(SoundStream* stream) {
        ObjectManager& list = gApp.mAudio.mUpdateList;
        int direction = 0;
        for (int i = 0; i < list.mCount; ++i) {
            Object* object = list[i];
            // The list holds other objects too, so the ID is checked before the cast. Killed
            // faders may still be listed and must not count.
            if (object->mID != kSoundStreamFaderID || object->IsKilled()) continue;
            auto* fader = static_cast<SoundStreamFader*>(object);
            // The sign of the step gives the direction. If several live faders share a stream, the
            // last one in the list decides.
            if (fader->mStream == stream) direction = fader->mStep > 0.0f ? 1 : -1;
        }
        return direction;
    }
    SoundStream* savedSlots[6];
    int savedStreams = 0;
    // Belongs to the fixture, so it lasts through the test body and TearDown.
    ScopedGameServices scoped{&gAppServices};
};

TEST_F(AppMusicSlots, ALevelStartLeavesTheTitleSlotToTheWinScreensFade) {
    Bundle_Sounds& t = gApp.mSoundTable;
    // Fading looks only at gApp's audio, so faders created in another audio object would go
    // unseen.
    ASSERT_EQ(gAudioPtr, &gApp.mAudio);
    World world;
    world.song = 2;
    world.StartMusic();
    // Song numbers and slot numbers differ: gameplay1 fills slots 1 and 2, so the track of song 2,
    // gameplay2, stands in slot 3.
    SoundStream* const want[6] = {&t.mMusic_title__STREAM,     &t.mMusic_gameplay1__STREAM, &t.mMusic_gameplay1__STREAM,
                                  &t.mMusic_gameplay2__STREAM, &t.mMusic_gameplay3__STREAM, &t.mMusic_eraser__STREAM};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gApp.mMusicSlots[i], want[i]) << i;
    // The level's song 2 fades in, every other track out.
    EXPECT_EQ(Fading(&t.mMusic_gameplay2__STREAM), 1);
    EXPECT_EQ(Fading(&t.mMusic_title__STREAM), -1);
    EXPECT_EQ(Fading(&t.mMusic_gameplay1__STREAM), -1);

    // The win screen fades the title slot in: the title track, not a level's.
    gAppServices.FadeInMusic(0, 1.0f);
    EXPECT_EQ(gApp.mMusicSlots[0], &t.mMusic_title__STREAM);
    // The title was fading out a moment ago, so the new fade must replace the old direction and
    // also turn the level's track around.
    EXPECT_EQ(Fading(&t.mMusic_title__STREAM), 1);
    EXPECT_EQ(Fading(&t.mMusic_gameplay2__STREAM), -1);
    EXPECT_EQ(Fading(&t.mMusic_gameplay1__STREAM), -1);
}

TEST_F(AppMusicSlots, AmbientRequestsReachTheLoopsOnTheApplicationsUpdate) {
    gAppServices.RaiseAmbientLoop(AppLink::kHissLoop, 0.5f);
    // The real loop is swapped for a local one whose volume can be read, and it must be put back
    // before that local is destroyed.
    SoundLoop* kept = gApp.mHissLoop.mLoop;
    SoundLoop loop;
    gApp.mHissLoop.mLoop = &loop;
    gApp.Update();
    // Decayed after it was applied.
    EXPECT_EQ(gApp.mHissLoop.mPrevious, 0.5f);
    // One update applies 0.5 as the volume, stores it as the previous value and halves the request
    // to 0.25, so a loop that is no longer raised dies away.
    EXPECT_EQ(gApp.mHissLoop.mRequest, 0.25f);
    EXPECT_EQ(loop.mVolume, 0.5f);
    gApp.mHissLoop.mLoop = kept;
    gApp.mHissLoop.mRequest = 0.0f;
    gApp.mHissLoop.mPrevious = 0.0f;
}

}  // namespace
