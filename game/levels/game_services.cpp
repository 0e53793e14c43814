/*
 * Keeps the installed services table behind one atomic pointer and gives the default answers that
 * need the application, input or menu classes. Services() reads the pointer on each call and falls
 * back to a built-in table while it is null, so callers get a valid reference either way. The
 * pointer does not own its table: whoever installs one must install another, or null, before
 * destroying it.
 */
#include "game/levels/game_services.h"

#include <atomic>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/input_core.h"
#include "game/levels/level_file.h"
#include "game/levels/menu_stand_ins.h"
#include "game/world/world.h"

namespace {

// Built on the first call, so static initializers in other source files can already use
// Services().
GameServices& DefaultServices() {
    static GameServices services;
    return services;
}
std::atomic<GameServices*> gServices{nullptr};

}  // namespace

String gTempSaveName;
Plazaro* gPlazaro = nullptr;
uint32_t gGlitchActions = 0;

KespPoint GameServices::ButtonPosition(int id) {
    // The centres of the rectangles the World first adds its buttons with.
    static const KespPoint kCentres[5] = {
        {97.5f, 285.0f}, {445.0f, 285.5f}, {375.0f, 285.5f}, {305.0f, 285.5f}, {445.0f, 215.5f}};
    if (id < 0 || id > 4) return KespPoint();
    return kCentres[id];
}

bool GameServices::AddToApplication(CPU* cpu) {
    if (!gAppPtr || !cpu) return false;
    gAppPtr->AddCPU(cpu);
    return true;
}

GameServices& Services() {
    GameServices* services = gServices.load();
    return services ? *services : DefaultServices();
}

void SetGameServices(GameServices* services) { gServices.store(services); }

ScopedGameServices::ScopedGameServices(GameServices* services) : mPrevious(gServices.load()) {
    SetGameServices(services);
}

// Nested guards must end in reverse order, since each puts back the table it found when it was
// made.
ScopedGameServices::~ScopedGameServices() { SetGameServices(mPrevious); }

// ---- the World's screen, input and fonts ----
String GameServices::ShortKeyName(int key) { return Input_Core::GetShortKeyName(key); }

void GameServices::PageAndLetterbox(int& width, int& height, float& marginX, float& marginY) {
    if (gAppPtr) {
        gAppPtr->PageAndLetterbox(width, height, marginX, marginY);
        return;
    }
    width = 569;
    height = 320;
    marginX = 0.0f;
    marginY = 0.0f;
}

KespRect GameServices::SafeArea() {
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    // A virtual call: a table that overrides only PageAndLetterbox changes the safe area too.
    // Without an application the result is 569 by 320.
    PageAndLetterbox(width, height, marginX, marginY);
    return KespRect(0.0f, 0.0f, static_cast<float>(width) - marginX, static_cast<float>(height) - marginY);
}

int GameServices::CurrentTouchID() { return CPUApp().TouchID(); }

KespPoint GameServices::VisibilityOffset() {
    return gAppPtr ? KespPoint(0.0f, gAppPtr->mVisibilityScroll) : KespPoint();
}
// ---- winning a level ----
int32_t gLevelOrder[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
int32_t gHighScoreListNumber = 0;

CPU* GameServices::MakeWinGame() { return new WinScreenStandIn(); }

CPU* GameServices::MakeInGameMenu(bool mapMode) {
    PauseMenuStandIn* menu = new PauseMenuStandIn();
    menu->mMapMode = mapMode;
    return menu;
}

void GameServices::CloseInGameMenu(CPU* menu) {
    // Null or a menu of another class fails the cast and is left as it is.
    if (PauseMenuStandIn* standIn = dynamic_cast<PauseMenuStandIn*>(menu)) {
        standIn->mFadeStep = -0.1f;
        standIn->mCloseAction = PauseMenuStandIn::kResume;
    }
}
