#pragma once
// A pause menu over a text-grid World: a service table that records sounds
// and music calls, fake pads, a host whose update count the test advances,
// files under a temporary root, and the application's page size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/ui/kesp_input.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/controller_hook.h"
#include "game/app/in_game_menu.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "tests/support/fake_pads.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

namespace menu_test {

// Records what the menu asks of the rest of the game.
struct MenuServices : test_world::RecordingServices {
    bool webMenuOn = false;
    int padMap = 9;
    bool WebMenuOn() override { return webMenuOn; }
    int PadBinding(int action) override { return action == AppLink::kMap ? padMap : -1; }
    // The application's menus, made and closed as the application does.
    CPU* MakeInGameMenu(bool mapMode) override { return gAppServices.MakeInGameMenu(mapMode); }
    void CloseInGameMenu(CPU* menu) override { gAppServices.CloseInGameMenu(menu); }

    std::vector<std::string> Sounds() const {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.rfind("sound ", 0) == 0) out.push_back(entry);
        return out;
    }
    void ClearLog() { log.clear(); }
};

// "sound sounds://select 1.250000 1.000000" and the like.
inline std::string SoundLine(const char* name, float pitch) {
    return std::string("sound ") + name + " " + std::to_string(pitch) + " " + std::to_string(1.0f);
}

class FilesHost : public HostServices {
public:
    FilesHost() {
        mRoot = ProcessTempFolder() + "/game_menu";
        std::filesystem::create_directories(mRoot + "/sandbox");
    }
    ~FilesHost() override {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    bool HasApp() override { return false; }
    int AppUpdateCount() override { return updates; }
    int updates = 0;
};

class QuitPlatform : public AppPlatform {
public:
    bool WantShutdown() override { return shutdown; }
    void RequestShutdown() override { shutdown = true; }
    bool shutdown = false;
};

// The application step hook's record.
inline std::vector<std::string>& Steps() {
    static std::vector<std::string> steps;
    return steps;
}
inline void RecordStep(const char* step) { Steps().push_back(step); }

// Destroys a menu the fixture holds in the application's place. Without an
// application a CPU that goes leaves the variable it is hooked to as it is
// (the application clears it); this one clears it, so that a World the menu
// was hooked to holds no menu that is gone.
struct UnhookThenDelete {
    void operator()(InGameMenu* menu) const {
        menu->Unhook();
        delete menu;
    }
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Steps().clear();
        gAppStepHook = &RecordStep;
        SetAppPlatform(&platform);
        gApp.mUseController = true;
        gApp.mTouchControls = false;
        gApp.mRestartWindow = true;
        gApp.mGraphics.mPageSize.width = 480;
        gApp.mGraphics.mPageSize.height = 320;
        gApp.mGraphics.mLetterbox = KespPoint(0.0f, 0.0f);
        std::fill(gPadSwallowed, gPadSwallowed + Input::kPadButtonCount, false);
        gPadDirection = gPadRepeat = gPadDirectionHeld = gPadRepeatFrames = 0;
        world = test_world::MakeWorld({"R...", "####"});
        world->Pause(true);
        gRand.Seed(1);  // the transition of the setup choice shuffles with it
    }
    void TearDown() override {
        CloseSettings();
        menu.reset();
        world.reset();
        gAppStepHook = nullptr;
        SetAppPlatform(nullptr);
        gInGameMenu = nullptr;
        gAdOffset_Keys = 50.0f;
        gAdOffset_Resume = 40.0f;
    }

    // What the setup choice opened: the settings dialog (outside the
    // application until its transition swaps it in) and the transition.
    static void CloseSettings() {
        CPU* dialog = gApp.mSettingsDialog;
        if (dialog && (!gApp.mChildren || gApp.mChildren->Find(dialog) < 0)) delete dialog;
        gApp.mSettingsDialog = nullptr;  // without an application the hook stays
        gApp.KillChildren();
        for (int i = 0; i < 3; ++i)
            if (gApp.mChildren) gApp.mChildren->Update();
    }

    // A menu as the World's pause button makes it.
    InGameMenu& Open(bool mapMode = false) {
        menu.reset(new InGameMenu());
        menu->mMapMode = mapMode;
        return *menu;
    }
    // A menu fully shown (faded in through its updates).
    InGameMenu& Shown(bool mapMode = false) {
        InGameMenu& m = Open(mapMode);
        for (int i = 0; i < 100 && m.mFadeStep != 0.0f; ++i) Tick();
        EXPECT_EQ(m.mFade, 1.0f);
        services.ClearLog();
        return m;
    }
    // One application update: the pads' state first, then the menu.
    void Tick() {
        Pads();
        menu->Update();
    }
    // An update in which the pad's direction started.
    void TickToward(int direction) {
        Pads();
        gPadDirection = direction;
        menu->Update();
    }
    // The controller hook's run of an update (polls the pads).
    void Pads() {
        ++host.updates;
        std::memset(keys, 0, sizeof keys);
        InjectControllerKeys(keys);
    }
    // Updates until the menu killed itself; the number it took.
    int RunToEnd() {
        int n = 0;
        while (!menu->IsKilled() && n < 1000) {
            Tick();
            ++n;
        }
        return n;
    }
    void PressKey(int action) { services.pressed = {test_world::RecordingServices::Key(action)}; }
    void UsePad() { fake.pads.resize(1); }

    FilesHost host;
    ScopedHost hostScope{&host};
    QuitPlatform platform;
    MenuServices services;
    ScopedGameServices servicesScope{&services};
    FakePads fake;
    Input input;
    unsigned char keys[Input_Core::kKeyCount] = {};
    std::unique_ptr<World> world;
    std::unique_ptr<InGameMenu, UnhookThenDelete> menu;
};

}  // namespace menu_test
