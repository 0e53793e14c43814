#pragma once
// The game's registered settings and its key and pad bindings: the names,
// defaults and order of the registrations, the key repair and the pad
// defaults. MyApp::RegisterSettings runs them over its own fields; the
// functions take the fields by reference so they work on any Settings.

#include <cstdint>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/kesp_string.h"

// The twelve key actions: zoom in, zoom out, left, right, up, down, jump,
// shoot, rocket, rocket up, menu, map.
inline constexpr int kKeyBindingCount = 12;
inline constexpr int32_t kDefaultKeyBindings[kKeyBindingCount] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
extern const char* const kKeyBindingSettings[kKeyBindingCount];

// The nine pad actions: jump, shoot, rocket, rocket up, zoom in, zoom out,
// map, look, menu.
inline constexpr int kPadBindingCount = 9;
inline constexpr int32_t kDefaultPadBindings[kPadBindingCount] = {0, 2, 1, 3, 10, 9, 4, 21, 6};
extern const char* const kPadBindingSettings[kPadBindingCount];

// The application's fields that the settings are bound to.
struct GameSettingsFields {
    String& avatarVersion;
    bool& restartWindow;
    String& tagFilter;
    bool& noFlashes;
    String& backendToken;
    bool& touchControls;
    int32_t (&keyBindings)[kKeyBindingCount];
    bool& pickControls;
    bool& useController;
    int32_t (&padBindings)[kPadBindingCount];
};

// Every key binding that is 512 or more as an unsigned number (so every
// negative one too) gets its action's default.
void RepairKeyBindings(int32_t (&keys)[kKeyBindingCount]);
// The nine pad defaults.
void DefaultPadBindings(int32_t (&pads)[kPadBindingCount]);
// The 29 registrations in order, with the key repair and the pad defaults
// between rows 19 and 20. The backend token is bound as a secret: its entry
// stays empty in the file.
void RegisterGameSettings(Settings& settings, const GameSettingsFields& fields);
