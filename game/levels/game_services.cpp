#include "game/levels/game_services.h"

#include <atomic>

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
