/*
 * Registers the game's file kinds, each as a display name, path patterns and, where given, a
 * reader, a merge function and the way a kept copy returns. The readers above the registration
 * judge a file's whole bytes and return whether they form valid content. Three of them fill in the
 * reason themselves, on failure and only if the caller passed somewhere to put it; SaveReader
 * hands that pointer on.
 */
#include "game/app/file_kinds.h"

#include <string>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/file_stamp.h"
#include "game/levels/game.h"
#include "game/levels/my_levels.h"
#include "game/online/json.h"
#include "game/webmenu/webmenu_bridge.h"

namespace {

bool ListTextReader(const std::string& bytes, std::string* why) {
    if (Settings::IsSettingsText(bytes.data(), static_cast<int>(bytes.size()))) return true;
    if (why) *why = "it is no list of times";
    return false;
}

// Parsing alone is not enough: the top level must be an object, so a valid JSON array is refused
// too.
bool WinsReader(const std::string& bytes, std::string* why) {
    Json parsed;
    if (ParseJson(bytes, parsed) && parsed.type == JsonObject) return true;
    if (why) *why = "it is not a list of best times";
    return false;
}

bool SaveReader(const std::string& bytes, std::string* why) {
    // The level and hash are required outputs of SavedLevel and are dropped here; only its verdict
    // counts.
    String level;
    int hash = 0;
    return Game::SavedLevel(bytes, &level, &hash, why);
}

bool LevelReader(const std::string& bytes, std::string* why) {
    // Only the state kWhole passes; any other fingerprint state is refused with the same reason.
    if (LevelBytesFingerprint(bytes).state == LevelFingerprint::kWhole) return true;
    if (why) *why = "it is not a whole level";
    return false;
}

}  // namespace

void DeclareGameFileKinds() {
    // The files the player keeps and that another computer may change: each
    // read whole, merged where its meaning allows, kept beside otherwise,
    // and brought back (the settings are the framework's,
    // DeclareAppFileKinds).
    DeclareFileKind(
        {"your best times",
         {"sandbox://wins.json"},
         WinsReader,
         [](const std::string& theirs, std::string& ours, const void*) { return WebMenuMergeWins(theirs, ours); },
         "this computer",
         KeptComeback::kJoined});
    // Unlike the best times, which are merged by changing ours in place, these lists have no merge
    // function, only a reader.
    DeclareFileKind({"the built-in levels' score lists",
                     {"sandbox://HS64_*.HS"},
                     ListTextReader,
                     nullptr,
                     "this computer",
                     KeptComeback::kJoined});
    // Neither a reader nor a merge function is given, so this declaration brings no check of the
    // content.
    DeclareFileKind({"the wins waiting to be sent",
                     {"sandbox://highscores.pending"},
                     nullptr,
                     nullptr,
                     "this computer",
                     KeptComeback::kJoined});
    // One reader serves all three name patterns, so a save under any of them must satisfy
    // Game::SavedLevel.
    DeclareFileKind({"your resume saves",
                     {"sandbox://RESUME_*.sav", "sandbox://MLTEST-*.sav", "sandbox://PZRESUME-*.sav"},
                     SaveReader,
                     nullptr,
                     "this computer",
                     KeptComeback::kOffered});
    DeclareFileKind({"your levels",
                     {"sandbox://EXTRALEVELS64/*.quorlet", "sandbox://EXTRALEVELS64/*.nubbo"},
                     LevelReader,
                     nullptr,
                     "this computer",
                     KeptComeback::kListed});
    // Only a name and paths are given here; the remaining fields keep their defaults. The same
    // folder is split by extension into three kinds, so a new extension there needs a declaration
    // of its own.
    DeclareFileKind({"your levels' publishing records", {"sandbox://PUBLISHING64/*.txt"}});
    DeclareFileKind({"your levels' test recordings", {"sandbox://PUBLISHING64/*.qvxrec"}});
    DeclareFileKind({"your levels' undo steps", {"sandbox://PUBLISHING64/*.undo"}});
    // The files only the game makes and names: written whole or not at all.
    DeclareFileKind({"the community levels played",
                     {"sandbox://COMMUNITY64/*", "sandbox://downloaded.quorlet", "sandbox://downloaded.nubbo"},
                     LevelReader});
    DeclareFileKind({"recordings", {"sandbox://recordings/*", "sandbox://recordings/levels/*"}});
    DeclareFileKind({"the game log", {"sandbox://logs/game.log", "sandbox://logs/game.1.log"}});
    DeclareFileKind({"the replay's working files", {"sandbox://replay*"}});
}
