#include "game/app/app_seams.h"

#include <cstdlib>

#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "game/app/my_app.h"

void (*gAppStepHook)(const char* step) = nullptr;

bool StartReplayViewer() {
    AppStep("StartReplayViewer");
    return false;
}
void StartTouchTest() { AppStep("StartTouchTest"); }
void StartBackendPlazaro() { AppStep("StartBackendPlazaro"); }
void HighscoresStart() { AppStep("HighscoresStart"); }

void ReplayViewerLeave() { AppStep("ReplayViewerLeave"); }
void ReplayViewerRestart() { AppStep("ReplayViewerRestart"); }

String HighscoreMessage(int levelId) {
    (void)levelId;
    return String("");
}

void DrawHighscoreMessage(String text, float x, float y, float width) {
    Font& font = gApp.mPlaySheet.mFont5;
    const String fitted = gApp.StringDisplayFit(text, &font, static_cast<int32_t>(width));
    const int32_t saved = font.mJustify;
    font.mJustify = 0;
    font.Draw(StringUTF8(fitted.c()), x, y);
    font.mJustify = saved;
}

bool WebMenuEnabled() { return std::getenv("ZTP_HIDDEN") == nullptr; }
