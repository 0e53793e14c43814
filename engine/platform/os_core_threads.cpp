#include "engine/platform/os_core_threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include <mutex>

namespace OS_Core {

Array<ThreadLockStruct*> gThreadLockList;

namespace {

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

// The entry of a handle, or null; the caller holds the table lock.
ThreadLockStruct* EntryLocked(int handle) {
    if (handle < 0 || handle >= gThreadLockList.mSize) return nullptr;
    return gThreadLockList.mData[handle];
}

ThreadLockStruct* Entry(int handle) {
    std::lock_guard<std::mutex> guard(TableLock());
    return EntryLocked(handle);
}

// Frees the slot; the caller holds the table lock.
void ReleaseLocked(int handle) {
    ThreadLockStruct* entry = EntryLocked(handle);
    if (!entry) return;
    gThreadLockList.mData[handle] = nullptr;
    // A mutex still held cannot be destroyed; its entry is left alive so
    // that the holder's unlock never touches freed memory.
    if (pthread_mutex_destroy(&entry->mMutex) == 0) delete entry;
}

struct ThreadStart {
    void (*function)(void*);
    void* data;
};

void* RunThread(void* start) {
    ThreadStart run = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    run.function(run.data);
    return nullptr;
}

}  // namespace

int CreateThreadLock() {
    ThreadLockStruct* entry = new ThreadLockStruct;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&entry->mMutex, &attr);
    pthread_mutexattr_destroy(&attr);

    std::lock_guard<std::mutex> guard(TableLock());
    int index = 0;
    while (index < gThreadLockList.mSize && gThreadLockList.mData[index]) ++index;
    *gThreadLockList.Element(index) = entry;
    return index;
}

void ThreadLock(int handle) {
    // The wait happens outside the table lock, so other handles stay usable.
    if (ThreadLockStruct* entry = Entry(handle)) pthread_mutex_lock(&entry->mMutex);
}

void ThreadUnlock(int handle) {
    if (ThreadLockStruct* entry = Entry(handle)) pthread_mutex_unlock(&entry->mMutex);
}

void ReleaseThreadLock(int handle) {
    std::lock_guard<std::mutex> guard(TableLock());
    ReleaseLocked(handle);
}

void ReleaseAllThreadLocks() {
    std::lock_guard<std::mutex> guard(TableLock());
    for (int i = 0; i < gThreadLockList.mSize; ++i) ReleaseLocked(i);
    gThreadLockList.Reset();
}

int Thread(void (*function)(void*), void* data) {
    if (!function) return EINVAL;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    ThreadStart* start = new ThreadStart{function, data};
    pthread_t thread;
    int result = pthread_create(&thread, &attr, RunThread, start);
    pthread_attr_destroy(&attr);
    if (result != 0) delete start;
    return result;
}

bool ThreadFailedForLackOfMemory(int error, std::string* why) {
    const auto say = [why](const std::string& text) {
        if (why) *why = text;
    };
    if (error == ENOMEM) {
        say("not enough memory");
        return true;
    }
    if (error != EAGAIN) {
        say(std::strerror(error));
        return false;
    }
    // The thread library answers EAGAIN both when its stack can't be mapped
    // and when the system allows no more threads: a mapping of a stack's
    // size tells which.
    pthread_attr_t attr;
    size_t stack = size_t{8} << 20;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }
    void* probe = mmap(nullptr, stack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) {
        say("not enough memory for a thread's stack");
        return true;
    }
    munmap(probe, stack);
    say("the system allows no more threads (a limit on the threads of the user or the session, ulimit -u or a "
        "cgroup's pids.max)");
    return false;
}

int ThreadPriorityFor(float value, int mid) {
    if (value > 0.0f) return mid + static_cast<int>(static_cast<double>(value * static_cast<float>(mid)) + 0.5);
    if (value < 0.0f) return mid + static_cast<int>(static_cast<double>(value * static_cast<float>(mid)) - 0.5);
    return 0;
}

int SetThreadPriority(float value) {
    int high = sched_get_priority_max(SCHED_OTHER);
    int low = sched_get_priority_min(SCHED_OTHER);
    sched_param param{};
    param.sched_priority = ThreadPriorityFor(value, (high + low) / 2);
    return pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

void LockSystemThread(bool lock) {}

}  // namespace OS_Core
