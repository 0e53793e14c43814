#pragma once
// An exclusive lock on a file that lives as long as its holder: the kernel
// drops it when the holder releases it or ends in any way (a crash or
// kill -9 included), and every process that sees the file sees the lock,
// whatever its process id or PID namespace. Taken through open file
// description locks, so two FileLocks of one process on one file exclude
// each other as two processes do.

#include <string>

namespace OS_Core {

class FileLock {
public:
    enum class Result {
        Taken,   // this object holds the lock now
        Held,    // another holder has it
        Failed,  // the file could not be opened or locked (why says why)
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Opens the real file (made with mode 0600 when create is set and it is
    // missing; a link is never followed, and an open never waits: a FIFO at
    // the name is no file to lock) and takes the lock without waiting. Only a
    // regular file is locked. A file this call made and could not lock (the
    // file system refuses locks) is removed again. An object that already
    // holds a lock releases it first.
    Result Take(const std::string& realPath, bool create = true, std::string* why = nullptr);
    // The same with an flock lock on the real folder itself (made neither
    // here nor missing parents), which no file inside it can lose: removing
    // or replacing a lock file leaves a folder lock as it was.
    Result TakeFolder(const std::string& realFolder, std::string* why = nullptr);
    // Gives the lock up and closes the file; the file stays.
    void Release();
    bool Holds() const { return mFd >= 0; }
    // After a failed Take: the file (or folder) opened, but the file system
    // refused the lock.
    bool LockRefused() const { return mLockRefused; }
    // The locked file, open for reading and writing; -1 when none is held.
    int Fd() const { return mFd; }
    const std::string& Path() const { return mPath; }

private:
    int mFd = -1;
    std::string mPath;
    bool mLockRefused = false;
};

// Whether a holder has a FileLock on the real file at this moment. Never
// waits and takes nothing; false when the file is missing or no regular
// file. A file that can't be opened (another user's, without access) is
// looked up in the system's list of locks.
bool FileLockHeld(const std::string& realPath);

}  // namespace OS_Core
