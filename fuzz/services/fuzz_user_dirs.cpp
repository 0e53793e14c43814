// The desktop line of a user-dirs.dirs file from outside: a folder found is
// absolute and holds no zero byte; a refusal says why; no line is neither.
// The same bytes are then taken as the environment's XDG_DESKTOP_DIR, and
// the desktop folder resolved from both is absolute.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/platform/os_core_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::string folder, error;
    const bool found = OS_Core::ParseUserDirsDesktop(text, static_cast<int>(size), "/h", folder, error);
    if (found && (folder.empty() || folder[0] != '/' || folder.find('\0') != std::string::npos || !error.empty()))
        std::abort();
    if (!found && !folder.empty()) std::abort();

    static bool once = [] {
        setenv("HOME", "/h", 1);
        setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);
        return true;
    }();
    (void)once;
    const std::string named(text, size);
    if (named.find('\0') != std::string::npos) return 0;
    setenv("XDG_DESKTOP_DIR", named.c_str(), 1);
    char out[Common::kPathSize] = {};
    OS_Core::GetDesktopFolder(out);
    if (out[0] != '\0' && out[0] != '/') std::abort();
    return 0;
}
