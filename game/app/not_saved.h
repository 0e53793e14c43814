#pragma once
// Files of the player's that the game could not write are told to the
// player where the player is: in a toast of the menu pages (over the page
// shown, or once it shows again after the level that plays under it), else
// in a banner over the game's own screen. Each kind of file ("Your settings") is told
// once while its writes keep failing, and again after one succeeded. Every
// failure goes to the game log with its path, but those inside a per-user
// folder that start-up told unwritable, which that one line says for all.
//
// Main thread only.

#include <string>

class Settings;

// Tells text where the player is, as above; the banner is titled heading.
void TellPlayer(const std::string& heading, const std::string& text);
// What is said, for the error (an errno value): "WHAT couldn't be saved:
// REASON."
std::string NotSavedText(const std::string& what, int error);
// A write of path (a virtual path) for what failed with error.
void TellNotSaved(const std::string& what, const std::string& path, int error);
// A write for what succeeded: its next failure is told again.
void ToldSavedAgain(const std::string& what);
// Forgets what was told (a new run in tests).
void ResetNotSaved();
// The settings files' writes (gSettingsWritten): the application's settings
// are "Your settings", the built-in levels' score lists "Your best times".
void SettingsWrittenTeller(Settings& settings, int error);
