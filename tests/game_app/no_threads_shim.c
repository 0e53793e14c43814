// Preloaded (LD_PRELOAD) into a program to stand for a system that allows it
// no more threads (a limit on the threads of the user, or a cgroup's
// pids.max) while memory is plentiful: every pthread_create fails with
// EAGAIN, as the thread library answers then.
#include <errno.h>
#include <pthread.h>

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*function)(void*), void* argument) {
    (void)thread;
    (void)attributes;
    (void)function;
    (void)argument;
    return EAGAIN;
}
