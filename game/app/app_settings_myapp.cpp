// MyApp's settings operations over its own fields.
#include "game/app/app_settings.h"
#include "game/app/my_app.h"

void MyApp::RegisterSettings() {
    // The initializer binds by position, so its order must match the declaration of
    // GameSettingsFields; two swapped bool fields would still compile and bind the wrong settings.
    RegisterGameSettings(mSettings,
                         GameSettingsFields{mAvatarVersion, mRestartWindow, mTagFilter, mNoFlashes, mBackendToken,
                                            mTouchControls, mKeyBindings, mPickControls, mUseController, mPadBindings});
}

void MyApp::FixKeyBindings() { RepairKeyBindings(mKeyBindings); }

void MyApp::ResetPadControls() { DefaultPadBindings(mPadBindings); }
