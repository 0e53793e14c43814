/*
 * Answers time queries through an atomically held function pointer, using the system clock while
 * that pointer is null.
 */
#include "engine/platform/time_source.h"

#include <atomic>

namespace {

std::atomic<OS_Core::TimeSource> aSource{nullptr};

}  // namespace

namespace OS_Core {

time_t TimeNow() {
    TimeSource source = aSource.load();
    return source ? source() : std::time(nullptr);
}

void SetTimeSource(TimeSource source) { aSource.store(source); }

}  // namespace OS_Core
