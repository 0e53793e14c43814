// The headless check run apart: the game's own program with ZTP_REPLAY=-,
// handed the bytes it checks in a sealed memory file on its standard input,
// its verdict read in its machine-readable form from a socket pair: a
// socket's /proc link can't be opened, so no other process can write into
// it, and every byte read is the check's own by the credentials the kernel
// stamps on it.

#include "game/replay/recording_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/sha256.h"
#include "game/replay/check_input.h"
#include "game/replay/replay.h"

extern char** environ;

std::string gRecordingCheckProgram;

namespace {

// How long the verdict may take to be whole once its check ended: the check
// sent it before, so only something else holding the check's end could
// make it wait.
constexpr int64_t kVerdictGraceMs = 1000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
        "ZTP_REPLAY",           "ZTP_REPLAY_LEVEL",   "ZTP_REPLAY_INPUTS",   "ZTP_REPLAY_DIRMOD",
        "ZTP_REPLAY_CPU",       "ZTP_REPLAY_VERDICT", "QVX_RECORDINGS",      "QVX_RUN",
        "QVX_VIEWER_CHECK",     "QVX_PREVIEW_LEVEL",  "QVX_PREVIEW_TICK",    "QVX_PREVIEW_OUT",
        "QVX_PREVIEW_FORMAT",   "QVX_PREVIEW_SIZE",   "QVX_PREVIEW_QUORLET", "QVX_CULL_CHECK",
        "ZTP_GLITCHTEST",       "ZTP_PHYSICS",        "QVX_TOUCHTEST",       "QVX_TOUCHTEST_LEVEL",
        "QVX_WEBMENU_CHECK",    "QVX_WEBMENU_TOUR",   "QVX_WEBMENU_STILL",   "QVX_WEBMENU_API",
        "QVX_WEBMENU_DEVTOOLS", "QVX_TOUR_DIR",       "ZTP_PADTEST",         "ZTP_PADLOG",
        "ZTP_WINDOWTEST",       "ZTP_FAST",           "ZTP_HIDDEN",          "ZTP_NOAUDIO",
        "SDL_VIDEODRIVER",
    };
    const char* equals = std::strchr(entry, '=');
    const size_t n = equals ? static_cast<size_t>(equals - entry) : std::strlen(entry);
    for (const char* name : kDropped)
        if (std::strlen(name) == n && std::strncmp(entry, name, n) == 0) return true;
    return false;
}

// A path the game reads: real, or resolved from a virtual one.
std::string RealPath(const std::string& path) {
    return path.find("://") == std::string::npos ? path : Host().FixPath(path.c_str());
}

