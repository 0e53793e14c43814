#pragma once
// StringUTF8: a String read and edited by code point.
//
// The code-point cursor lives in a heap cell (String::mUTF8Cursor) made on
// first use and freed by the StringUTF8 destructor. It points into one text
// buffer: after the text changes, begin a new walk with StartUTF8. A cursor
// that no longer lies inside the current text is taken as the start of it.
//
// A sequence is a lead byte and the continuation bytes (0x80..0xBF) after it,
// at most five; lead bytes are not validated, and a stray continuation byte
// at the cursor starts a sequence of its own.

#include <cstdint>

#include "engine/foundation/kesp_string.h"

// Subtracted after accumulating a sequence with 0 to 5 continuation bytes.
extern const uint32_t gOffsetsFromUTF8[6];
// The base64 alphabet.
extern const String gBase64Chars;

class StringUTF8 : public String {
public:
    StringUTF8() = default;
    StringUTF8(const char* text) : String(text) {}
    // Shares the text like a copy; the cursor cell is not copied.
    StringUTF8(const String& text) : String(text) {}
    StringUTF8(const StringUTF8& other) : String(other) {}
    StringUTF8& operator=(const StringUTF8& other) {
        String::operator=(other);
        return *this;
    }
    using String::operator=;
    ~StringUTF8() override;

    // The cursor cell, made at the start of the text when missing.
    char** HelpUTF8();
    // Moves the cursor to a byte offset (clamped into the text).
    void StartUTF8(int byteOffset = 0);
    // The code point at the cursor, moving past it; 0 at the end.
    int GetUTF8();
    int PeekUTF8();
    // Back to the first byte of the previous code point (at most four bytes,
    // never before the start).
    void RewindUTF8();

    // These walk from the start on their own and leave the cursor alone.
    int GetCharAt(int index) const;  // 0 when there is no such code point
    int PosUTF8(int index) const;    // byte offset, or the length when none
    int LenUTF8() const;
    // 1 plus the continuation bytes after the byte at the offset; 0 outside the text.
    int PeekUTF8Len(int byteOffset) const;

    // Inserts before the code point at index (at the end when there is none);
    // code points outside 1..0x10FFFF are not inserted.
    void InsertUTF8(int codepoint, int index);
    void DeleteUTF8(int index);

private:
    // The cursor's offset in the current text (0 when the cell points elsewhere).
    int CursorOffset();
};
