#pragma once
// Level texts (script messages, radio texts) name the goal with older
// creature words; before they are shown, every listed variant becomes
// "quorlet" or "quorlets" in the letter case of the word it replaces.
// Everything else in the text stays byte for byte.
//
// A word is a maximal run of ASCII letters; every other byte (digits, the
// apostrophe, the bytes of UTF-8 sequences) separates words. Letters are
// tested by their codes, never with the C library's classification, which
// follows the process locale.

#include <string>

#include "engine/foundation/kesp_string.h"

class Font;

struct QuorletVariant {
    const char* word;  // lower case
    bool plural;
};

// The 17 listed variants: nine singular, eight plural, 3 to 9 letters.
extern const QuorletVariant kQuorletVariants[17];
constexpr int kQuorletVariantCount = 17;

// The text with every listed variant replaced.
std::string QuorletWords(const std::string& text);
// The same on a String; a String without a buffer counts as empty.
String QuorletWords(const String& text);
// Nothing to prepare: the table is built in.
void SetupPFilter();
