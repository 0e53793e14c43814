/*
 * Keeps words in one upper-case list and finds them through a table keyed by their first two
 * characters. Load adds a file's words and then rebuilds the table over the whole list; both
 * Exists forms get a range of positions from Cell and compare the words in it one by one. The
 * table holds positions in mWords, so reordering that list calls for a new table.
 */
#include "engine/foundation/kesp_dictionary.h"

#include <algorithm>
#include <climits>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"

namespace {

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

void Dictionary::Load(const String& file) {
    IOBuffer buffer;
    buffer.SetFileSource(file.c());
    const int before = mWords.mCount;
    while (buffer.mCursor < buffer.mSize && !buffer.mError) {
        const String line = buffer.ReadLine();
        const int n = line.TerminatedLength();
        // The index reads the first two bytes of each entry, so shorter lines must stay out.
        if (n < 2) continue;
        char* word = String::NewBuffer(n);
        for (int k = 0; k < n; ++k) word[k] = UpperAscii(line.mData[k]);
        String* entry = new String();
        entry->Adopt(word, n);
        mWords.Add(SmartPointer<String>(entry));
    }

    int lowFirst = INT_MAX, lowSecond = INT_MAX, highFirst = 0, highSecond = 0;
    for (int i = 0; i < mWords.mCount; ++i) {
        const char* w = mWords[i]->mData;
        lowFirst = std::min(lowFirst, static_cast<int>(w[0]));
        highFirst = std::max(highFirst, static_cast<int>(w[0]));
        lowSecond = std::min(lowSecond, static_cast<int>(w[1]));
        highSecond = std::max(highSecond, static_cast<int>(w[1]));
    }
    mIndex.Reset();
    if (mWords.mCount > 0) {
        // The bases lie one below the lowest value, which leaves row 0 and cell 0 empty: first
        // characters 'A' (65) to 'Z' (90) give base 64 and 27 rows, with 'A' in row 1 and 'Z' in
        // row 26.
        mFirstBase = lowFirst - 1;
        mSecondBase = lowSecond - 1;
        const int rows = highFirst - lowFirst + 2;
        const int cells = highSecond - lowSecond + 2;
        mIndex.GuaranteeSize(rows, true);
        for (int r = 0; r < rows; ++r) {
            Array<IPoint>& row = mIndex[r];
            row.GuaranteeSize(cells, true);
            for (int c = 0; c < cells; ++c) row[c] = IPoint{-1, -1};
        }
        for (int i = 0; i < mWords.mCount; ++i) {
            const char* w = mWords[i]->mData;
            // A cell spans the first to the last word of its pair, whatever lies between: ABLE,
            // CAT, ABOUT gives {0, 2} for AB, so look-ups compare CAT as well.
            IPoint& cell = mIndex[w[0] - mFirstBase][w[1] - mSecondBase];
            if (cell.x == -1) cell.x = i;
            cell.y = i;
        }
    }
    mLoaded = true;
    if (mWords.mCount == before) ConsoleOut("!!!! Failed to load dictionary [%s]", file);
}

const IPoint* Dictionary::Cell(char first, char second) const {
    const int r = UpperAscii(first) - mFirstBase;
    if (r < 0 || r >= mIndex.mSize) return nullptr;
    const Array<IPoint>& row = mIndex.mData[r];
    const int c = UpperAscii(second) - mSecondBase;
    if (c < 0 || c >= row.mSize) return nullptr;
    const IPoint* cell = row.mData + c;
    if (cell->x < 0 || cell->y < cell->x || cell->y >= mWords.mCount) return nullptr;
    return cell;
}

bool Dictionary::Exists(const String& word) const {
    if (!mLoaded || word.TerminatedLength() < 2) return false;
    const IPoint* cell = Cell(word.mData[0], word.mData[1]);
    if (!cell) return false;
    for (int i = cell->x; i <= cell->y; ++i) {
        const char* listed = mWords[i]->mData;
        // Listed words are upper case, so a case-sensitive word with a lower-case ASCII letter
        // finds no match.
        if ((word.mCaseSensitive ? word.CompareS(listed) : word.CompareI(listed)) == 0) return true;
    }
    return false;
}

int Dictionary::Exists(const char* text, int length) const {
    // No listed word is shorter than 2 bytes: shorter texts are not read on.
    if (!mLoaded || !text || length < -1 || (length >= 0 && length < 2)) return 0;
    // Stops before text[1], which would lie past the terminator of an empty text.
    if (text[0] == 0) return 0;
    const IPoint* cell = Cell(text[0], text[1]);
    if (!cell) return 0;
    for (int i = cell->x; i <= cell->y; ++i) {
        const String& listed = *mWords[i];
        // With length -1 each listed word sets the compared length, and the first hit in list
        // order wins: with CAT listed before CATALOG, "catalog" gives 3.
        const int n = length == -1 ? listed.mLength : length;
        if (listed.mLength != n) continue;
        if (listed.CompareI(text, n) == 0) return listed.mLength;
    }
    return 0;
}
