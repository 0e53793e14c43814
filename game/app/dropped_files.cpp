// A file dropped on the game window joins the player's levels: a
// current-format level is copied unchanged, anything else is taken for an
// old-format level and copied through RewriteNubbo, which adds nothing for
// a file it cannot read as one. A file that is not added (unreadable, too
// large, no level), a level that could not be written and a level added are
// told to the player; a level added tells the menus' level list too.
#include <sys/stat.h>

#include <string>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "game/app/my_app.h"
#include "game/app/not_saved.h"
#include "game/levels/level_file.h"
#include "game/levels/my_levels.h"
#include "game/webmenu/webmenu_services.h"

namespace {

// A larger drop is no level: it is not read.
constexpr long long kMaxDroppedBytes = kMaxLevelFileBytes;

// A dropped file left out, in the log and to the player.
void NotAdded(const String& file, const char* why) {
    gConsole.Out("Dropped file ignored: %s (%s)", why, file.c());
    const std::string name = GetFilenameFromPath(file).c();
    TellPlayer("NOT ADDED",
               "The dropped file " + (name.empty() ? "" : name + " ") + "was not added to your levels: " + why + ".");
}

// A dropped level added, to the player.
void Added(const String& name) {
    TellPlayer("ADDED", std::string("The dropped level ") + name.c() + " was added to My levels.");
}

}  // namespace

void MyApp::DroppedFile(String file) {
    const std::string real = Host().FixPath(file.c());
    struct stat st;
    if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        NotAdded(file, "it can't be read");
        return;
    }
    if (static_cast<long long>(st.st_size) > kMaxDroppedBytes) {
        NotAdded(file, "it is larger than 16 MiB");
        return;
    }
    IOBuffer buffer;
    buffer.SetFileSource(file.c());
    if (buffer.mError) {
        NotAdded(file, "it can't be read");
        return;
    }

    MakeDirectory(String("temp://"));
    String name = GetFilenameFromPath(file).RemoveTail('.');
    const std::string levels = kMyLevelsFolder;
    const std::string what = std::string("The dropped level ") + name.c();
    if (IsLevelFile(buffer.mData, buffer.mSize)) {
        const std::string target = levels + name.c() + ".quorlet";
        if (!buffer.CommitFile(target.c_str())) {
            TellNotSaved(what, target, LastWriteError());
            return;
        }
        ToldSavedAgain(what);
        Added(name);
        WebMenuSendLevelsChanged();
        return;
    }
    const String level = name;
    name = name + ".nubbo";
    // Converted from a copy: one that could not be written must not leave
    // an older drop's copy to be read in its place.
    const char* const copy = "temp://convert.nubbo";
    if (!buffer.CommitFile(copy)) {
        TellNotSaved(what, copy, LastWriteError());
        return;
    }
    MakeDirectory(String(levels.c_str()));
    const std::string target = levels + name.c();
    bool written = false;
    if (!RewriteNubbo(String(copy), String(target.c_str()), String(""), -1, &written)) {
        NotAdded(file, "it is no level file the game can read");
        return;
    }
    if (!written) {
        TellNotSaved(what, target, LastWriteError());
        return;
    }
    ToldSavedAgain(what);
    Added(level);
    WebMenuSendLevelsChanged();
}
