// The headless check run apart: the game's own program with ZTP_REPLAY set,
// its report read through a pipe.

#include "game/replay/recording_check.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "engine/foundation/host.h"

extern char** environ;

std::string gRecordingCheckProgram;

namespace {

// The tail of a report kept: the report is its last lines.
constexpr size_t kMostOutput = 256u << 10;

std::string OwnProgram() {
    if (!gRecordingCheckProgram.empty()) return gRecordingCheckProgram;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The game's variables that would change what the check does or opens:
// none of them reaches it.
bool DroppedVariable(const char* entry) {
    static const char* const kDropped[] = {
        "ZTP_REPLAY",
        "ZTP_REPLAY_LEVEL",
        "ZTP_REPLAY_INPUTS",
        "ZTP_REPLAY_DIRMOD",
        "ZTP_REPLAY_CPU",
        "QVX_RECORDINGS",
        "QVX_RUN",
        "QVX_VIEWER_CHECK",
        "QVX_PREVIEW_LEVEL",
        "QVX_PREVIEW_TICK",
        "QVX_PREVIEW_OUT",
        "QVX_PREVIEW_FORMAT",
        "QVX_PREVIEW_SIZE",
        "QVX_PREVIEW_QUORLET",
        "QVX_CULL_CHECK",
        "ZTP_GLITCHTEST",
        "ZTP_PHYSICS",
        "QVX_TOUCHTEST",
        "QVX_TOUCHTEST_LEVEL",
        "QVX_WEBMENU_CHECK",
        "QVX_WEBMENU_TOUR",
        "QVX_WEBMENU_STILL",
        "QVX_WEBMENU_API",
        "QVX_WEBMENU_DEVTOOLS",
        "QVX_TOUR_DIR",
        "ZTP_PADTEST",
        "ZTP_PADLOG",
        "ZTP_WINDOWTEST",
        "ZTP_FAST",
        "ZTP_HIDDEN",
        "ZTP_NOAUDIO",
        "SDL_VIDEODRIVER",
    };
    const char* equals = std::strchr(entry, '=');
    const size_t n = equals ? static_cast<size_t>(equals - entry) : std::strlen(entry);
    for (const char* name : kDropped)
        if (std::strlen(name) == n && std::strncmp(entry, name, n) == 0) return true;
    return false;
}

// A path the check reads: real, or resolved from a virtual one.
std::string RealPath(const std::string& path) {
    return path.find("://") == std::string::npos ? path : Host().FixPath(path.c_str());
}

}  // namespace

RecordingCheck::RecordingCheck(std::string bytes, const std::string& name, const std::string& level)
    : RunCheck(std::move(bytes)) {
    const std::string program = OwnProgram();
    if (program.empty()) {
        mProblem = "the game's own program can't be found";
        return;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        mProblem = "the recording's name can't be a file's";
        return;
    }
    std::error_code error;
    std::string folder = (std::filesystem::temp_directory_path(error) / "ztp-check-XXXXXX").string();
    if (error || !mkdtemp(folder.data())) {
        mProblem = "no folder of its own to check it in: " + std::string(std::strerror(error ? error.value() : errno));
        return;
    }
    mFolder = folder;
    const std::string recording = mFolder + "/" + name;
    {
        std::ofstream out(recording, std::ios::binary | std::ios::trunc);
        out.write(Bytes().data(), static_cast<std::streamsize>(Bytes().size()));
        out.close();
        if (!out) {
            mProblem = "its copy to check couldn't be written in " + mFolder;
            return;
        }
    }
    std::vector<std::string> variables;
    for (char** e = environ; e && *e; ++e)
        if (!DroppedVariable(*e)) variables.emplace_back(*e);
    variables.push_back("ZTP_REPLAY=" + recording);
    variables.push_back("ZTP_REPLAY_LEVEL=" + RealPath(level));
    variables.push_back("ZTP_FAST=1");
    variables.push_back("ZTP_HIDDEN=1");
    variables.push_back("ZTP_NOAUDIO=1");
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        mProblem = std::string("no pipe to read its report from: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else the game holds open (its folder's lock, its files)
    // reaches the check.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        mProblem = "the game's own program couldn't be started: " + std::string(std::strerror(failed));
        return;
    }
    mChild = child;
    mOutput = pipeEnds[0];
    fcntl(mOutput, F_SETFL, fcntl(mOutput, F_GETFL) | O_NONBLOCK);
}

RecordingCheck::~RecordingCheck() {
    if (mChild > 0) {
        // Ended as a quit ends it: it removes its working files.
        kill(mChild, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            ended = waitpid(mChild, &status, WNOHANG) == mChild;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            kill(mChild, SIGKILL);
            waitpid(mChild, &status, 0);
        }
    }
    if (mOutput >= 0) close(mOutput);
    std::error_code ignored;
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ignored);
}

