#include "game/app/kept_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/app/builtin_levels.h"
#include "game/levels/my_levels.h"

namespace {

constexpr size_t KeptPathBytes(const char* text) { return std::char_traits<char>::length(text); }

// A recording's name: "YYYYmmdd-HHMMSS-mmm_", the level's name cut so that
// the whole name takes at most 231 bytes, ".qvxrec".
constexpr size_t kShortestRecordingName = 27;
constexpr size_t kLongestRecordingName = 231;

}  // namespace

std::vector<OS_Core::KeptFileKind> GameKeptFileKinds() {
    size_t shortest = KeptPathBytes(kBuiltinLevels[0].name);
    size_t longest = shortest;
    for (const BuiltinLevel& level : kBuiltinLevels) {
        shortest = std::min(shortest, std::strlen(level.name));
        longest = std::max(longest, std::strlen(level.name));
    }
    // The files of a level of the player's (its test save "MLTEST-NAME.sav",
    // its publishing record "PUBLISHING64/NAME.qvxrec" and the like) take
    // no longer paths than the level's own file.
    return {
        {"the settings", KeptPathBytes("settings.txt")},
        {"the best times", KeptPathBytes("wins.json")},
        {"the built-in levels' score lists", KeptPathBytes("HS64_10.HS")},
        {"the leaderboards", KeptPathBytes("_social/_scores.10.dat")},
        {"the achievements", KeptPathBytes("_social/_achievements.dat")},
        {"the wins waiting to be sent", KeptPathBytes("highscores.pending")},
        {"the game log", KeptPathBytes("logs/game.1.log")},
        {"the community levels played",
         KeptPathBytes(
             "COMMUNITY64/2147483647-0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef.quorlet")},
        {"the resume saves of community levels", KeptPathBytes("PZRESUME-2147483647.sav")},
        {"the resume saves of the built-in levels", KeptPathBytes("RESUME_.sav"), shortest, longest},
        {"your levels", KeptPathBytes("EXTRALEVELS64/.quorlet"), 1, static_cast<size_t>(kMaxLevelNameBytes)},
        {"recordings", KeptPathBytes("recordings/"), kShortestRecordingName, kLongestRecordingName},
    };
}
