// A file dropped on the game window joins the player's levels: a
// current-format level is copied unchanged, anything else is taken for an
// old-format level and copied through RewriteNubbo, which adds nothing for
// a file it cannot read as one.
#include <sys/stat.h>

#include <string>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "game/app/my_app.h"
#include "game/levels/level_file.h"
#include "game/levels/my_levels.h"

namespace {

// Far above any level; a larger drop is not read.
constexpr long long kMaxDroppedBytes = 64ll << 20;

}  // namespace

void MyApp::DroppedFile(String file) {
    const std::string real = Host().FixPath(file.c());
    struct stat st;
    if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        gConsole.Out("Dropped file ignored: it can't be read (%s)", file.c());
        return;
    }
    if (static_cast<long long>(st.st_size) > kMaxDroppedBytes) {
        gConsole.Out("Dropped file ignored: it is larger than 64 MiB (%s)", file.c());
        return;
    }
    IOBuffer buffer;
    buffer.SetFileSource(file.c());
    if (buffer.mError) {
        gConsole.Out("Dropped file ignored: it can't be read (%s)", file.c());
        return;
    }

    MakeDirectory(String("temp://"));
    String name = GetFilenameFromPath(file).RemoveTail('.');
    const std::string levels = kMyLevelsFolder;
    if (IsLevelFile(buffer.mData, buffer.mSize)) {
        buffer.CommitFile((levels + name.c() + ".quorlet").c_str());
        return;
    }
    name = name + ".nubbo";
    buffer.CommitFile("temp://convert.nubbo");
    MakeDirectory(String(levels.c_str()));
    RewriteNubbo(String("temp://convert.nubbo"), String((levels + name.c()).c_str()), String(""), -1);
}
