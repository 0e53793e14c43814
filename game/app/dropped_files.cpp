// A file dropped on the game window joins the player's levels: a
// current-format level is copied unchanged, anything else is taken for an
// old-format level and copied through RewriteNubboBytes, which adds nothing
// for a file it cannot read as one. A drop over a level of the player's is
// asked about as an import is (the import dialog of the menus), and without
// menus is not added. A file that is not added (unreadable, too large, no
// level), a level that could not be written and a level added are told to
// the player; a level added tells the menus' level list too.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "game/app/my_app.h"
#include "game/app/not_saved.h"
#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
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

    String name = GetFilenameFromPath(file).RemoveTail('.');
    const std::string levels = kMyLevelsFolder;
    const std::string what = std::string("The dropped level ") + name.c();
    // Over a level of the player's it is asked about, as an import of the
    // command line is: nothing is replaced unasked.
    const auto ask = [&]() {
        if (WebMenuOpened(real)) return;
        NotAdded(file, "a level of that name is there already");
    };
    if (LevelImportExisting(name.c()).c()[0] != 0) {
        ask();
        return;
    }
    MakePlayersFolders(levels.c_str());
    const String level = name;
    std::string bytes;
    if (IsLevelFile(buffer.mData, buffer.mSize)) {
        bytes.assign(buffer.mData, static_cast<size_t>(buffer.mSize));
        name = name + ".quorlet";
    } else {
        // Converted from a copy: one that could not be written must not
        // leave an older drop's copy to be read in its place.
        MakeDirectory(String("temp://"));
        const char* const copy = "temp://convert.nubbo";
        if (!buffer.CommitFile(copy)) {
            TellNotSaved(what, copy, LastWriteError());
            return;
        }
        if (!RewriteNubboBytes(String(copy), String(""), -1, &bytes)) {
            NotAdded(file, "it is no level file the game can read");
            return;
        }
        name = name + ".nubbo";
    }
    const std::string target = levels + name.c();
    // Only where nothing stands: a level that came meanwhile is asked about.
    std::string why;
    switch (ReplaceFile(target.c_str(), bytes.data(), bytes.size(), FileStamp(), nullptr, &why)) {
        case GuardedWrite::kWritten:
            ToldSavedAgain(what);
            Added(level);
            WebMenuSendLevelsChanged();
            return;
        case GuardedWrite::kChanged:
            ask();
            return;
        case GuardedWrite::kNotAFile:
        case GuardedWrite::kFailed:
            TellNotSaved(what, target, LastWriteError() != 0 ? LastWriteError() : EIO);
            return;
    }
}
