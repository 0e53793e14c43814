#pragma once
// The source of "now" behind OS_Core::GetTime: the system clock, or a
// function a test installs.

#include <ctime>

namespace OS_Core {

using TimeSource = time_t (*)();

// Seconds since the epoch from the installed source.
time_t TimeNow();
// Installs a source; null restores the system clock.
void SetTimeSource(TimeSource source);

}  // namespace OS_Core
