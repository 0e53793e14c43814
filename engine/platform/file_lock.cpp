#include "engine/platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/foundation/file_stamp.h"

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

FileLock::FileLock(FileLock&& other) noexcept
    : mFd(other.mFd), mPath(std::move(other.mPath)), mLockRefused(other.mLockRefused) {
    other.mFd = -1;
    other.mPath.clear();
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        mFd = other.mFd;
        mPath = std::move(other.mPath);
        mLockRefused = other.mLockRefused;
        other.mFd = -1;
        other.mPath.clear();
    }
    return *this;
}

FileLock::Result FileLock::Take(const std::string& realPath, bool create, std::string* why) {
    Release();
    // Nothing but a regular file is opened (a device's open may act).
    struct stat there {};
    if (lstat(realPath.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        if (why) *why = "it is no regular file";
        return Result::Failed;
    }
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    bool made = false;
    int fd = open(realPath.c_str(), flags);
    if (fd < 0 && errno == ENOENT && create) {
        // A new file, made through the door of the player's files.
        fd = OpenLockFile(realPath, O_NOFOLLOW | O_NONBLOCK | O_CREAT | O_EXCL);
        made = fd >= 0;
        // Made by another at the same instant: that one's file.
        if (fd < 0 && errno == EEXIST) fd = open(realPath.c_str(), flags);
    }
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return Result::Failed;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        if (why) *why = "it is no regular file";
        return Result::Failed;
    }
    struct flock range = WholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            close(fd);
            return Result::Held;
        }
        // Nobody can lock it: a file made for the lock alone goes again.
        mLockRefused = true;
        if (made) RemoveHeldLockFile(realPath, fd);
        close(fd);
        if (why) *why = std::strerror(error);
        return Result::Failed;
    }
    // The writes of a note wait as any other's.
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    mFd = fd;
    mPath = realPath;
    return Result::Taken;
}

FileLock::Result FileLock::TakeFolder(const std::string& realFolder, std::string* why) {
    Release();
    const int fd = open(realFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return Result::Held;
        mLockRefused = true;
        if (why) *why = std::strerror(error);
        return Result::Failed;
    }
    mFd = fd;
    mPath = realFolder;
    return Result::Taken;
}

void FileLock::Release() {
    if (mFd >= 0) close(mFd);  // closing the description drops its lock
    mFd = -1;
    mPath.clear();
    mLockRefused = false;
}

namespace {

// Whether the system's list of locks has one on the file (device and
// inode): "N: KIND MODE TYPE PID MAJ:MIN:INODE START END", the device numbers
// in hexadecimal. Open file description locks are listed whatever PID
// namespace holds them.
bool ListedAsLocked(const struct stat& file) {
    FILE* list = std::fopen("/proc/locks", "re");
    if (!list) return false;
    char line[512];
    bool locked = false;
    while (!locked && std::fgets(line, sizeof line, list)) {
        char* rest = nullptr;
        for (char* word = strtok_r(line, " \t\n", &rest); word; word = strtok_r(nullptr, " \t\n", &rest)) {
            unsigned int major = 0, minor = 0;
            unsigned long long inode = 0;
            int used = 0;
            if (std::sscanf(word, "%x:%x:%llu%n", &major, &minor, &inode, &used) == 3 && word[used] == 0) {
                locked = major == ::major(file.st_dev) && minor == ::minor(file.st_dev) &&
                         inode == static_cast<unsigned long long>(file.st_ino);
                break;
            }
        }
    }
    std::fclose(list);
    return locked;
}

}  // namespace

bool FileLockHeld(const std::string& realPath) {
    struct stat named {};
    if (lstat(realPath.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
    const int fd = open(realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == EACCES && ListedAsLocked(named);
    struct flock range = WholeFile(F_WRLCK);
    const bool held = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    close(fd);
    return held;
}

}  // namespace OS_Core
