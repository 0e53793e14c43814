/*
 * Ends the running level, starts the next one from a resume save or fresh, hands out the music
 * streams and records wins. The music functions work on an array of slots and take the action to
 * perform as a callback, so the order of the calls is settled here and their effect by the caller.
 * RecordWin likewise sets the flags itself and passes achievement names to a callback.
 */
#include "game/app/level_flow.h"

#include "engine/app/kesp_console.h"
#include "game/bundles/bundle_sounds.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

CPU* gControlGadget = nullptr;
CPU* gInGameMenu = nullptr;
CPU* gWin = nullptr;

namespace {

template <typename T>
void KillAndClear(T*& pointer) {
    // The pointer comes by reference, so the global itself is cleared; ending a level twice
    // therefore kills nothing twice.
    if (pointer) pointer->Kill();
    pointer = nullptr;
}

int CountSet(const bool (&flags)[kWinFlagCount]) {
    int count = 0;
    for (bool flag : flags) count += flag ? 1 : 0;
    return count;
}

const char* KindName(WinKind kind) {
    switch (kind) {
        case WinKind::kNoDying:
            return "WinLevelNoDying";
        case WinKind::kGotEverything:
            return "WinLevelGotEverything";
        case WinKind::kKillEverything:
            return "WinLevelKillEverything";
        case WinKind::kPlain:
            // Leaves the switch for the shared return, which also names a value outside the enum.
            break;
    }
    return "WinLevel";
}

}  // namespace

void EndRunningLevel() {
    KillAndClear(gGame);
    KillAndClear(gWorld);
    KillAndClear(gControlGadget);
    KillAndClear(gInGameMenu);
    KillAndClear(gWin);
}

Game* MakeGame(String level) {
    Game* game = new Game();
    // Set before Load, which is given no name of its own.
    game->mSaveName = gTempSaveName;
    bool resumed = false;
    if (gTempSaveName.c()[0] != '\0' && Game::ResumeSaveExists(String("sandbox://") + gTempSaveName)) {
        resumed = game->Load();
        // A save the Game refuses leaves no World: the level starts fresh.
        if (!resumed) gConsole.Out("Resume save %s refused; starting the level fresh", gTempSaveName.c());
    }
    if (!resumed) game->StartLevel(level);
    return game;
}

void FillMusicSlotsFrom(Bundle_Sounds& sounds, SoundStream* (&slots)[kMusicSlotCount]) {
    slots[0] = &sounds.mMusic_title__STREAM;
    slots[1] = &sounds.mMusic_gameplay1__STREAM;
    // Slots 1 and 2 hold the same stream. FadeMusicSlotsExcept compares streams, not slot numbers,
    // so sparing one of them spares both.
    slots[2] = &sounds.mMusic_gameplay1__STREAM;
    slots[3] = &sounds.mMusic_gameplay2__STREAM;
    slots[4] = &sounds.mMusic_gameplay3__STREAM;
    slots[5] = &sounds.mMusic_eraser__STREAM;
}

void RegisterMusicStreams(SoundStream* const (&slots)[kMusicSlotCount], BeepBox (&songs)[3],
                          const StreamStep& setMusic) {
    // Slot 5 is held back until the three songs have been handed over, which makes it the last of
    // nine calls.
    for (int i = 0; i < 5; ++i) setMusic(slots[i]);
    for (BeepBox& song : songs) setMusic(&song);
    setMusic(slots[5]);
}

void FadeMusicSlotsExcept(SoundStream* const (&slots)[kMusicSlotCount], SoundStream* except,
                          const StreamStep& fadeOut) {
    for (int slot : kMusicFadeOrder) {
        SoundStream* stream = slots[slot];
        // With a null except, every filled slot in the fade order is faded.
        if (stream && stream != except) fadeOut(stream);
    }
}

bool RecordWin(const WinFlags& flags, WinKind kind, int32_t level, const AchievementAsk& ask) {
    // Checked before anything is written, since the level indexes the flag arrays. A refused win
    // sets no flag and asks for no achievement.
    if (level < 0 || level >= kWinFlagCount) {
        gConsole.Out("%s: %d is not a built-in level number (0 to 10); ignored", KindName(kind), level);
        return false;
    }
    // Set before counting, so this win is included. Winning the same level again leaves the count
    // as it was: five different levels stay five.
    flags.won[level] = true;
    const int won = CountSet(flags.won);
    // At or above the threshold the request is repeated on each later win, so ask has to cope with
    // names it has already been given.
    if (won >= 6) ask("CatLady");
    if (won >= 10) ask("UltraCatLady");
    switch (kind) {
        case WinKind::kPlain:
            break;
        case WinKind::kNoDying: {
            ask("SmartAlgorithm");
            flags.noDying[level] = true;
            const int count = CountSet(flags.noDying);
            if (count >= 6) ask("ArtificialIntelligence");
            if (count >= 10) ask("CloudBackup");
            break;
        }
        case WinKind::kGotEverything:
            flags.gotEverything[level] = true;
            if (CountSet(flags.gotEverything) >= 10) ask("Gatherbot");
            break;
        case WinKind::kKillEverything:
            ask("Killbot");
            flags.killEverything[level] = true;
            if (CountSet(flags.killEverything) >= 10) ask("DeathzoneKillbot");
            break;
    }
    return true;
}
