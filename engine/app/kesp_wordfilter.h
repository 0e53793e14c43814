#pragma once
// The word filter: tests a text for unwanted words or replaces them. Three
// word lists under "data://filter/" are read on first use: words unwanted
// anywhere (also inside longer words), words unwanted only as whole words,
// and good words that excuse an unwanted part found inside them. A word of
// the text is a run of ASCII letters and digits; letter case is ignored.

#include "engine/foundation/kesp_dictionary.h"
#include "engine/foundation/kesp_string.h"

struct WordFilter {
    Dictionary mBadWords;       // "data://filter/badwords.txt"
    Dictionary mBadWholeWords;  // "data://filter/badwholewords.txt"
    Dictionary mGoodWords;      // "data://filter/goodwords.txt"
};

// Made by the first LoadFilter; null until then.
extern WordFilter* gWordFilter;
// Whether the last ProfanityFilter or IsProfanity found an unwanted word.
extern bool gWasProfanity;

// Makes the filter when there is none, then loads the three lists.
void LoadFilter();
// The text with every unwanted word replaced: with wholeWord the whole word
// that holds an unwanted part, else only the part. Inserted text is never
// searched again.
String ProfanityFilter(String text, String replacement, bool wholeWord);
// Whether the text holds an unwanted word.
bool IsProfanity(String text);
bool WasProfanity();
// Frees the filter so that the next use loads the lists again (tests).
void FreeWordFilter();
