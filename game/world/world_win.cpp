// Winning a level, removing the coin blocks once every coin is collected and
// switching off the respawn points.
#include <algorithm>
#include <cfloat>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_sprintf.h"
#include "game/entities/anim.h"
#include "game/entities/computron.h"
#include "game/world/world.h"

namespace {

// What a removed coin block keeps: its code bits 0-6 and bits 16-22.
constexpr uint32_t kKeptAfterCoinBlock = 0x7F007Fu;

bool IsCountedEnemy(int kind) {
    switch (kind) {
        case kKindRedGuy:
        case kKindBlueGuy:
        case kKindDrip:
        case kKindBoss:
        case kKindRedBoss:
        case kKindDripBoss:
            return true;
        default:
            return false;
    }
}

// Whether a live (not killed) object of a matching kind is in the list.
template <class List>
bool HoldsKind(List& list, bool (*match)(int)) {
    for (int i = 0; i < list.mCount; ++i) {
        auto* object = static_cast<Player*>(list[i]);
        if (object && !object->IsKilled() && match(object->kind)) return true;
    }
    return false;
}

bool IsPickup(int kind) { return kind == kKindPickup; }

}  // namespace

void World::Win() {
    // 1.
    if (won) return;
    // 2.
    RecorderEvent(this, "win");
    // 3. A replayed recording, watched or checked, only settles the timer: it
    // grants the player nothing.
    if (ReplayViewing() || ReplayActive()) {
        won = true;
        flash = 1.0f;
        shownTime = std::max(shownTime, TimerTarget());
        timerCatchUp = 0;
        return;
    }
    // 4. Touches end where nothing is hit; the music fades out.
    if (gAppPtr) gAppPtr->ForceTouchEnd(true, KespPoint(FLT_MAX, FLT_MAX));
    touchButtons.Reset();
    AppLink::FadeAllMusicExcept(-1, 0.5f);
    // 5.
    won = true;
    flash = 1.0f;
    shownTime = std::max(shownTime, TimerTarget());
    timerCatchUp = 0;
    // 6.
    PublishingTestWon(this);
    HighscoreWon(this);
    // 7. A community level's resume save goes.
    if (gPlazaro && gPlazaro->mCurrentLevelId >= 0 && GameRunning()) GameSave();
    // 8.
    if (WebMenuPlaying()) {
        WebMenuLevelWon(this);
        return;
    }
    // 9. The native win screen.
    if (CPU* screen = Services().MakeWinGame()) {
        if (!Services().AddToApplication(screen)) delete screen;
    }
    mFeatures &= static_cast<uint16_t>(~(kHitTestable | kHitsOutside));
    FeaturesChanged();
    if (gAppPtr) gAppPtr->RefreshTouches();
    // 10.
    if (gPlazaro) return;
    // 11. The built-in level's score list and progress.
    int n = AppLink::CurrentLevel();
    // A time goes on the list only of a play recorded whole from the level's
    // start.
    if (Services().PlayNotWhole().empty()) {
        int place = AddLocalScore(n, AppLink::PlayerName(), shownTime);
        AppLink::SetLastHighScore(place, n);
        for (int i = 0; i < 11; ++i) {
            if (gLevelOrder[i] == n) {
                gHighScoreListNumber = i;
                break;
            }
        }
        AppLink::SubmitHighScore(Sprintf("%d", n), String("MY*NAME"), shownTime);
    }
    AppLink::WinLevel(n);
    if (!robotDied) AppLink::WinLevelNoDying(n);
    if (!HoldsKind(objects, IsPickup)) AppLink::WinLevelGotEverything(n);
    if (!HoldsKind(objects, IsCountedEnemy) && !HoldsKind(parked, IsCountedEnemy)) AppLink::WinLevelKillEverything(n);
    AppLink::SaveGameData();
}

bool World::AllBitcoins() {
    if (coinBlocks.mCount == 0) return false;
    for (int i = 0; i < coinBlocks.mCount; ++i) {
        IPoint* entry = coinBlocks[i];
        if (!entry) continue;
        IPoint cell = *entry;
        effectsBehindObjects.Add(new Anim_Evaporate(GetDisplayTile(cell), GridToWorld(cell)));
        SetGrid(cell.x, cell.y, 0);
        if (uint32_t* word = GetGridPtr(cell.x, cell.y)) *word &= kKeptAfterCoinBlock;
    }
    for (int i = 0; i < coinBlocks.mCount; ++i) delete coinBlocks[i];
    coinBlocks.Clear();
    return true;
}

void World::TurnOffComputrons() {
    for (int i = 0; i < objects.mCount; ++i) {
        Player* object = static_cast<Player*>(objects[i]);
        if (object && object->kind == kKindComputron) static_cast<Computron*>(object)->active = false;
    }
}
