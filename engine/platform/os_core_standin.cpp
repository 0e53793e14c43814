/*
 * Printf formats into a fixed buffer and passes the text to Output, which flushes stdout at once;
 * the tick is taken from the wall clock.
 */
#include "engine/platform/os_core_standin.h"

#include <SDL.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>

namespace OS_Core {

char gAppName[kTextSize];
char gBundlePath[kTextSize];
bool gLegacySandbox = false;

uint32_t Tick() {
    timeval now{};
    gettimeofday(&now, nullptr);
    // Computed in 64 bits and cut to 32, so the tick wraps to 0 about every 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_usec) / 1000u);
}

void Sleep(int ms) { SDL_Delay(ms > 0 ? static_cast<Uint32>(ms) : 0); }

bool Output(const char* text) {
    std::fputs(text ? text : "", stdout);
    std::fflush(stdout);
    return true;
}

void Printf(const char* format, ...) {
    char text[10000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Output(text);
}

}  // namespace OS_Core
