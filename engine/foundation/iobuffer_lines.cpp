// IOBuffer text lines: the CR LF writer and the line readers.
//
// Bytes are judged as signed 8-bit values, so 0x80..0xFF count as control
// bytes, except that ReadLine ends a begun line at any LF. None of the readers sets the error flag; each returns an
// empty result without moving when there is nothing to read.

#include <climits>
#include <cstring>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"

namespace {

inline int Signed(char c) { return static_cast<signed char>(c); }

enum class LineMode { kPlain, kRaw, kIni };

struct IobufferLinesSpan {
    int begin;
    int end;
};

// Reads one line at cursor and returns its bytes as [begin, end) of d: once
// a line has begun every byte up to the one that ends it is stored, so the
// stored bytes are always one run of the data.
IobufferLinesSpan ScanLine(const char* d, int size, int& cursor, LineMode mode, char open, char close) {
    bool begun = mode == LineMode::kRaw;
    int begin = cursor;
    int end = cursor;
    int depth = 0;
    while (cursor < size) {
        int at = cursor;
        char c = d[cursor++];
        if (mode == LineMode::kIni) {
            if (c == open) ++depth;
            if (c == close) --depth;
        }
        bool nextAbove31 = cursor < size && Signed(d[cursor]) > 31;
        bool previousAbove31 = at > 0 && Signed(d[at - 1]) > 31;
        if (!begun) {
            if (Signed(c) >= 32 || depth > 0) {
                begun = true;
                begin = at;
                end = at + 1;
                continue;
            }
            // Dropped before the line begins; an LF next to text still ends
            // an (empty) line.
            if (c == '\n' && (previousAbove31 || nextAbove31)) return {at, at};
            continue;
        }
        if (depth > 0) {
            end = at + 1;
            continue;
        }
        if (c == '\r') {
            if (cursor < size && d[cursor] == '\n') ++cursor;
            return {begin, end};
        }
        if (c == '\n') {
            // ReadLine ends its line at every LF, so a line that ends in a
            // UTF-8 letter (bytes from 0x80 up) loses nothing and takes in
            // nothing of the next one.
            if (previousAbove31 || mode == LineMode::kPlain) return {begin, end};
            // An LF after a control or high byte stays in the line.
            end = at + 1;
            if (nextAbove31) return {begin, end};
            continue;
        }
        end = at + 1;
    }
    return {begin, end};
}

}  // namespace

void IOBuffer::WriteLine(const char* text) {
    if (!text) text = "";
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX) - 2) return;
    int n = static_cast<int>(length);
    if (!EnsureDataFit(n + 2)) return;
    std::memcpy(mData + mCursor, text, length);
    mCursor += n;
    mData[mCursor++] = '\r';
    mData[mCursor++] = '\n';
}

void IOBuffer::WriteLine(const String& text) { WriteLine(text.c()); }

String IOBuffer::ReadLine() {
    if (!mData || mError || mCursor < 0 || mCursor >= mSize) return String();
    IobufferLinesSpan s = ScanLine(mData, mSize, mCursor, LineMode::kPlain, 0, 0);
    String line;
    line.SetBytes(mData + s.begin, s.end - s.begin);
    return line;
}

int IOBuffer::ReadLine(char* dest, int capacity) {
    if (!mData || mError || mCursor < 0 || mCursor >= mSize) return 0;
    IobufferLinesSpan s = ScanLine(mData, mSize, mCursor, LineMode::kPlain, 0, 0);
    int n = s.end - s.begin;
    if (!dest || capacity <= 0) return 0;
    if (n > capacity) n = capacity;
    std::memcpy(dest, mData + s.begin, static_cast<size_t>(n));
    return n;
}

String IOBuffer::ReadRawLine() {
    if (!mData || mError || mCursor < 0 || mCursor >= mSize) return String();
    IobufferLinesSpan s = ScanLine(mData, mSize, mCursor, LineMode::kRaw, 0, 0);
    String line;
    line.SetBytes(mData + s.begin, s.end - s.begin);
    return line;
}

String IOBuffer::ReadINILine(char open, char close) {
    if (!mData || mError || mCursor < 0 || mCursor >= mSize) return String();
    IobufferLinesSpan s = ScanLine(mData, mSize, mCursor, LineMode::kIni, open, close);
    String line;
    line.SetBytes(mData + s.begin, s.end - s.begin);
    return line;
}

String IOBuffer::ReadCLine(const String& delimiters, bool keepDelimiter) {
    if (!mData || mError || mCursor < 0 || mCursor >= mSize) return String();
    const char* d = mData;
    const int size = mSize;
    // This call's own copy: a '#' line adds CR and LF to it.
    std::string delims = delimiters.c();
    std::string out;
    bool atSpace = true;
    bool lineComment = false;
    bool blockComment = false;
    bool singleQuote = false;
    bool doubleQuote = false;
    bool raw = false;
    char pending = 0;

    while (mCursor < size) {
        char c = d[mCursor++];

        // Raw blocks: @-- ... --@ copied unchanged.
        if (raw) {
            if (c == '-' && mCursor + 2 < size && d[mCursor] == '-' && d[mCursor + 1] == '@') {
                raw = false;
                mCursor += 2;
            } else {
                out += c;
            }
            continue;
        }
        if (c == '@' && !singleQuote && !doubleQuote && !lineComment && !blockComment && mCursor + 2 < size &&
            d[mCursor] == '-' && d[mCursor + 1] == '-') {
            raw = true;
            mCursor += 2;
            continue;
        }

        if (c == '\n') lineComment = false;
        if (Signed(c) < 33 && (atSpace || c == '\n')) {
            atSpace = true;
            continue;
        }

        if (pending && c == pending) {
            if (!out.empty()) out.pop_back();
            if (pending == '"')
                doubleQuote = !doubleQuote;
            else
                singleQuote = !singleQuote;
            pending = 0;
            continue;
        }

        if (blockComment) {
            if (c == '*' && mCursor < size && d[mCursor] == '/') {
                blockComment = false;
                ++mCursor;
            }
            continue;
        }

        if (!lineComment) {
            if (c == '\'' && !doubleQuote) {
                singleQuote = !singleQuote;
                if (!singleQuote) pending = '\'';
            } else if (c == '"' && !singleQuote) {
                doubleQuote = !doubleQuote;
                if (!doubleQuote) pending = '"';
            }
            if (!singleQuote && !doubleQuote && c == '/' && mCursor < size) {
                if (d[mCursor] == '/')
                    lineComment = true;
                else if (d[mCursor] == '*') {
                    blockComment = true;
                    c = 0;
                }
            }
        }
        if (lineComment) c = 0;

        if (c != 0 && !singleQuote && !doubleQuote && delims.find(c) != std::string::npos) {
            if (keepDelimiter) out += c;
            break;
        }

        if (Signed(c) < 32) {
            if (!atSpace && !(!out.empty() && out.back() == ' ')) out += ' ';
            continue;
        }
        if (out.empty() && c == '#') delims += "\r\n";
        out += c;
        atSpace = false;
    }
    // Up to the first NUL (a raw block may carry one).
    return String(out.c_str());
}
