// The World's start, music, touch-button layout, pausing, map button, camera
// width and the mixing of the physics generator.
#include <algorithm>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/platform/input_core.h"
#include "game/entities/robot.h"
#include "game/world/world.h"

// Sets up the World's music, touch buttons and map button, then serves calls about pausing, the
// menu, the view and the random table. Initialize fills the song slots through StartMusic and adds
// the buttons before PositionButtons moves them; Pause(false) runs that layout again. Presses of
// the map button arrive in Notify, and Back takes the same path.
bool gPadLooking = false;
KespPoint gPadLookDirection;
// Zero or less means no replay width, and CameraWidth goes on to the page width.
float gReplayCameraWidth = 0.0f;

void ResetReplayView() { gViewZoom = 0.0f; }

void World::Initialize() {
    KeepInSafeArea(this);
    // Has to precede the fade below, since the song slots get their streams here.
    StartMusic();
    FocusBackButton(true);
    if (musicOn && !musicStateLoaded) AppLink::FadeInMusic(AppLink::SongSlot(1), 1.0f);
    if (!musicStateLoaded) {
        song = 1;
        nextSong = 1;
        songChangeDelay = 0;
        respawnSong = 1;
        songChangePending = false;
    }
    touchButtons.AddButton(0, KespRect(2.0f, 252.0f, 191.0f, 66.0f), true);
    touchButtons.AddButton(1, KespRect(412.0f, 253.0f, 66.0f, 65.0f), false);
    touchButtons.AddButton(2, KespRect(342.0f, 253.0f, 66.0f, 65.0f), true);
    touchButtons.AddButton(3, KespRect(272.0f, 253.0f, 66.0f, 65.0f), true);
    touchButtons.AddButton(4, KespRect(412.0f, 183.0f, 66.0f, 65.0f), true);
    // Buttons 1 to 4 stay off until PositionButtons finds a robot with the matching app.
    for (int id = 1; id <= 4; ++id) touchButtons.EnableButton(id, false);

    // 32 x 32, centred on (15, 16).
    mapButton.w = 32.0f;
    mapButton.h = 32.0f;
    mapButton.x = 15.0f - 16.0f;
    mapButton.y = 16.0f - 16.0f;
    mapButton.mPressSound = Services().SoundNamed("sounds://click");
    mapButton.mHoverSound = nullptr;
    mapButton.mReleaseSound = nullptr;
    mapButton.mNotifyTarget = this;
    AddCPU(&mapButton);
    PositionButtons();
}

void World::StartMusic() {
    GameServices& services = Services();
    services.SetSongSlotStream(AppLink::SongSlot(0), "sounds://music_gameplay1__STREAM");
    services.SetSongSlotStream(AppLink::SongSlot(1), "sounds://music_gameplay1__STREAM");
    services.SetSongSlotStream(AppLink::SongSlot(2), "sounds://music_gameplay2__STREAM");
    services.SetSongSlotStream(AppLink::SongSlot(3), "sounds://music_gameplay3__STREAM");
    for (int n = 1; n <= 3; ++n) {
        const String& text = songTexts[n - 1];
        // An empty text keeps the stream set above. Otherwise text n goes to player n - 1: the
        // first serves slots 0 and 1, the second slot 2, the third slot 3.
        if (text.c()[0] == '\0') continue;
        int player = n - 1;
        if (services.SongLoaded(player)) UnloadLevelSong(player);
        services.LoadSong(player, text);
        if (n == 1) {
            services.SetSongSlotPlayer(AppLink::SongSlot(0), player);
            services.SetSongSlotPlayer(AppLink::SongSlot(1), player);
        } else {
            services.SetSongSlotPlayer(AppLink::SongSlot(n), player);
        }
    }
    // The clamp keeps the index within the four slots filled above.
    AppLink::FadeInMusic(AppLink::SongSlot(std::clamp(song, 0, 3)), 0.1f);
    musicStarted = true;
}

