#pragma once
// The game log: time-stamped lines in "sandbox://logs/game.log" with one older
// generation. Console lines reach it through the console sink; lines logged
// before the file opens are kept in memory and written when it opens.

#include <cstdint>
#include <string>
#include <vector>

// Formats like printf (at most 2047 characters) and logs the line. Any thread.
void GameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens the log; called once at start-up.
void StartGameLog();
// At most the last `count` bytes of the log.
std::string GameLogTail(uint64_t count);
// While on, the newest lines (at most 150, without their stamps) are also
// kept for the developer console. Any thread.
void GameLogKeepForConsole(bool on);
// The kept lines, oldest first; the queue is emptied. Any thread.
std::vector<std::string> TakeGameLogConsoleLines();
