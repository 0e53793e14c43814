#pragma once
// Runs the game executable as a child with a home folder of its own (see
// game_home.h), a time limit, and its standard output and error kept in
// files of that home; the tool modes' variables of the parent are dropped.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_home.h"

namespace game_child {

struct ChildRun {
    // The exit code; -1 when the child was killed or did not end in time.
    int status = -1;
    bool timedOut = false;
    std::string out;
    std::string err;
    std::string LastLine() const {
        std::string text = out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t cut = text.rfind('\n');
        return cut == std::string::npos ? text : text.substr(cut + 1);
    }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh home folder under /tmp with the data, config, cache and tmp
// folders the game uses; empty when it cannot be made.
inline std::string MakeHome(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    for (const char* sub : {"/data", "/config", "/cache", "/tmp"})
        if (mkdir((pattern + sub).c_str(), 0700) != 0) return "";
    return pattern;
}

// How long a child may run: seconds in all, or seconds since it last wrote
// to its standard output or error (a child that keeps going, such as a
// self-test on a busy machine, takes the time it needs).
enum class Limit { kInAll, kSinceItsLastWords };

// Runs binary with the variables (a null value unsets one) in home and waits
// at most seconds (as limit counts them); a child still running then is
// killed. args: further command-line arguments.
inline ChildRun Run(const std::string& binary, const std::string& home, const std::map<std::string, const char*>& vars,
                    int seconds, const std::vector<std::string>& args = {}, Limit limit = Limit::kInAll) {
    ChildRun run;
    const std::string outFile = home + "/stdout.txt";
    const std::string errFile = home + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        UseGameHome(home);
        setenv("TMPDIR", (home + "/tmp").c_str(), 1);
        for (const char* name :
             {"ZTP_FAST", "ZTP_REPLAY", "QVX_RUN", "QVX_NOTCH", "QVX_PREVIEW_LEVEL", "QVX_PREVIEW_TICK",
              "QVX_PREVIEW_OUT", "QVX_PREVIEW_FORMAT", "QVX_PREVIEW_SIZE", "QVX_PREVIEW_QUORLET", "QVX_CULL_CHECK",
              "ZTP_GLITCHTEST", "ZTP_PHYSICS", "QVX_TOUCHTEST"})
            unsetenv(name);
        for (const auto& [name, value] : vars) {
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    int status = 0;
    auto start = std::chrono::steady_clock::now();
    off_t written = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (limit == Limit::kSinceItsLastWords) {
            off_t now = 0;
            for (const std::string& file : {outFile, errFile}) {
                struct stat info = {};
                if (stat(file.c_str(), &info) == 0) now += info.st_size;
            }
            if (now != written) {
                written = now;
                start = std::chrono::steady_clock::now();
            }
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = !run.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    return run;
}

}  // namespace game_child
