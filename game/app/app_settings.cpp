/*
 * Binds the game's persistent settings to fields that the caller passes by reference, and names
 * the setting behind each key and pad slot. A slot number indexes the name table, the default
 * table and the field array alike, so all three must keep one order. The key fields must hold
 * their values before registration, because those values are handed over as the defaults.
 */
#include "game/app/app_settings.h"

const char* const kKeyBindingSettings[kKeyBindingCount] = {
    "Controls.ZoomIn", "Controls.ZoomOut", "Controls.Left",   "Controls.Right",    "Controls.Up",   "Controls.Down",
    "Controls.Jump",   "Controls.Shoot",   "Controls.Rocket", "Controls.RocketUp", "Controls.Menu", "Controls.Map",
};

const char* const kPadBindingSettings[kPadBindingCount] = {
    "Controls.Pad.Jump",    "Controls.Pad.Shoot", "Controls.Pad.Rocket", "Controls.Pad.RocketUp", "Controls.Pad.ZoomIn",
    "Controls.Pad.ZoomOut", "Controls.Pad.Map2",  "Controls.Pad.Look",   "Controls.Pad.Menu",
};

void RepairKeyBindings(int32_t (&keys)[kKeyBindingCount]) {
    // The cast lets one comparison cover both ends: -1 becomes 4294967295 and is replaced like
    // 512, while 0 and 511 stay.
    for (int i = 0; i < kKeyBindingCount; ++i)
        if (static_cast<uint32_t>(keys[i]) >= 512u) keys[i] = kDefaultKeyBindings[i];
}

void DefaultPadBindings(int32_t (&pads)[kPadBindingCount]) {
    for (int i = 0; i < kPadBindingCount; ++i) pads[i] = kDefaultPadBindings[i];
}

void RegisterGameSettings(Settings& settings, const GameSettingsFields& f) {
    settings.RegisterVariable(String("AvatarVersion"), f.avatarVersion, String("0"));
    settings.RegisterVariable(String("RestartWindow"), f.restartWindow, true);
    settings.RegisterVariable(String("TagFilter2"), f.tagFilter, String(""));
    settings.RegisterVariable(String("NoFlashes"), f.noFlashes, false);
    settings.RegisterSecret(String("QVXSession"), f.backendToken, String(""));
    // From here on the default is what the field holds now.
    settings.RegisterVariable(String("TouchControls"), f.touchControls, f.touchControls);
    for (int i = 0; i < kKeyBindingCount; ++i)
        settings.RegisterVariable(String(kKeyBindingSettings[i]), f.keyBindings[i], f.keyBindings[i]);
    settings.RegisterVariable(String("Controls.Pick"), f.pickControls, f.pickControls);
    // A repaired key reaches the file like any change.
    RepairKeyBindings(f.keyBindings);
    // This has to run before the loop below, which reads the pad fields as its registration
    // defaults.
    DefaultPadBindings(f.padBindings);
    settings.RegisterVariable(String("Controls.UseController"), f.useController, f.useController);
    for (int i = 0; i < kPadBindingCount; ++i)
        settings.RegisterVariable(String(kPadBindingSettings[i]), f.padBindings[i], f.padBindings[i]);
}
