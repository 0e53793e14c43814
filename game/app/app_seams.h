#pragma once
// Start-up calls into the other parts of the game. Those that come later (the
// web menus, the replay tools, the level-sharing client, the glitch and touch
// tests) do nothing yet and give the answers of a game without them.

#include <string>

#include "engine/foundation/kesp_string.h"

// The HTML menu: its bridge, then the replay viewer when a run id is given.
void StartWebMenu();
// The headless replay driver when "ZTP_REPLAY" names a recording.
void StartReplay();
// The replay viewer for the run id of "run=" or "QVX_RUN"; true when an id
// was given (also when a viewer already runs).
bool StartReplayViewer();
// The glitch test ("ZTP_GLITCHTEST", "ZTP_PHYSICS") and the touch test
// ("QVX_TOUCHTEST").
void StartGlitchTest();
void StartTouchTest();
// The level-sharing backend's configuration, and the highscore sender.
void StartBackendPlazaro();
void HighscoresStart();
// Hands the level-sharing client the session token, the user name, the game
// log, the menus' "tell" and the recorder's names (online_app.cpp).
void InstallOnlineHooks();
// The headless level preview tool (preview.cpp).
void StartPreview();
// A watched run was left: back to the menus (only while watching). Without
// the menus the level ends and the program quits.
void WebMenuLeftLevel();
// Closes the open settings dialog, hands the menus the settings as they are
// now ("settings" event) and shows them again.
void WebMenuControlsDone();
// The won event's apps: name:count pairs of the robot's items and the coins.
class World;
std::string WebMenuWonApps(World* world);
// Queues every existing level file (".quorlet", ".nubbo", any case) that a
// command line names for the menus.
void QueueOpenedFromCommandLine(const char* commandLine);
// The replay viewer cannot play the chosen run: back to the menus with why.
void WebMenuWatchFailed(const String& text);
// The replay viewer: leaving the watched run, and playing it from the start.
void ReplayViewerLeave();
void ReplayViewerRestart();
// The status of a community level's highscore upload ("" when there is
// nothing to say), and drawing it word-wrapped to width, each line centred
// on x, from y down in steps of 10.
String HighscoreMessage(int levelId);
void DrawHighscoreMessage(String text, float x, float y, float width);

// Whether the HTML menus are on: true unless "ZTP_HIDDEN" is set (any value).
bool WebMenuEnabled();

// Start-up steps in order, for tests: called with each step's name when set.
extern void (*gAppStepHook)(const char* step);
inline void AppStep(const char* step) {
    if (gAppStepHook) gAppStepHook(step);
}
