#include "game/app/one_game.h"

#include <cstdlib>

#include "engine/platform/os_core_files.h"

bool IsToolRun() {
    struct Variable {
        const char* name;
        bool anyValue;  // set counts, also empty
    };
    static const Variable kTools[] = {
        {"ZTP_REPLAY", false},   {"QVX_PREVIEW_LEVEL", false}, {"QVX_PREVIEW_TICK", false}, {"ZTP_GLITCHTEST", false},
        {"QVX_TOUCHTEST", true}, {"QVX_VIEWER_CHECK", false},  {"QVX_WEBMENU_CHECK", true}, {"QVX_WEBMENU_TOUR", true},
    };
    for (const Variable& tool : kTools) {
        const char* value = std::getenv(tool.name);
        if (value && (tool.anyValue || *value)) return true;
    }
    return false;
}

FolderClaim ClaimFolder(const std::string& folder, OS_Core::FileLock& lock) {
    const std::string path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + kOneGameLockName;
    // A game that runs holds the file open: it exists, and so does its
    // folder, which is then never made or changed here.
    if (OS_Core::FileLockHeld(path)) return FolderClaim::kHeld;
    OS_Core::MakePrivateFolder(folder.c_str());
    switch (lock.Take(path)) {
        case OS_Core::FileLock::Result::Taken:
            return FolderClaim::kTaken;
        case OS_Core::FileLock::Result::Held:
            return FolderClaim::kHeld;
        case OS_Core::FileLock::Result::Failed:
            break;
    }
    return OS_Core::FileLockHeld(path) ? FolderClaim::kHeld : FolderClaim::kUnlocked;
}
