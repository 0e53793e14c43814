// Interim bodies of MyApp operations that are still being built; each is
// removed here when its real body lands.
#include "game/app/my_app.h"

void MyApp::FillMusicSlots() {}
Game* MyApp::GoNewGame(String level) { return nullptr; }
void MyApp::GoIdle() {}
void MyApp::Cleanup() {}
void MyApp::FadeAllMusicExcept(SoundStream* stream, float seconds) {}
void MyApp::FadeInMusic(SoundStream* stream, float seconds) {}
void MyApp::WinLevel(int32_t level) {}
void MyApp::WinLevelNoDying(int32_t level) {}
void MyApp::WinLevelGotEverything(int32_t level) {}
void MyApp::WinLevelKillEverything(int32_t level) {}
bool MyApp::GetAchievement(String id) { return true; }
void MyApp::SubmitHighScore(String board, String name, int32_t score) {}

#include "game/app/game_log.h"

void GameLog(const char* format, ...) {}
void StartGameLog() {}
std::string GameLogTail(uint64_t count) { return std::string(); }
void MyApp::ShowPauseOverlay() {}
