/*
 * Steps a pause menu's fade between 0 and 1 and, on destruction with the resume action, unhooks it
 * from its world before unpausing.
 */
#include "game/levels/menu_stand_ins.h"

#include "game/world/world.h"

PauseMenuStandIn::~PauseMenuStandIn() {
    if (mCloseAction == kResume && gWorld && gWorld->inGameMenu == this) {
        gWorld->inGameMenu = nullptr;
        mHook = nullptr;
        gWorld->Pause(false);
    }
}

void PauseMenuStandIn::Update() {
    mFade += mFadeStep;
    if (mFade >= 1.0f) mFade = 1.0f;
    if (mFadeStep < 0.0f && mFade <= 0.0f) {
        mFade = 0.0f;
        Kill();
    }
}
