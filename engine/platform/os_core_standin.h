#pragma once
// Stand-in for the start-up part of OS_Core (identity texts, the tick,
// console output) until that part is merged; the same names and types.
// Removed with the merge.

#include <cstdint>

namespace OS_Core {

constexpr int kTextSize = 2048;
extern char gAppName[kTextSize];
extern char gBundlePath[kTextSize];
extern bool gLegacySandbox;

uint32_t Tick();
void Sleep(int ms);
bool Output(const char* text);
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace OS_Core
