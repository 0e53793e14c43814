// MyApp's level flow, music and reward operations over its own fields.
#include "engine/app/kesp_social.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"

namespace {

void Win(MyApp& app, WinKind kind, int32_t level) {
    RecordWin(WinFlags{app.mWon, app.mWonNoDying, app.mWonKillEverything, app.mWonGotEverything}, kind, level,
              [&app](const char* id) { app.GetAchievement(String(id)); });
}

}  // namespace

void MyApp::FillMusicSlots() {
    FillMusicSlotsFrom(mSoundTable, mMusicSlots);
    RegisterMusicStreams(mMusicSlots, mSongs, [this](SoundStream* stream) { mAudio.SetMusicStream(stream); });
}

Game* MyApp::GoNewGame(String level) {
    EndRunningLevel();
    return MakeGame(level);
}

void MyApp::GoIdle() { EndRunningLevel(); }

void MyApp::Cleanup() { EndRunningLevel(); }

void MyApp::FadeAllMusicExcept(SoundStream* stream, float seconds) {
    FadeMusicSlotsExcept(mMusicSlots, stream, [seconds](SoundStream* slot) { slot->FadeOut(seconds); });
}

void MyApp::FadeInMusic(SoundStream* stream, float seconds) {
    FadeAllMusicExcept(stream, seconds);
    if (stream) stream->FadeIn(seconds);
}

void MyApp::WinLevel(int32_t level) { Win(*this, WinKind::kPlain, level); }

void MyApp::WinLevelNoDying(int32_t level) { Win(*this, WinKind::kNoDying, level); }

void MyApp::WinLevelGotEverything(int32_t level) { Win(*this, WinKind::kGotEverything, level); }

void MyApp::WinLevelKillEverything(int32_t level) { Win(*this, WinKind::kKillEverything, level); }

bool MyApp::GetAchievement(String id) {
    gSocial.GetAchievement(id);
    return true;
}

void MyApp::SubmitHighScore(String board, String name, int32_t score) { gSocial.SubmitScore(board, name, score); }