// The input in a memory file that no one can change once it is sealed:
// the check reads these bytes, whatever becomes of the files meanwhile.
int SealedInput(const std::string& bytes, std::string* why) {
    const int fd = memfd_create("ztp-check-input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *why = std::string("no memory file to hand it over in: ") + std::strerror(errno);
        return -1;
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = std::string("its input couldn't be handed over: ") + std::strerror(n < 0 ? errno : ENOSPC);
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        lseek(fd, 0, SEEK_SET) != 0) {
        *why = std::string("its input couldn't be sealed: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Reads the check's end of the socket pair on a thread of its own, so the
// game never waits for it: every byte must come from the check's process,
// and the reading ends at the end of the stream, or at the deadline after
// the check ended.
class RecordingCheck::Channel {
public:
    Channel(int socket, pid_t child) : mSocket(socket), mChild(child) {
        mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        mThread = std::thread([this] { Read(); });
    }
    ~Channel() {
        mStop = true;
        Wake();
        mThread.join();
        close(mSocket);
        if (mWake >= 0) close(mWake);
    }
    // The check ended: what it sent is there.
    void CheckEnded() {
        mEnded = true;
        Wake();
    }
    bool Done() const { return mDone.load(); }
    // Once done: the bytes read, or why they count for nothing.
    const std::string& Bytes() const { return mBytes; }
    const std::string& Problem() const { return mProblem; }

private:
    void Wake() {
        const uint64_t one = 1;
        if (mWake >= 0 && write(mWake, &one, sizeof one) < 0) {
            // A full counter wakes the reader as well.
        }
    }
    void Read();
    // Takes what is there; false once the reading is over (the end, or a
    // problem).
    bool Take();

    const int mSocket;
    const pid_t mChild;
    int mWake = -1;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mEnded{false};
    std::atomic<bool> mDone{false};
    std::string mBytes;
    std::string mProblem;
    std::thread mThread;
};

bool RecordingCheck::Channel::Take() {
    for (;;) {
        char block[16384];
        union {
            cmsghdr align;
            char bytes[CMSG_SPACE(sizeof(ucred))];
        } control;
        iovec part{block, sizeof block};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.bytes;
        message.msg_controllen = sizeof control.bytes;
        const ssize_t n = recvmsg(mSocket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0) {
            mProblem = std::string("its verdict couldn't be read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return false;
        const ucred* from = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len == CMSG_LEN(sizeof(ucred)))
                from = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        if (!from || (message.msg_flags & MSG_CTRUNC) || from->pid != mChild || from->uid != getuid()) {
            mProblem = "bytes on its verdict's channel came from another process than its check";
            return false;
        }
        if (mBytes.size() + static_cast<size_t>(n) > 4 + kMostVerdictBytes) {
            mProblem = "its check answered more than a verdict";
            return false;
        }
        mBytes.append(block, static_cast<size_t>(n));
    }
}

void RecordingCheck::Channel::Read() {
    int64_t deadline = -1;
    for (;;) {
        if (mStop) {
            mProblem = "its check was ended";
            break;
        }
        if (mEnded && deadline < 0) deadline = NowMs() + kVerdictGraceMs;
        int timeout = -1;
        if (deadline >= 0) {
            const int64_t left = deadline - NowMs();
            if (left <= 0) break;
            timeout = static_cast<int>(left);
        }
        // Without its wake-up the reader looks at its flags now and then.
        if (mWake < 0 && (timeout < 0 || timeout > 50)) timeout = 50;
        pollfd fds[2] = {{mSocket, POLLIN, 0}, {mWake, POLLIN, 0}};
        const int ready = poll(fds, mWake >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            mProblem = std::string("its verdict couldn't be waited for: ") + std::strerror(errno);
            break;
        }
        if (mWake >= 0 && (fds[1].revents & POLLIN)) {
            uint64_t count = 0;
            if (read(mWake, &count, sizeof count) < 0) {
                // Read by nobody else: nothing to do.
            }
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Take()) break;
    }
    mDone = true;
}

CheckInput GatherCheckInput(const std::string& bytes, const std::string& name, const std::string& folder,
                            const std::string& level) {
    CheckInput input;
    input.name = name;
    input.bytes = bytes;
    // The files its play goes on from, read once from the recordings' folder.
    Recording recording;
    std::string ignored;
    if (!folder.empty() && ReadRecordingBytes(name, bytes, recording, &ignored) && !recording.carriedSave.empty())
        FollowChain(std::move(recording), ChainFilesIn(RealPath(folder), &input.earlier));
    if (!ReadBoundedFile(RealPath(level), &input.level)) input.level.clear();
    input.levelShown = level;
    return input;
}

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
    const int input = SealedInput(CheckInputBytes(GatherCheckInput(Bytes(), name, Rec3FolderNow(), level)), &mProblem);
    if (input < 0) return;
    std::vector<std::string> variables;
    for (char** e = environ; e && *e; ++e)
        if (!DroppedVariable(*e)) variables.emplace_back(*e);
    variables.push_back("ZTP_REPLAY=-");
    variables.push_back("ZTP_REPLAY_VERDICT=3");
    variables.push_back("ZTP_FAST=1");
    variables.push_back("ZTP_HIDDEN=1");
    variables.push_back("ZTP_NOAUDIO=1");
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        mProblem = std::string("no socket to read its verdict from: ") + std::strerror(errno);
        close(input);
        return;
    }
    // The game's end hears who sent each byte; it sends nothing.
    const int on = 1;
    if (setsockopt(ends[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 || shutdown(ends[0], SHUT_WR) != 0) {
        mProblem = std::string("its verdict's socket can't be set up: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        close(input);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    // Nothing else the game holds open (its folder's lock, its files)
    // reaches the check.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    close(input);
    if (failed != 0) {
        close(ends[0]);
        mProblem = "the game's own program couldn't be started: " + std::string(std::strerror(failed));
        return;
    }
    mChild = child;
    mChannel = std::make_unique<Channel>(ends[0], child);
}

RecordingCheck::~RecordingCheck() {
    if (mChild > 0) {
        // Ended as a quit ends it.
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
}

bool RecordingCheck::Poll(RunVerdict* verdict) {
    if (mChild > 0) {
        int status = 0;
        const pid_t done = waitpid(mChild, &status, WNOHANG);
        if (done == 0) return false;
        mChild = -1;
        if (done < 0)
            mProblem = std::string("its check was lost: ") + std::strerror(errno);
        else if (!WIFEXITED(status))
            mProblem = "its check was ended by signal " + std::to_string(WTERMSIG(status));
        else
            mStatus = WEXITSTATUS(status);
        if (mChannel) mChannel->CheckEnded();
    }
    // What it sent is read apart, within its deadline.
    if (mChannel && !mChannel->Done()) return false;
    Decide(mStatus, verdict);
    return true;
}

void RecordingCheck::Decide(int status, RunVerdict* verdict) {
    RunVerdict out;
    std::string why;
    if (mProblem.empty() && mChannel && !mChannel->Problem().empty()) mProblem = mChannel->Problem();
    const std::string answer = mChannel ? mChannel->Bytes() : std::string();
    if (mProblem.empty() && !ReadFramedVerdict(answer, mVerdict, &why))
        mProblem = answer.empty() ? "its check ended with status " + std::to_string(status) + " and no verdict"
                                  : "its check's answer is no verdict: " + why;
    // A verdict of other bytes than these says nothing of them.
    if (mProblem.empty() && mVerdict.recordingSha256 != Utils::HexOf(Utils::Sha256Bytes(Bytes())))
        mProblem = "its check judged other bytes than the recording's";
    if (!mProblem.empty()) {
        mVerdict = Verdict();
        out.undecided = true;
        out.why = "the game couldn't check it";
        out.detail = mProblem;
    } else {
        out = RunVerdictOf(mVerdict, status);
    }
    if (verdict) *verdict = out;
}

RunVerdict RunVerdictOf(const Verdict& verdict, int exitStatus) {
    RunVerdict out;
    out.recordingSha256 = verdict.recordingSha256;
    out.levelSha256 = verdict.levelSha256;
    out.levelNamedBySha256 = verdict.levelNamedBySha256;
    out.levelId = verdict.levelId;
    out.sharingId = verdict.sharingId;
    if (verdict.kind == Verdict::kNone) {
        out.undecided = true;
        out.why = "the game couldn't check it";
        out.detail = "the check ended with status " + std::to_string(exitStatus) + " and no verdict";
        return out;
    }
    static const char* const kWords[] = {"", "PASSED", "FROM-SAVE", "ALTERED", "FAILED"};
    out.detail = std::string(verdict.unreadable ? "UNREADABLE" : kWords[verdict.kind]) + " " + verdict.file;
    if (!verdict.message.empty()) out.detail += ": " + verdict.message.substr(0, verdict.message.find('\n'));
    // The exit status must say what the verdict says.
    if (exitStatus != verdict.ExitStatus()) {
        out.undecided = true;
        out.why = "the game couldn't check it";
        out.detail += " (its exit status " + std::to_string(exitStatus) + " says otherwise)";
        return out;
    }
    if (verdict.unreadable) {
        out.why = "its recording can't be read";
        return out;
    }
    switch (verdict.kind) {
        case Verdict::kPassed:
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
    // Passed through several files, it checks whole only with the ones
    // before it: this file alone is not a play from the level's start.
    const bool alone = verdict.files.size() <= 1;
    out.passed = verdict.kind == Verdict::kPassed && alone;
    if (verdict.kind == Verdict::kPassed && !alone)
        out.why = "it checks from the level's start only with the recordings before it";
    out.won = out.passed && verdict.Won();
    out.winUpdate = verdict.winTick;
    out.timer = verdict.winTimer;
    out.deaths = verdict.deaths;
    if (out.passed && !out.won) out.why = "its recording holds no win";
    return out;
}
