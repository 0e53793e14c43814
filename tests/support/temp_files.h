#pragma once
// Temporary files and folders of a test program or fuzz target, removed with
// all that is in them when the process exits normally (a crash keeps them,
// for debugging). Errors while removing are ignored.

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace temp_files_detail {

// Empties itself in its static destructor, which runs at exit() and at the
// end of main (libFuzzer's -runs=N ends with exit(0) too). Only the process
// that registered a path removes it: a forked child that exits leaves its
// parent's files alone.
struct Registry {
    std::mutex lock;
    std::vector<std::pair<pid_t, std::string>> paths;
    ~Registry() {
        const pid_t self = getpid();
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            if (it->first != self) continue;
            std::error_code ignored;
            std::filesystem::remove_all(it->second, ignored);
        }
    }
};

inline Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace temp_files_detail

// Removes PATH, and everything in it, when the process exits normally.
inline void RemoveAtExit(const std::string& path) {
    if (path.empty()) return;
    auto& registry = temp_files_detail::TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.paths.emplace_back(getpid(), path);
}

// A new private folder PARENT/PREFIXxxxxxx, removed at exit; "" when it could
// not be made. The parent is /tmp, not $TMPDIR, which many tests point into
// their own sandboxes while they run.
inline std::string MakeTempFolder(const std::string& prefix, const std::string& parent = "/tmp") {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    RemoveAtExit(pattern);
    return pattern;
}

// A new empty private file PARENT/PREFIXxxxxxxSUFFIX, removed at exit; ""
// when it could not be made.
inline std::string MakeTempFile(const std::string& prefix, const std::string& suffix = "",
                                const std::string& parent = "/tmp") {
    std::string pattern = parent + "/" + prefix + "XXXXXX" + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return "";
    close(fd);
    RemoveAtExit(pattern);
    return pattern;
}
