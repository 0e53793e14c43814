/*
 * Turns a level name, given alone or after "--level" on a command line, into a row of the built-in
 * level table. Both ways in end in the same length-based search, so a word can be looked up inside
 * the command line without being copied or terminated. ReadLevelSwitch walks the line word by word
 * and returns at the word that follows the switch.
 */
#include "game/app/builtin_levels.h"

#include <cstring>

// The row and the number differ: EXPERTLEVEL is row 1 but has number 2, so one can't stand in for
// the other.
const BuiltinLevel kBuiltinLevels[kBuiltinLevelCount] = {
    {"NOVICELEVEL", 0},  {"EXPERTLEVEL", 2}, {"SHORTBOSSY", 4}, {"ELECTRICMAYHEM", 5},
    {"MASTERLEVEL", 3},  {"FLASHLEVEL", 1},  {"DISARMED", 6},   {"GIRDERLAND", 7},
    {"LOVENROCKETS", 8}, {"TELEFORT", 9},    {"SOCLOSE", 10},
};

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const char* a, size_t length, const char* b) {
    if (std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

int FindBuiltinLevel(const char* name, size_t length) {
    for (int i = 0; i < kBuiltinLevelCount; ++i)
        if (SameIgnoringCase(name, length, kBuiltinLevels[i].name)) return i;
    return -1;
}

}  // namespace

int FindBuiltinLevel(const char* name) { return name ? FindBuiltinLevel(name, std::strlen(name)) : -1; }

LevelSwitch ReadLevelSwitch(const char* commandLine, std::string* name, int* index) {
    if (name) name->clear();
    if (index) *index = -1;
    if (!commandLine) return LevelSwitch::kAbsent;
    static const char kSwitch[] = "--level";
    const size_t switchLength = sizeof(kSwitch) - 1;
    const char* at = commandLine;
    bool seen = false;
    while (*at) {
        while (*at == ' ') ++at;
        const char* word = at;
        while (*at && *at != ' ') ++at;
        const size_t length = static_cast<size_t>(at - word);
        if (length == 0) break;
        if (seen) {
            // Kept short: the word only ever reaches a console line.
            if (name) name->assign(word, length < 64 ? length : 64);
            const int row = FindBuiltinLevel(word, length);
            if (row < 0) return LevelSwitch::kUnknown;
            if (index) *index = row;
            return LevelSwitch::kFound;
        }
        // Compares the whole word, case included, so "--level=NOVICELEVEL" does not count. In
        // "--level --level" the second word is taken as the name and gives kUnknown.
        seen = length == switchLength && std::memcmp(word, kSwitch, switchLength) == 0;
    }
    return seen ? LevelSwitch::kMissing : LevelSwitch::kAbsent;
}
