#include "game/app/app_seams.h"

#include <cstdlib>

#include "game/app/my_app.h"

void (*gAppStepHook)(const char* step) = nullptr;

void StartWebMenu() { AppStep("StartWebMenu"); }
void StartReplay() { AppStep("StartReplay"); }
bool StartReplayViewer() {
    AppStep("StartReplayViewer");
    return false;
}
void StartGlitchTest() { AppStep("StartGlitchTest"); }
void StartTouchTest() { AppStep("StartTouchTest"); }
void StartBackendPlazaro() { AppStep("StartBackendPlazaro"); }
void HighscoresStart() { AppStep("HighscoresStart"); }

void WebMenuLeftLevel() {
    gApp.GoIdle();
    gApp.Quit();
}

void WebMenuControlsDone() {
    if (gApp.mSettingsDialog) gApp.mSettingsDialog->Kill();
}

void ReplayViewerLeave() { AppStep("ReplayViewerLeave"); }
void ReplayViewerRestart() { AppStep("ReplayViewerRestart"); }

bool WebMenuEnabled() { return std::getenv("ZTP_HIDDEN") == nullptr; }

CPU* MyApp::GoSettings() {
    AppStep("GoSettings");
    return nullptr;
}
