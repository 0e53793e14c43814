#pragma once
// Temporary files and folders of a test program or fuzz target, removed with
// all that is in them when the process exits normally (a crash keeps them,
// for debugging). Errors while removing are ignored.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace temp_files_detail {

struct Entry {
    pid_t owner;
    std::string path;
    bool afterChildren;
};

// The process's children now (the web view's helper processes among them).
inline std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    const pid_t self = getpid();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            children.push_back(static_cast<pid_t>(std::atol(text.c_str())));
    }
    return children;
}

// Hands the paths to a detached shell that removes them once this process
// and its present children have ended (at most about ten seconds later), and
// again for two seconds more, for helpers of children that ended before.
inline void RemoveWhenEnded(const std::vector<std::string>& paths) {
    std::string pids = std::to_string(getpid());
    for (pid_t child : Children()) pids += " " + std::to_string(child);
    // A process is waited for while it is neither gone nor a zombie.
    std::string script = "n=0; for p in " + pids +
                         "; do while [ $n -lt 200 ] && s=$(sed -n 's/.*) \\(.\\).*/\\1/p' /proc/$p/stat 2>/dev/null) "
                         "&& [ -n \"$s\" ] && [ \"$s\" != Z ]; do sleep 0.05; n=$((n+1)); done; done; ";
    std::string remove = "rm -rf --";
    for (const std::string& path : paths) {
        std::string quoted = "'";
        for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        remove += " " + quoted + "'";
    }
    script += "i=0; while [ $i -lt 8 ]; do " + remove + "; sleep 0.25; i=$((i+1)); done; " + remove;
    const pid_t shell = fork();
    if (shell != 0) return;
    // Only async-signal-safe calls from here on. No descriptor stays open:
    // the test runner waits for its pipes, the helpers for their sockets.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    close_range(3, ~0U, 0);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Empties itself in its static destructor, which runs at exit() and at the
// end of main (libFuzzer's -runs=N ends with exit(0) too). Only the process
// that registered a path removes it: a forked child that exits leaves its
// parent's files alone.
struct Registry {
    std::mutex lock;
    std::vector<Entry> entries;
    ~Registry() {
        const pid_t self = getpid();
        std::vector<std::string> later;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->owner != self) continue;
            std::error_code ignored;
            std::filesystem::remove_all(it->path, ignored);
            if (it->afterChildren) later.push_back(it->path);
        }
        if (!later.empty()) RemoveWhenEnded(later);
    }
};

inline Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

inline void Register(const std::string& path, bool afterChildren) {
    if (path.empty()) return;
    auto& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.entries.push_back(Entry{getpid(), path, afterChildren});
}

}  // namespace temp_files_detail

// Removes PATH, and everything in it, when the process exits normally.
inline void RemoveAtExit(const std::string& path) { temp_files_detail::Register(path, false); }

// The same, and once more after the process and the children it has then
// have ended: for folders that helper processes (the web view's) may still
// write to while the process exits.
inline void RemoveAtExitAndAfterChildren(const std::string& path) { temp_files_detail::Register(path, true); }

// A new private folder PARENT/PREFIXxxxxxx, removed at exit; "" when it could
// not be made. The parent is /tmp, not $TMPDIR, which many tests point into
// their own sandboxes while they run.
inline std::string MakeTempFolder(const std::string& prefix, const std::string& parent = "/tmp") {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    RemoveAtExit(pattern);
    return pattern;
}

// This process's private folder under /tmp, made on first use and removed at
// exit: for files a test names itself ("" when it could not be made).
inline const std::string& ProcessTempFolder() {
    static const std::string folder = MakeTempFolder("ztp_test_");
    return folder;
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
