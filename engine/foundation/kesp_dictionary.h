#pragma once
// Dictionary: a word list loaded from a text file (one word per line), kept
// in upper case with an index by the first two characters, so that a look-up
// compares only the words of one two-character group.

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"

class Dictionary {
public:
    // Reads the word file and builds the index. A file that yields no word
    // writes "!!!! Failed to load dictionary [file]" on the console. Loading a
    // further file adds its words and rebuilds the index over all of them.
    void Load(const String& file);
    // Whether word is a listed word (ASCII case ignored unless word's
    // case-sensitive flag is set).
    bool Exists(const String& word) const;
    // With length -1: the length of the first listed word that text begins
    // with; with length >= 0: length when the first length bytes of text form
    // a listed word. 0 otherwise.
    int Exists(const char* text, int length) const;

    // Words in file order, upper case, each at least 2 characters.
    PointerList<SmartPointer<String> > mWords;
    // Rows by first character, cells by second character: {first, last}
    // position in mWords of the words with those two characters, or (-1, -1).
    Array<Array<IPoint> > mIndex;
    int mFirstBase = 0;   // lowest first character - 1
    int mSecondBase = 0;  // lowest second character - 1
    bool mLoaded = false;

private:
    // The index cell of a word starting with first and second, or null when
    // it lies outside the index or holds no word.
    const IPoint* Cell(char first, char second) const;
};
