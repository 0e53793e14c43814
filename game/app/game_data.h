#pragma once
// The game data kept beside the registered settings: the touch-control
// layout, the remembered player name, the highlighted level, the win flags
// of the eleven built-in levels (read once, written explicitly) and the
// eleven local score lists in files of their own.

#include <cstdint>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "game/online/highscore_list.h"

inline constexpr int kBuiltInLevelCount = 11;
inline constexpr int kScorePlaces = 100;

// The application's fields that hold the game data.
struct GameDataFields {
    bool& autofix;
    bool& useJoypad;
    KespPoint (&controlPositions)[5];
    int32_t& hiliteLevel;
    String& playerName;
    bool (&won)[kBuiltInLevelCount];
    bool (&wonNoDying)[kBuiltInLevelCount];
    bool (&wonKillEverything)[kBuiltInLevelCount];
    bool (&wonGotEverything)[kBuiltInLevelCount];
    HighScoreList (&scoreLists)[kBuiltInLevelCount];
};

// The default centres of the joypad and the jump, shoot, rocket and rocket-up
// buttons on a safe page area safeWidth units wide.
void DefaultControlPositions(float safeWidth, KespPoint (&positions)[5]);
// Reads every value with its default, then loads the score lists (lower is
// better, 100 places, "sandbox://HS64_<level>.HS").
void ReadGameData(Settings& settings, const GameDataFields& fields, float safeWidth);
// Writes every value and saves the score lists; the caller saves the file.
void WriteGameData(Settings& settings, const GameDataFields& fields);