void World::PositionButtons() {
    GameServices& services = Services();
    float width = SafeArea().w;
    float m = 0.0f;
    // Positions are button centres, so adding the half width 33 gives the rightmost edge of the
    // four.
    for (int id = 1; id <= 4; ++id) m = std::max(m, services.ButtonPosition(id).x + 33.0f);
    // Moves the group left by its overhang, never right: an edge at 490 in a width of 480 gives
    // -10.
    float shift = std::min(0.0f, width - m);

    KespPoint pad = services.ButtonPosition(0);
    // 95.5 is half the pad's width of 191. The outer max lets the left edge win when the area is
    // narrower than the pad.
    touchButtons.MoveButton(0, KespPoint(std::max(95.5f, std::min(pad.x, width - 95.5f)), pad.y));
    for (int id = 1; id <= 4; ++id) {
        KespPoint p = services.ButtonPosition(id);
        touchButtons.MoveButton(id, KespPoint(std::max(33.0f, std::min(p.x + shift, width - 33.0f)), p.y));
    }
    for (int id = 0; id < 5; ++id) {
        KespRect r = touchButtons.GetButtonRect(id);
        buttonCorners[id] = KespPoint(r.x, r.y);
    }
    if (robot) {
        touchButtons.EnableButton(1, robot->HasApp(kAppJump));
        touchButtons.EnableButton(2, robot->HasApp(kAppDefense));
        touchButtons.EnableButton(3, robot->HasApp(kAppZoom));
        touchButtons.EnableButton(4, robot->HasApp(kAppLaunch));
    }
    services.SetButtonsLaidOut(true);
    touchButtons.EnableButton(0, true);
}

void World::Pause(bool pause) {
    PadLog("WORLD pause=%d", pause ? 1 : 0);
    paused = pause;
    if (pause) {
        mPauseCount += 1;
    } else {
        PositionButtons();
        // One resume clears the whole count, however many pauses came before it.
        mPauseCount = 0;
    }
}

void World::Notify(void* sender) {
    if (sender != static_cast<void*>(&mapButton)) return;
    bool playing = WebMenuPlaying();
    if (playing && !inGameMenu) {
        WebMenuPause();
    } else if (!playing && !inGameMenu) {
        CPU* menu = Services().MakeInGameMenu(false);
        if (menu) menu->HookTo(&inGameMenu);
        if (menu && !Services().AddToApplication(menu)) {
            // Nothing owns it without an application.
            menu->mHook = nullptr;
            inGameMenu = nullptr;
            delete menu;
        }
        PadLog("WORLD pause=%d", 1);
        paused = true;
        mPauseCount += 1;
    } else if (inGameMenu) {
        PlaySound("sounds://select", 1.25f, 1.0f);
        Services().CloseInGameMenu(inGameMenu);
    }
}

// Passing the map button as sender gets through Notify's check, so Back opens the menu or closes
// an open one.
void World::Back() { Notify(&mapButton); }

float World::CameraWidth() const {
    // Tested first, so from physics 2 on the width depends on neither the replay nor the screen.
    if (physics >= 2) return 569.0f;
    if (gReplayCameraWidth > 0.0f) return gReplayCameraWidth;
    // The page width without the horizontal letterbox margin; 0 without an
    // application.
    if (!gAppPtr) return 0.0f;
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    gAppPtr->PageAndLetterbox(width, height, marginX, marginY);
    return static_cast<float>(width) - marginX;
}

bool World::ActiveWindowTouches(KespRect r) const {
    // Grows the view by 400 on each side: x 1000 with width 480 becomes 600 to 1880.
    KespRect grown(activeView.x - 400.0f, activeView.y - 400.0f, activeView.w + 800.0f, activeView.h + 800.0f);
    if (r.Intersects(grown.x, grown.y, grown.w, grown.h)) return true;
    if (!robot) return false;
    KespPoint p = robot->position;
    return r.Intersects(p.x - 400.0f, p.y - 400.0f, 800.0f, 800.0f);
}

void World::MixPhysicsRandom() {
    // Counting in unsigned makes the tick wrap instead of overflowing.
    uint32_t t = static_cast<uint32_t>(tick);
    tick = static_cast<int32_t>(t + 1u);
    int32_t x = static_cast<int32_t>(t + 2u);
    // Left shifts go through unsigned to avoid signed overflow, while the right shift below stays
    // signed and copies the sign bit. A tick of 0 starts x at 2, then gives 0x400002, 0x400802 and
    // 0x4408822.
    x = x ^ static_cast<int32_t>(static_cast<uint32_t>(x) << 21);
    x = x ^ (x >> 11);
    x = x ^ static_cast<int32_t>(static_cast<uint32_t>(x) << 4);
    uint32_t v = static_cast<uint32_t>(x) * 174575567u;
    // The sign tested is that of x, not of the wrapped product.
    if (x < 0) v = 0u - v;
    v &= 0x3FFFFFFFu;
    // The unsigned remainder stays inside the table even for a negative mJ, which is read but not
    // advanced.
    uint32_t j = static_cast<uint32_t>(gPhysicsRand.mJ) % KespRandom::kTableSize;
    gPhysicsRand.mTable[j] = static_cast<int32_t>(static_cast<uint32_t>(gPhysicsRand.mTable[j]) ^ v);
}
