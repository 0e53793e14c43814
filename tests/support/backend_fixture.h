/*
 * Runs a Python HTTP fixture as a child process for the lifetime of one object. The constructor
 * forks, then blocks until the child prints its port as the first line of its output. From then on
 * the two sides share only the data folder: tests write files and faults into it and read the
 * request log and uploads back from it. Check Ready() before using the port or the base address.
 */
#pragma once
// Starts tests/support/backend_fixture.py on 127.0.0.1 with a data folder of
// its own, and reads back its request log. Needs ZTP_SOURCE_DIR.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace backend_fixture {

class BackendFixture {
public:
    // extra: further command-line arguments (--user, --token, --tls ...).
    explicit BackendFixture(const std::string& folder, std::vector<std::string> extra = {}) : mFolder(folder) {
        std::filesystem::create_directories(folder);
        int fds[2];
        if (pipe(fds) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::string script = std::string(ZTP_SOURCE_DIR) + "/tests/support/backend_fixture.py";
            std::vector<std::string> args = {"python3", script, "--serve", folder};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            // The pointers refer to the strings in args, so args must not change after this point.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            // Reached only if python3 cannot be started; _exit skips the exit handlers and
            // destructors of the copied test process.
            _exit(127);
        }
        // With the parent's write end open, the read below would never see the end of the pipe if
        // the child died before printing.
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        // No line gives port 0, so Ready() is false; a failed fork ends here as well.
        mPort = std::atoi(line.c_str());
    }
    ~BackendFixture() { Stop(); }
    BackendFixture(const BackendFixture&) = delete;
    BackendFixture& operator=(const BackendFixture&) = delete;

    void Stop() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            // Lets the destructor follow an explicit Stop() without signalling a process id that
            // has been reaped.
            mPid = -1;
        }
    }
    bool Ready() const { return mPort > 0; }
    int Port() const { return mPort; }
    std::string Base(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(mPort) + "/api/v1";
    }
    void Put(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path path = std::filesystem::path(mFolder) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // faults.json, read again by the fixture for every request.
    void Faults(const std::string& json) const { Put("faults.json", json); }
    // The request log's lines (one JSON object each).
    std::vector<std::string> Requests() const {
        std::ifstream in(std::filesystem::path(mFolder) / "requests.log");
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    // Waits (bounded) until the log holds count lines.
    bool WaitRequests(size_t count, int seconds = 20) const {
        // Fifty polls of 20 ms make one second, plus the time spent reading the log.
        for (int i = 0; i < seconds * 50; ++i) {
            if (Requests().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::vector<std::string> Uploads() const {
        std::vector<std::string> files;
        std::error_code error;
        // The error code form yields an empty list, not an exception, when there is no uploads
        // folder yet.
        for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(mFolder) / "uploads", error))
            files.push_back(entry.path().string());
        return files;
    }
    std::string mFolder;

private:
    pid_t mPid = -1;
    int mPort = 0;
};

}  // namespace backend_fixture
