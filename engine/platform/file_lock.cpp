#include "engine/platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace OS_Core {

namespace {

struct flock WholeFile(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    range.l_pid = 0;  // open file description locks want 0 here
    return range;
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept : mFd(other.mFd), mPath(std::move(other.mPath)) {
    other.mFd = -1;
    other.mPath.clear();
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        mFd = other.mFd;
        mPath = std::move(other.mPath);
        other.mFd = -1;
        other.mPath.clear();
    }
    return *this;
}

FileLock::Result FileLock::Take(const std::string& realPath, bool create, std::string* why) {
    Release();
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    if (create) flags |= O_CREAT;
    const int fd = open(realPath.c_str(), flags, 0600);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return Result::Failed;
    }
    struct flock range = WholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
        const int error = errno;
        close(fd);
        if (error == EAGAIN || error == EACCES) return Result::Held;
        if (why) *why = std::strerror(error);
        return Result::Failed;
    }
    mFd = fd;
    mPath = realPath;
    return Result::Taken;
}

void FileLock::Release() {
    if (mFd >= 0) close(mFd);  // closing the description drops its lock
    mFd = -1;
    mPath.clear();
}

bool FileLockHeld(const std::string& realPath) {
    const int fd = open(realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock range = WholeFile(F_WRLCK);
    const bool held = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    close(fd);
    return held;
}

}  // namespace OS_Core
