/*
 * Moves the game data between the settings, the score files and the application's own fields.
 * GameDataFields holds references, so reading fills the application directly even though the
 * struct is passed as const. Reading and writing must use the same setting names, or a value would
 * fall back to its default at the next start.
 */
#include "game/app/game_data.h"

#include <climits>

#include "engine/foundation/kesp_sprintf.h"

namespace {

// Indexed like the control positions, so the order must match DefaultControlPositions; a swap
// would give a control another one's saved place.
const char* const kPositionSettings[5] = {"ControlPos_Joypad", "ControlPos_Jump", "ControlPos_Shoot",
                                          "ControlPos_Rocket", "ControlPos_RocketUp"};

// The centre of a rectangle, 10 units higher.
KespPoint RaisedCentre(float x, float y, float w, float h) { return KespPoint(x + w * 0.5f, y + h * 0.5f - 10.0f); }

// Toward zero, inside the int range (a damaged position may be anything).
int GameDataTruncate(float value) {
    // Only NaN differs from itself. All three checks come before the cast because converting NaN
    // or a value outside the int range is undefined in C++.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

void ReadWinFlags(Settings& settings, const GameDataFields& f) {
    for (int i = 0; i < kBuiltInLevelCount; ++i) {
        f.won[i] = settings.GetBool(Sprintf("WIN_%d", i), false);
        f.wonNoDying[i] = settings.GetBool(Sprintf("WIN_NODYING_%d", i), false);
        f.wonKillEverything[i] = settings.GetBool(Sprintf("WIN_KILLEVERYTHING_%d", i), false);
        f.wonGotEverything[i] = settings.GetBool(Sprintf("WIN_GOTEVERYTHING_%d", i), false);
    }
}

}  // namespace

// The buttons are measured from the right edge and the joypad from the left. At a width of 480 the
// jump button's centre is x 480 - 70 + 33 = 443 and y 252 + 33 - 10 = 275.
void DefaultControlPositions(float w, KespPoint (&positions)[5]) {
    positions[0] = RaisedCentre(2.0f, 252.0f, 191.0f, 66.0f);
    positions[1] = RaisedCentre(w - 70.0f, 252.0f, 66.0f, 66.0f);
    positions[2] = RaisedCentre(w - 140.0f, 252.0f, 66.0f, 66.0f);
    positions[3] = RaisedCentre(w - 105.0f, 197.0f, 66.0f, 66.0f);
    positions[4] = RaisedCentre(w - 70.0f, 142.0f, 66.0f, 66.0f);
}

void ReadGameData(Settings& settings, const GameDataFields& f, float safeWidth) {
    f.autofix = settings.GetBool(String("Autofix"), true);
    f.useJoypad = settings.GetBool(String("Usejoypad"), true);
    // Worked out anew from the present width on each read, so controls without a saved position
    // follow the page size.
    KespPoint defaults[5];
    DefaultControlPositions(safeWidth, defaults);
    for (int i = 0; i < 5; ++i) f.controlPositions[i] = settings.GetPoint(String(kPositionSettings[i]), defaults[i]);
    f.hiliteLevel = settings.GetInt(String("Hilite_Level"), 0);
    f.playerName = settings.GetString(String("Remember_Name"), String("ROBOT"));
    ReadWinFlags(settings, f);
    for (int j = 0; j < kBuiltInLevelCount; ++j) {
        HighScoreList& list = f.scoreLists[j];
        // The sort direction and the number of places are set before the list's file is loaded.
        list.mLowerIsBetter = true;
        list.SetScoreCount(kScorePlaces);
        list.Load(Sprintf("sandbox://HS64_%d.HS", j));
    }
}

void WriteGameData(Settings& settings, const GameDataFields& f) {
    settings.SetInt(String("Hilite_Level"), f.hiliteLevel);
    settings.SetBool(String("Autofix"), f.autofix);
    settings.SetBool(String("Usejoypad"), f.useJoypad);
    // Stored as whole numbers in the text form "x,y", so fractions are lost: the joypad's default
    // centre of 97.5, 275 is written as "97,275".
    for (int i = 0; i < 5; ++i)
        settings.SetString(String(kPositionSettings[i]), Sprintf("%d,%d", GameDataTruncate(f.controlPositions[i].x),
                                                                 GameDataTruncate(f.controlPositions[i].y)));
    settings.SetString(String("Remember_Name"), f.playerName);
    for (int j = 0; j < kBuiltInLevelCount; ++j) f.scoreLists[j].Save();
    for (int i = 0; i < kBuiltInLevelCount; ++i) {
        settings.SetBool(Sprintf("WIN_%d", i), f.won[i]);
        settings.SetBool(Sprintf("WIN_NODYING_%d", i), f.wonNoDying[i]);
        settings.SetBool(Sprintf("WIN_KILLEVERYTHING_%d", i), f.wonKillEverything[i]);
        settings.SetBool(Sprintf("WIN_GOTEVERYTHING_%d", i), f.wonGotEverything[i]);
    }
}
