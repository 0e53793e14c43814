// A test program that crashes prints where: each frame's module and offset,
// then the test program's own frames as functions and lines (addr2line), so
// a crash seen once in a CI log can be read without the build at hand.
// Sanitized builds leave this to the sanitizers.

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Say(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

void OnCrash(int signal) {
    // Other handlers (the page engine's) may call this one again: the
    // signal ends the process from here on, without another print.
    static volatile sig_atomic_t entered = 0;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (entered) {
        raise(signal);
        return;
    }
    entered = 1;
    void* frames[64];
    const int count = backtrace(frames, 64);
    char line[512];
    snprintf(line, sizeof line, "\n*** test program %d crashed (signal %d: %s); stack:\n", static_cast<int>(getpid()), signal,
             strsignal(signal));
    Say(line);
    char self[256] = {};
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength > 0) self[selfLength] = 0;
    // addr2line's arguments: the program's own frames as offsets.
    static char offsets[64][24];
    const char* args[64 + 8] = {"addr2line", "-f", "-C", "-i", "-p", "-e", self};
    int argCount = 7;
    Dl_info own = {};
    dladdr(reinterpret_cast<void*>(&OnCrash), &own);
    for (int i = 0; i < count; ++i) {
        Dl_info info = {};
        if (dladdr(frames[i], &info) && info.dli_fname) {
            const unsigned long offset =
                reinterpret_cast<unsigned long>(frames[i]) - reinterpret_cast<unsigned long>(info.dli_fbase);
            snprintf(line, sizeof line, "  #%d %s+0x%lx %s\n", i, info.dli_fname, offset,
                     info.dli_sname ? info.dli_sname : "");
            if (selfLength > 0 && info.dli_fbase == own.dli_fbase && argCount < 64 + 7) {
                // A return address points past its call.
                snprintf(offsets[i], sizeof offsets[i], "0x%lx", offset - 1);
                args[argCount++] = offsets[i];
            }
        } else {
            snprintf(line, sizeof line, "  #%d %p\n", i, frames[i]);
        }
        Say(line);
    }
    if (argCount > 7) {
        Say("*** the test program's frames:\n");
        const pid_t child = fork();
        if (child == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            execvp("addr2line", const_cast<char* const*>(args));
            _exit(127);
        }
        if (child > 0) waitpid(child, nullptr, 0);
    }
    raise(signal);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZTP_UNDER_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(ZTP_UNDER_ASAN)
[[maybe_unused]] const bool kInstalled = [] {
    struct sigaction action = {};
    action.sa_handler = OnCrash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    for (int signal : signals) sigaction(signal, &action, nullptr);
    return true;
}();
#endif

}  // namespace
