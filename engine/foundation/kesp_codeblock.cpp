/*
 * Reads brace-delimited blocks, token lists and key=value pieces out of a String. GetCodeBlock
 * puts the cursor at the start and GetNextCodeBlock searches on from the cursor, so a call
 * continues where the last successful one stopped; GetCodeBlocks repeats this until the first
 * failure. Names and bodies found this way are cleaned before they are handed out, while
 * GetCodeBlockByName ignores the cursor and returns the bytes between the braces as they stand.
 */
#include "engine/foundation/kesp_codeblock.h"

#include <string>

namespace {

// Every tab becomes a blank.
void TabsToBlanks(String& s) {
    if (!s.mData || !std::memchr(s.mData, '\t', static_cast<std::size_t>(s.mLength))) return;
    std::string bytes(s.mData, static_cast<std::size_t>(s.mLength));
    for (char& c : bytes)
        if (c == '\t') c = ' ';
    s.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
}

// Keeps the bytes 32 to 127 only.
void KeepPrintable(String& s) {
    if (!s.mData) return;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(s.mLength));
    for (int i = 0; i < s.mLength; ++i)
        if (s.mData[i] >= 32) bytes.push_back(s.mData[i]);
    if (static_cast<int>(bytes.size()) != s.mLength) s.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
}

// Code blocks keep ASCII only: both ends lose every control byte, blank and
// byte from 0x80 up.
void TrimNonAscii(String& s) {
    if (!s.mData || s.mLength == 0) return;
    // The cast makes bytes from 0x80 up negative whatever the signedness of char, so one
    // comparison covers them too: 0xA0 becomes -96 and is trimmed.
    auto blank = [](char c) { return static_cast<signed char>(c) <= 32; };
    int first = 0, last = s.mLength;
    while (first < last && blank(s.mData[first])) ++first;
    while (last > first && blank(s.mData[last - 1])) --last;
    // The source lies inside the string's own buffer, so SetBytes has to cope with that.
    if (first > 0 || last < s.mLength) s.SetBytes(s.mData + first, last - first);
}

void CleanName(String& s) {
    TrimNonAscii(s);
    s.RemoveExtraSpaces();
    TabsToBlanks(s);
    KeepPrintable(s);
}

void CleanBody(String& s) {
    TrimNonAscii(s);
    s.RemoveExtraSpaces();
    TabsToBlanks(s);
    // Comments must go before KeepPrintable: a comment ends at a line break, and KeepPrintable
    // drops line breaks, so in the other order the first comment would swallow the rest of the
    // body.
    s.RemoveCodeComments();
    KeepPrintable(s);
}

// The position of the '}' that closes the '{' at open, or -1.
int MatchingBrace(const char* text, int len, int open) {
    // Counts the inner blocks still open: in "a{b{c}d}" with open 1, the brace at 3 raises it to
    // 1, the one at 5 lowers it to 0 and the one at 7 is the result.
    int depth = 0;
    for (int i = open + 1; i < len; ++i) {
        if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}') {
            if (depth == 0) return i;
            --depth;
        }
    }
    return -1;
}

}  // namespace

bool String::GetCodeBlock(String& name, String& body) {
    mCursor = mData;
    mMoreTokens = true;
    return GetNextCodeBlock(name, body);
}

bool String::GetNextCodeBlock(String& name, String& body) {
    // name or body may be this very string, so the text is read from a copy and the cursor's
    // offset is taken before both are freed.
    const String self = *this;
    const char* text = self.c();
    const int len = self.TerminatedLength();
    const long long from = (mCursor && mData) ? mCursor - mData : -1;
    name.Free();
    body.Free();
    if (from < 0 || from >= len) return false;

    int open = static_cast<int>(from);
    while (open < len && text[open] != '{') ++open;
    if (open >= len) return false;
    // The name reaches back to just after the nearest '}' or ';', or to the start of the text: "x;
    // foo {a}" gives "foo" once cleaned.
    int nameStart = open;
    while (nameStart > 0 && text[nameStart - 1] != '}' && text[nameStart - 1] != ';') --nameStart;
    // A block without a name ends the search, so "a{1}{2}" yields one block. The cursor stays put
    // on failure, and name and body are left empty.
    if (nameStart == open) return false;
    const int close = MatchingBrace(text, len, open);
    if (close < 0) return false;

    // The cursor moves only while this string still points at the copy's bytes, since the offset
    // means nothing in another buffer.
    if (mData == self.mData) mCursor = mData + close + 1;
    name.SetBytes(text + nameStart, open - nameStart);
    body.SetBytes(text + open + 1, close - open - 1);
    CleanName(name);
    CleanBody(body);
    return true;
}

