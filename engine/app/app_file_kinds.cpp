#include "engine/app/app_file_kinds.h"

#include <string>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/file_stamp.h"

void DeclareAppFileKinds() {
    // Read whole, merged with the names this run changed on top (counters
    // added up), kept beside when it can't be, and joined again.
    DeclareFileKind({"your settings",
                     {"sandbox://settings.txt"},
                     [](const std::string& bytes, std::string* why) {
                         if (Settings::IsSettingsText(bytes.data(), static_cast<int>(bytes.size()))) return true;
                         if (why) *why = "it is not settings text";
                         return false;
                     },
                     [](const std::string& theirs, std::string& ours, const void* writer) {
                         return writer &&
                                const_cast<Settings*>(static_cast<const Settings*>(writer))->MergeOnTop(theirs, ours);
                     },
                     "this computer",
                     KeptComeback::kJoined});
    // Only the game makes and names these: written whole or not at all.
    DeclareFileKind({"the achievements and leaderboards", {"social://_achievements.dat", "social://_scores.*.dat"}});
    DeclareFileKind({"the game's lock and checks",
                     {"sandbox://game.lock", "sandbox://write-check", "sandbox://trace.txt", "sandbox://securelog.txt",
                      "sandbox://securelog.txt_backup"}});
    DeclareFileKind({"the cloud folder's files", {"cloud://*"}});
}
