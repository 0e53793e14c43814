#include "game/levels/game_services.h"

#include <atomic>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_cpu.h"
#include "engine/platform/input_core.h"

namespace {

GameServices& DefaultServices() {
    static GameServices services;
    return services;
}
std::atomic<GameServices*> gServices{nullptr};

}  // namespace

String gTempSaveName;
Plazaro* gPlazaro = nullptr;

GameServices& Services() {
    GameServices* services = gServices.load();
    return services ? *services : DefaultServices();
}

void SetGameServices(GameServices* services) { gServices.store(services); }

ScopedGameServices::ScopedGameServices(GameServices* services) : mPrevious(gServices.load()) {
    SetGameServices(services);
}

ScopedGameServices::~ScopedGameServices() { SetGameServices(mPrevious); }

BeepBox& BeepBox::LevelSong(int song) {
    static BeepBox songs[3] = {BeepBox(0), BeepBox(1), BeepBox(2)};
    int index = song % 3;
    if (index < 0) index += 3;
    return songs[index];
}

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
    PageAndLetterbox(width, height, marginX, marginY);
    return KespRect(0.0f, 0.0f, static_cast<float>(width) - marginX, static_cast<float>(height) - marginY);
}

int GameServices::CurrentTouchID() { return CPUApp().TouchID(); }