// Blocks are added to what out already holds, and the result looks at the whole list, so it is
// also true when out came in filled and no block was found.
bool String::GetCodeBlocks(Array<StringString>& out) {
    mCursor = mData;
    mMoreTokens = true;
    String name, body;
    while (GetNextCodeBlock(name, body)) out.Add(StringString(name, body));
    return out.mSize > 0;
}

String String::GetCodeBlockByName(const String& name) {
    String result;
    const String self = *this;
    const String wanted = name;
    const char* text = self.c();
    const int len = self.TerminatedLength();
    const int n = wanted.TerminatedLength();
    if (n == 0) return result;
    const int at = self.FindI(wanted.c(), 0);
    if (at < 0) return result;
    int open = at + n;
    while (open < len && (static_cast<unsigned char>(text[open]) <= 32 || text[open] == 127)) ++open;
    // Only the first place found is tried: unless a '{' follows it after blanks or control bytes,
    // the result is empty.
    if (open >= len || text[open] != '{') return result;
    const int close = MatchingBrace(text, len, open);
    // The test also covers a missing closing brace, where close is -1.
    if (close > open + 1) result.SetBytes(text + open + 1, close - open - 1);
    return result;
}

// Copies the text up to the first "//", then skips each comment up to its line break. The break
// itself is kept, so "a//b\nc" becomes "a\nc" and the lines stay apart.
void String::RemoveCodeComments() {
    if (!mData || mLength < 2) return;
    int i = 0;
    while (i + 1 < mLength && !(mData[i] == '/' && mData[i + 1] == '/')) ++i;
    if (i + 1 >= mLength) return;
    std::string bytes(mData, static_cast<std::size_t>(i));
    while (i < mLength) {
        if (i + 1 < mLength && mData[i] == '/' && mData[i + 1] == '/') {
            while (i < mLength && mData[i] != '\n' && mData[i] != '\r') ++i;
            continue;
        }
        bytes.push_back(mData[i++]);
    }
    SetBytes(bytes.data(), static_cast<int>(bytes.size()));
}

void String::RemoveExtraSpaces() {
    RemoveLeadingSpaces();
    RemoveTrailingSpaces();
    if (!mData || mLength < 2) return;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(mLength));
    bytes.push_back(mData[0]);
    // Only equal neighbours merge: three line breaks become one, but a blank followed by a tab
    // keeps both.
    for (int i = 1; i < mLength; ++i)
        if (!(mData[i] == mData[i - 1] && mData[i] < 33)) bytes.push_back(mData[i]);
    if (static_cast<int>(bytes.size()) != mLength) SetBytes(bytes.data(), static_cast<int>(bytes.size()));
}

void String::Tokenize(char separator, Array<String>& out) {
    out.Reset();
    for (String token = GetToken(separator); token.TerminatedLength() > 0; token = GetNextToken(separator))
        out.Add(token);
}

void String::TokenizeCode(char separator, Array<String>& out) {
    out.Reset();
    // The end test sees the token before cleaning, so a token that cleans down to nothing is still
    // added, as an empty string.
    for (String token = GetCodeToken(separator); token.TerminatedLength() > 0; token = GetNextCodeToken(separator)) {
        CleanName(token);
        out.Add(token);
    }
}

// Splits each piece at its first '=' and returns the value of the first matching key: "colour=red"
// has a key of 6 bytes and the value "red". A key without a value gives an empty string, just like
// a key that is not found.
String String::GetParam(const String& name, char separator) {
    const String wanted = name;
    for (String piece = GetToken(separator); piece.TerminatedLength() > 0; piece = GetNextToken(separator)) {
        const int n = piece.TerminatedLength();
        const char* eq = static_cast<const char*>(std::memchr(piece.mData, '=', static_cast<std::size_t>(n)));
        const int keyLength = eq ? static_cast<int>(eq - piece.mData) : n;
        if (keyLength == wanted.TerminatedLength() && piece.CompareI(wanted.c(), keyLength) == 0) {
            String value;
            if (eq && eq + 1 < piece.mData + n) value.SetBytes(eq + 1, static_cast<int>(piece.mData + n - (eq + 1)));
            return value;
        }
    }
    return String();
}
