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
    // missing; a link is never followed) and takes the lock without waiting.
    // An object that already holds a lock releases it first.
    Result Take(const std::string& realPath, bool create = true, std::string* why = nullptr);
    // Gives the lock up and closes the file; the file stays.
    void Release();
    bool Holds() const { return mFd >= 0; }
    // The locked file, open for reading and writing; -1 when none is held.
    int Fd() const { return mFd; }
    const std::string& Path() const { return mPath; }

private:
    int mFd = -1;
    std::string mPath;
};

// Whether a holder has a FileLock on the real file at this moment. Never
// waits and takes nothing; false when the file is missing or can't be opened.
bool FileLockHeld(const std::string& realPath);

}  // namespace OS_Core
