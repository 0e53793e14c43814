#pragma once
// Starting and ending levels, the six music slots and the rewards of a won
// built-in level. MyApp's operations run these over its own fields; they
// take what they change as arguments so each step can be checked alone.

#include <cstdint>
#include <functional>

#include "engine/app/kesp_cpu.h"
#include "game/music/beepbox_stream.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/kesp_string.h"

class Bundle_Sounds;
class Game;

// The touch-control editor, the in-game menu and the win screen while one is
// open; each screen sets its pointer and clears it when it goes.
extern CPU* gControlGadget;
extern CPU* gInGameMenu;
extern CPU* gWin;

// Kills the running level and every menu singleton: gGame, gWorld,
// gControlGadget, gInGameMenu and gWin in this order, clearing each.
void EndRunningLevel();
// A new Game with the save name gTempSaveName: resumed when that save exists
// and belongs to the level and the Game takes it, else started fresh from
// the level file. The caller adds it to the application.
Game* MakeGame(String level);

// ---- music slots ----
inline constexpr int kMusicSlotCount = 6;
// The order in which the slots are faded out.
inline constexpr int kMusicFadeOrder[kMusicSlotCount] = {0, 5, 1, 2, 3, 4};
using StreamStep = std::function<void(SoundStream*)>;
// Title, first level music twice, second and third level music, editor.
void FillMusicSlotsFrom(Bundle_Sounds& sounds, SoundStream* (&slots)[kMusicSlotCount]);
// Slots 0 to 4, the three song players, then slot 5.
void RegisterMusicStreams(SoundStream* const (&slots)[kMusicSlotCount], BeepBox (&songs)[3],
                          const StreamStep& setMusic);
// fadeOut on each slot whose stream is not `except`, in fade order (a stream
// in two slots is faded twice).
void FadeMusicSlotsExcept(SoundStream* const (&slots)[kMusicSlotCount], SoundStream* except, const StreamStep& fadeOut);

// ---- rewards ----
inline constexpr int kWinFlagCount = 11;
struct WinFlags {
    bool (&won)[kWinFlagCount];
    bool (&noDying)[kWinFlagCount];
    bool (&killEverything)[kWinFlagCount];
    bool (&gotEverything)[kWinFlagCount];
};
enum class WinKind { kPlain, kNoDying, kGotEverything, kKillEverything };
using AchievementAsk = std::function<void(const char*)>;
// Sets the level's flags of that kind (and its plain win flag first) and asks
// for the achievements whose thresholds are reached. A level number outside
// 0 to 10 changes nothing and gets a console line; answers whether it counted.
bool RecordWin(const WinFlags& flags, WinKind kind, int32_t level, const AchievementAsk& ask);
