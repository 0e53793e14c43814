// Preloaded (LD_PRELOAD) into a program to stand for a file system that
// refuses every lock, as some network and FUSE file systems do: record and
// open file description locks and flock fail with ENOLCK; every other fcntl
// goes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/file.h>

typedef int (*FcntlCall)(int, int, ...);

static int IsLockCommand(int command) {
    switch (command) {
        case F_GETLK:
        case F_SETLK:
        case F_SETLKW:
        case F_OFD_GETLK:
        case F_OFD_SETLK:
        case F_OFD_SETLKW:
            return 1;
        default:
            return 0;
    }
}

static int Forward(const char* name, int fd, int command, void* argument) {
    FcntlCall real = (FcntlCall)dlsym(RTLD_NEXT, name);
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, command, argument);
}

int fcntl(int fd, int command, ...) {
    va_list list;
    va_start(list, command);
    void* argument = va_arg(list, void*);
    va_end(list);
    if (IsLockCommand(command)) {
        errno = ENOLCK;
        return -1;
    }
    return Forward("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
    va_list list;
    va_start(list, command);
    void* argument = va_arg(list, void*);
    va_end(list);
    if (IsLockCommand(command)) {
        errno = ENOLCK;
        return -1;
    }
    return Forward("fcntl64", fd, command, argument);
}

int flock(int fd, int operation) {
    (void)fd;
    (void)operation;
    errno = ENOLCK;
    return -1;
}
