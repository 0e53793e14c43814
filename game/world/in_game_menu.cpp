/*
 * Fades the menu and, when destroyed to resume, clears the World's pointer to it before unpausing,
 * provided the World still points here.
 */
#include "game/world/in_game_menu.h"

#include "game/world/world.h"

InGameMenu::InGameMenu() = default;

InGameMenu::~InGameMenu() {
    if (mCloseAction == kResume && gWorld && gWorld->inGameMenu == this) {
        gWorld->inGameMenu = nullptr;
        mHook = nullptr;
        gWorld->Pause(false);
    }
}

void InGameMenu::Update() {
    mFade += mFadeStep;
    if (mFade >= 1.0f) mFade = 1.0f;
    if (mFadeStep < 0.0f && mFade <= 0.0f) {
        mFade = 0.0f;
        Kill();
    }
}
