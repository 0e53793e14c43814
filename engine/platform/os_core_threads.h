#pragma once

#include <string>
// Detached worker threads and the table of recursive thread locks.
//
// A lock handle is an index into gThreadLockList; 0 is a valid handle and
// a new lock takes the first free slot. Handles outside the table or on a
// free slot are ignored. The table is guarded by a mutex of its own and
// holds its entries by pointer, so an entry never moves while a thread
// waits on it.

#include <pthread.h>

#include "engine/foundation/containers.h"

namespace OS_Core {

struct ThreadLockStruct {
    pthread_mutex_t mMutex;
};

extern Array<ThreadLockStruct*> gThreadLockList;

// A new recursive mutex in the first free slot; its handle.
int CreateThreadLock();
// Locks the mutex, waiting while another thread holds it.
void ThreadLock(int handle);
// Unlocks it once (no effect unless the calling thread holds it).
void ThreadUnlock(int handle);
// Destroys the mutex and frees the slot.
void ReleaseThreadLock(int handle);
// Releases every slot and empties the table; the next handle is 0 again.
void ReleaseAllThreadLocks();

// Starts a detached thread running function(data); 0 when started, else
// the thread library's error number (function never runs).
int Thread(void (*function)(void*), void* data);
// Why a thread could not start, from Thread's error number: true when the
// address space left can't hold a thread's stack, a lack of memory; false
// when the system refused the thread otherwise (a limit on the threads or
// processes of the user or of a cgroup). why receives the reason in words.
bool ThreadFailedForLackOfMemory(int error, std::string* why = nullptr);
// Sets the calling thread's priority from value in -1..1 (see
// ThreadPriorityFor); the thread library's result.
int SetThreadPriority(float value);
// The priority asked for value with the policy's midpoint mid: the nearest
// integer to mid + value * mid, halves away from the midpoint; 0 for 0.
int ThreadPriorityFor(float value, int mid);
// No effect on this platform.
void LockSystemThread(bool lock);

}  // namespace OS_Core
