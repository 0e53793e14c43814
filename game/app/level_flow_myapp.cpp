// MyApp's level flow, music and reward operations over its own fields.
#include <cstdlib>
#include <cstring>

#include "engine/app/kesp_social.h"
#include "engine/foundation/host.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "game/app/not_saved.h"
#include "game/levels/game_services.h"
#include "game/ui/gc_popup.h"

namespace {

// WinFlags binds references to the app's four flag arrays, so RecordWin writes straight into them
// and nothing is copied back. Each achievement it asks for comes back through the callback to
// GetAchievement, which decides whether to record it.
void LevelFlowMyappWin(MyApp& app, WinKind kind, int32_t level) {
    RecordWin(WinFlags{app.mWon, app.mWonNoDying, app.mWonKillEverything, app.mWonGotEverything}, kind, level,
              [&app](const char* id) { app.GetAchievement(String(id)); });
}

}  // namespace

void MyApp::FillMusicSlots() {
    FillMusicSlotsFrom(mSoundTable, mMusicSlots);
    // The slots are filled first because registration passes on the streams found in them.
    RegisterMusicStreams(mMusicSlots, mSongs, [this](SoundStream* stream) { mAudio.SetMusicStream(stream); });
}

// The old level goes first, since EndRunningLevel works on the global pointers and not on a level
// passed to it. gTempSaveName must already name the save, as StartBuiltinLevel arranges.
Game* MyApp::GoNewGame(String level) {
    EndRunningLevel();
    return MakeGame(level);
}

void MyApp::GoIdle() { EndRunningLevel(); }

void MyApp::Cleanup() { EndRunningLevel(); }

// A null stream spares no filled slot: StartBuiltinLevel passes null to fade out everything over
// 0.5 seconds.
void MyApp::FadeAllMusicExcept(SoundStream* stream, float seconds) {
    FadeMusicSlotsExcept(mMusicSlots, stream, [seconds](SoundStream* slot) { slot->FadeOut(seconds); });
}

void MyApp::FadeInMusic(SoundStream* stream, float seconds) {
    // The stream is left out of the fade-out, so it isn't sent down and up at once. Null only
    // fades the others.
    FadeAllMusicExcept(stream, seconds);
    if (stream) stream->FadeIn(seconds);
}

void MyApp::WinLevel(int32_t level) { LevelFlowMyappWin(*this, WinKind::kPlain, level); }

void MyApp::WinLevelNoDying(int32_t level) { LevelFlowMyappWin(*this, WinKind::kNoDying, level); }

void MyApp::WinLevelGotEverything(int32_t level) { LevelFlowMyappWin(*this, WinKind::kGotEverything, level); }

void MyApp::WinLevelKillEverything(int32_t level) { LevelFlowMyappWin(*this, WinKind::kKillEverything, level); }

bool AchievementsQuiet() {
    if (ReplayViewing()) return true;
    for (const char* name : {"QVX_PREVIEW_LEVEL", "QVX_PREVIEW_TICK", "ZTP_GLITCHTEST", "QVX_TOUCHTEST"}) {
        const char* value = std::getenv(name);
        // Only emptiness is tested, so QVX_TOUCHTEST=0 is quiet too, while a variable set to
        // nothing counts as unset.
        if (value && *value) return true;
    }
    return false;
}

String AchievementText(const String& id) {
    static const struct {
        const char* id;
        const char* text;
    } kTexts[] = {
        {"CatLady", "SIX LEVELS WON"},
        {"UltraCatLady", "TEN LEVELS WON"},
        {"SmartAlgorithm", "A LEVEL WON WITHOUT DYING"},
        {"ArtificialIntelligence", "SIX LEVELS WON WITHOUT DYING"},
        {"CloudBackup", "TEN LEVELS WON WITHOUT DYING"},
        {"Gatherbot", "EVERYTHING GATHERED IN TEN LEVELS"},
        {"Killbot", "EVERY ENEMY BEATEN IN A LEVEL"},
        {"DeathzoneKillbot", "EVERY ENEMY BEATEN IN TEN LEVELS"},
        {"DavidBotVsGoliathoid", "A BOSS BEATEN"},
    };
    for (const auto& entry : kTexts)
        if (std::strcmp(entry.id, id.c()) == 0) return String(entry.text);
    // An id without a table entry is shown as it stands.
    return id;
}

bool MyApp::GetAchievement(String id) {
    // Recorded on this machine the first time it is earned in live play;
    // nothing the world reads changes, so recordings verify as before.
    if (gSocial.GetAchievement(id) < 1.0f && !AchievementsQuiet()) {
        const bool saved = gSocial.SubmitAchievement(id, 1.0f);
        // Read right after the submit, before building the popup could run another write and
        // replace the error that TellNotSaved reports.
        const int error = LastWriteError();
        // Over the web menus' page too.
        auto* popup = new GCPopup(String("ACHIEVEMENT"), AchievementText(id));
        popup->mFeatures |= kAboveOverlay;
        if (saved)
            ToldSavedAgain("Your achievements");
        else
            TellNotSaved("Your achievements", "social://_achievements.dat", error);
    }
    return true;
}

void MyApp::SubmitHighScore(String board, String name, int32_t score) {
    if (gSocial.SubmitScore(board, name, score))
        ToldSavedAgain("Your scores");
    else
        TellNotSaved("Your scores", Social::LeaderboardFile(board).c(), LastWriteError());
}
