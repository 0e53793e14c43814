#pragma once
// The levels that ship with the game: their file names (the level file
// "data://NAME.nubbo" and the resume save "RESUME_NAME.sav") and their level
// numbers (the slot of the win flags and score lists), in menu order.

#include <cstdint>
#include <string>

struct BuiltinLevel {
    const char* name;
    int32_t number;
};

constexpr int kBuiltinLevelCount = 11;
extern const BuiltinLevel kBuiltinLevels[kBuiltinLevelCount];

// The row whose file name equals name in any letter case; -1 for none.
int FindBuiltinLevel(const char* name);

// The "--level NAME" switch of a command line (words separated by blanks).
enum class LevelSwitch {
    kAbsent,   // no "--level" word
    kMissing,  // "--level" is the last word
    kUnknown,  // NAME is no built-in level
    kFound,    // *index is the row
};
// Reads the switch; *name receives the word after "--level" (at most 64
// characters, for the console line) and *index the row when found.
LevelSwitch ReadLevelSwitch(const char* commandLine, std::string* name, int* index);
