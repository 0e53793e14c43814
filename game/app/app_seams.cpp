/*
 * Draws a highscore message as word-wrapped, two-layer text in the play sheet's fonts, holds the
 * pointer that start-up steps report to, and reads the environment switch for the HTML menus.
 */
#include "game/app/app_seams.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "game/app/my_app.h"
#include "game/online/highscores.h"

void (*gAppStepHook)(const char* step) = nullptr;


void DrawHighscoreMessage(String text, float x, float y, float width) {
    Font& shadow = gApp.mPlaySheet.mFont7;
    Font& face = gApp.mPlaySheet.mFont3;
    Graphics* g = CPU::G();
    // Line breaks are measured with the face font alone, so both layers break at the same words.
    const std::vector<std::string> lines = WrapHighscoreMessage(
        text.c(), width, [&face](const std::string& line) { return face.Width(StringUTF8(line.c_str())); });
    for (const std::string& line : lines) {
        // Both fonts are shared through gApp, so each line puts their justification back for other
        // users.
        const int32_t savedShadow = shadow.mJustify;
        const int32_t savedFace = face.mJustify;
        shadow.mJustify = 0;
        face.mJustify = 0;
        if (g) g->SetColor(0.18f, 0.73f, 0.8f, 1.0f);
        shadow.Draw(StringUTF8(line.c_str()), x, y);
        if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        face.Draw(StringUTF8(line.c_str()), x, y);
        shadow.mJustify = savedShadow;
        face.mJustify = savedFace;
        y += 10.0f;
    }
}

bool WebMenuEnabled() { return std::getenv("ZTP_HIDDEN") == nullptr; }