void RecordingCheck::ReadOutput() {
    if (mOutput < 0) return;
    char block[16384];
    for (;;) {
        const ssize_t n = read(mOutput, block, sizeof block);
        if (n > 0) {
            mReport.append(block, static_cast<size_t>(n));
            if (mReport.size() > kMostOutput) mReport.erase(0, mReport.size() - kMostOutput);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            close(mOutput);
            mOutput = -1;
        }
        return;
    }
}

bool RecordingCheck::Poll(RunVerdict* verdict) {
    if (mChild <= 0) {
        Decide(-1, verdict);
        return true;
    }
    ReadOutput();
    int status = 0;
    const pid_t done = waitpid(mChild, &status, WNOHANG);
    if (done == 0) return false;
    mChild = -1;
    // What it wrote before it ended.
    if (mOutput >= 0) fcntl(mOutput, F_SETFL, fcntl(mOutput, F_GETFL) & ~O_NONBLOCK);
    ReadOutput();
    if (done < 0) {
        mProblem = std::string("its check was lost: ") + std::strerror(errno);
        Decide(-1, verdict);
    } else if (!WIFEXITED(status)) {
        mProblem = "its check was ended by signal " + std::to_string(WTERMSIG(status));
        Decide(-1, verdict);
    } else {
        Decide(WEXITSTATUS(status), verdict);
    }
    return true;
}

void RecordingCheck::Decide(int status, RunVerdict* verdict) {
    if (!mProblem.empty()) {
        RunVerdict out;
        out.undecided = true;
        out.why = "the game couldn't check it";
        out.detail = mProblem;
        if (verdict) *verdict = out;
        return;
    }
    if (!ReadVerdictReport(mReport, mVerdict)) mVerdict = Verdict();
    if (verdict) *verdict = RunVerdictOf(mVerdict, status);
}

RunVerdict RunVerdictOf(const Verdict& verdict, int exitStatus) {
    RunVerdict out;
    if (verdict.kind == Verdict::kNone) {
        out.undecided = exitStatus != 2;
        out.why = out.undecided ? "the game couldn't check it" : "its recording can't be read";
        out.detail = "the check ended with status " + std::to_string(exitStatus) + " and no verdict";
        return out;
    }
    static const char* const kWords[] = {"", "PASSED", "FROM-SAVE", "ALTERED", "FAILED"};
    out.detail = std::string(kWords[verdict.kind]) + " " + verdict.file;
    if (!verdict.message.empty()) out.detail += ": " + verdict.message.substr(0, verdict.message.find('\n'));
    // The exit status must say what the report says.
    const bool passed = verdict.kind == Verdict::kPassed && exitStatus == 0;
    switch (verdict.kind) {
        case Verdict::kPassed:
            if (!passed) {
                out.undecided = true;
                out.why = "the game couldn't check it";
            }
            break;
        case Verdict::kFromSave:
            out.why = "it didn't check from the level's start";
            break;
        case Verdict::kAltered:
            out.why = "it wasn't checked as it was recorded";
            break;
        default:
            // A failure of the check's own says nothing of the run.
            out.undecided = verdict.ownFailure;
            out.why = verdict.ownFailure ? "the game couldn't check it"
                                         : "it didn't check: its replay went another way than its recording";
            break;
    }
    out.passed = passed;
    out.won = passed && verdict.Won();
    out.winUpdate = verdict.winTick;
    out.timer = verdict.winTimer;
    out.deaths = verdict.deaths;
    if (passed && !out.won) out.why = "its recording holds no win";
    return out;
}
