/*
 * Reads elements and single characters out of markup text held in a String, in two dialects that
 * differ in their brackets and in how nested tags are counted. ParseElement and Step do the work
 * for both, and the String members at the end choose the dialect by passing a Brackets constant.
 * Progress is kept in the String's mMarkupPos: a call resumes where the previous one stopped, so
 * repeated calls walk the text. The Get and Tokenize members set it to 0 and then loop over the
 * element reader. Content comes back as raw text, nested tags included.
 */
#include "engine/foundation/kesp_markup.h"

#include <string>

#include "engine/foundation/kesp_sprintf.h"

// ---------------------------------------------------------------------------
// Markup
// ---------------------------------------------------------------------------
namespace {

struct Brackets {
    char open;
    char close;
    // Chooses ParseElement's nesting rule: true counts tags of any name, false only those that
    // repeat the element's own name.
    bool xml;
};
constexpr Brackets kXML{'<', '>', true};
constexpr Brackets kKespML{'[', ']', false};

// Element names are equal when their texts are, ASCII case ignored. Unlike
// CompareI alone, a nameless element (null text) matches an empty name.
bool SameNameI(const String& name, const String& wanted) {
    // The length test rules out a longer name that merely begins with the wanted one: "items"
    // against "item" already fails at 5 == 4.
    const int n = wanted.TerminatedLength();
    return name.TerminatedLength() == n && name.CompareI(wanted.c(), n) == 0;
}

// The markup position clamped into 0 .. len.
int MarkupStart(String& s, int len) {
    // Only a negative position is written back; one past the end is clamped in the return value
    // and stays stored as it was.
    if (s.mMarkupPos < 0) s.mMarkupPos = 0;
    return s.mMarkupPos < len ? s.mMarkupPos : len;
}

// Whether the tag opening at text[at] ends with "/>" (a self-closing tag).
// nextClose caches the first '>' at or after the last search start.
bool OpensSelfClosingTag(const char* text, int len, int at, int& nextClose) {
    // ParseElement asks with a growing at, so a cached '>' at or beyond it is still the first one,
    // and the text is scanned once overall rather than once per tag.
    if (nextClose < at) {
        nextClose = at;
        while (nextClose < len && text[nextClose] != '>') ++nextClose;
    }
    return nextClose < len && nextClose - 1 > at && text[nextClose - 1] == '/';
}

// Strips trailing bytes below 32, so line breaks and tabs before the end tag vanish while spaces
// stay. The unsigned cast keeps bytes from 128 up from comparing as negative and being stripped
// too.
void SetContent(String& content, std::string& bytes) {
    while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) < 32) bytes.pop_back();
    if (bytes.empty())
        content.Free();
    else
        content.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
}

// Finds the next opening tag, collects everything up to its matching end tag and leaves mMarkupPos
// on that end tag's closing bracket, which the next search skips. For "[a]x[b]y[/b][/a]" the name
// is a, the content is x[b]y[/b] and the position is 15. Every false return leaves name and
// content empty.
bool ParseElement(String& s, String& name, String& content, Array<String>* attributes, const Brackets& b) {
    if (attributes) attributes->Reset();
    // A reference of our own keeps the text alive should name or content be s.
    const String self = s;
    const char* text = self.c();
    const int len = self.TerminatedLength();
    int pos = MarkupStart(s, len);
    name.Free();
    content.Free();
    if (pos >= len) return false;

    while (pos < len && text[pos] != b.open) ++pos;
    if (pos >= len) {
        s.mMarkupPos = len;
        return false;
    }
    const int tagStart = ++pos;
    while (pos < len && text[pos] != b.close) ++pos;
    if (pos >= len) {
        s.mMarkupPos = len;
        return false;
    }
    String tag;
    tag.SetBytes(text + tagStart, pos - tagStart);
    // Stored before the self-closing return below, so that such an element, which has no end tag,
    // is still stepped over.
    s.mMarkupPos = ++pos;
    if (tag.ParseXMLTag(name, attributes)) return true;

    const String tagName = name;
    const char* nm = tagName.c();
    const int n = tagName.TerminatedLength();
    std::string bytes;
    int depth = 0;
    bool taken = false;
    int nextClose = -1;
    for (;;) {
        if (pos >= len) {
            ConsoleOut(b.xml ? "PARSEXML Error: End tag (%s) not found." : "PARSEKESPML Error: End tag (%s) not found.",
                       tagName);
            s.mMarkupPos = len;
            name.Free();
            content.Free();
            return false;
        }
        const char c = text[pos];
        // Carriage returns are dropped throughout, line feeds only until the first content byte is
        // taken; later line breaks survive unless SetContent strips them from the end.
        if (c == '\r' || (c == '\n' && !taken)) {
            ++pos;
            continue;
        }
        if (c == b.open) {
            const bool slash = pos + 1 < len && text[pos + 1] == '/';
            // Nested end tags only lower depth here, without a look at their names; the end tag
            // met at depth 0 is the one compared with the element's name.
            if (b.xml) {
                if (!slash) {
                    if (!OpensSelfClosingTag(text, len, pos, nextClose)) ++depth;
                } else if (depth > 0) {
                    --depth;
                } else if (CompI(text + pos + 2, nm, n) && pos + 2 + n < len && text[pos + 2 + n] == b.close) {
                    s.mMarkupPos = pos + 2 + n;
                    SetContent(content, bytes);
                    return true;
                } else {
                    ConsoleOut("PARSEXML Error: Too many closing tags found.");
                    // The position stays on the tag that did not match, whereas a missing end tag
                    // moves it to the end of the text.
                    s.mMarkupPos = pos;
                    name.Free();
                    content.Free();
                    return false;
                }
            } else {
                // Tags with other names are plain content in this dialect. The byte after the name
                // keeps longer names apart: for element b, "[b]" and "[b x]" raise depth, but
                // "[bold]" does not, since an 'o' follows.
                const int at = pos + (slash ? 2 : 1);
                if (CompI(text + at, nm, n)) {
                    const char after = at + n < len ? text[at + n] : 0;
                    if (slash && after == b.close) {
                        if (depth == 0) {
                            s.mMarkupPos = at + n;
                            SetContent(content, bytes);
                            return true;
                        }
                        --depth;
                    } else if (!slash && (after == b.close || after == ' ')) {
                        ++depth;
                    }
                }
            }
        }
        bytes.push_back(c);
        taken = true;
        ++pos;
    }
}

// Moves pos past every comment (open "--" ... "--" close) that starts there.
// A comment that never ends runs to the end of the text.
int SkipComments(const char* text, int len, int pos, const Brackets& b) {
    while (pos + 2 < len && text[pos] == b.open && text[pos + 1] == '-' && text[pos + 2] == '-') {
        // Starting at the first dash lets the opening dashes double as the closing ones, so "[--]"
        // is a complete comment.
        int q = pos + 1;
        while (q + 2 < len && !(text[q] == '-' && text[q + 1] == '-' && text[q + 2] == b.close)) ++q;
        if (q + 2 >= len) return len;
        pos = q + 3;
    }
    return pos;
}

char StepChar(String& s, const char* text, int len, const Brackets& b) {
    int pos = SkipComments(text, len, MarkupStart(s, len), b);
    if (pos >= len) {
        s.mMarkupPos = len;
        return 0;
    }
    s.mMarkupPos = pos + 1;
    return text[pos];
}

// Delivers one piece per call, either a whole tag or the text up to the next open bracket, with
// comments cut out of both: "ab[--x--]c[i]" gives "abc", then "[i]". If only a comment is left, it
// returns true with an empty out and the next call returns false.
bool Step(String& s, String& out, const Brackets& b) {
    const String self = s;
    const char* text = self.c();
    const int len = self.TerminatedLength();
    out.Free();
    if (MarkupStart(s, len) >= len) return false;
    std::string piece;
    char c = StepChar(s, text, len, b);
    if (c == b.open) {
        piece.push_back(c);
        while (s.mMarkupPos < len) {
            c = StepChar(s, text, len, b);
            if (c == 0) break;
            piece.push_back(c);
            if (c == b.close) break;
        }
    } else {
        if (c != 0) piece.push_back(c);
        for (;;) {
            int pos = SkipComments(text, len, s.mMarkupPos, b);
            s.mMarkupPos = pos;
            if (pos >= len || text[pos] == b.open) break;
            piece.push_back(text[pos]);
            s.mMarkupPos = pos + 1;
        }
    }
    if (!piece.empty()) out.SetBytes(piece.data(), static_cast<int>(piece.size()));
    return true;
}

}  // namespace

bool String::ParseXMLTag(String& name, Array<String>* attributes) {
    name.Free();
    if (attributes) attributes->Reset();
    RemoveLeadingSpaces();
    RemoveTrailingSpaces();
    // Has to follow the trimming, since a space behind the slash would hide it.
    const bool closes = mData && mLength > 0 && mData[mLength - 1] == '/';
    String first = GetCodeToken(' ');
    for (;;) {
        String token = GetNextCodeToken(' ');
        int n = token.TerminatedLength();
        if (n == 0) break;
        if (token.mData[n - 1] == '/') --n;
        // A slash standing alone shrinks to length 0 and is not an attribute: "img a=1 /" yields
        // just a=1.
        if (n > 0 && attributes) {
            String attribute;
            attribute.SetBytes(token.mData, n);
            attributes->Add(attribute);
        }
    }
    int n = first.TerminatedLength();
    if (n > 0 && first.mData[n - 1] == '/') --n;
    if (n > 0) name.SetBytes(first.mData, n);
    return closes;
}

bool String::ParseKespMLTag(String& name, Array<String>* attributes) { return ParseXMLTag(name, attributes); }

bool String::ParseXML(String& name, String& content, Array<String>* attributes) {
    return ParseElement(*this, name, content, attributes, kXML);
}

bool String::ParseKespML(String& name, String& content, Array<String>* attributes) {
    return ParseElement(*this, name, content, attributes, kKespML);
}

// Finds top-level elements only, because ParseXML swallows nested ones as content. An element
// without an end tag also ends the search.
String String::GetXML(const String& name) {
    const String wanted = name;
    mMarkupPos = 0;
    String element, content;
    while (ParseXML(element, content))
        if (SameNameI(element, wanted)) return content;
    return String();
}

String String::GetKespML(const String& name) {
    const String wanted = name;
    mMarkupPos = 0;
    String element, content;
    while (ParseKespML(element, content))
        if (SameNameI(element, wanted)) return content;
    return String();
}

// Appends to out without clearing it, and does not keep attributes.
void String::TokenizeXML(Array<StringString>& out) {
    mMarkupPos = 0;
    String element, content;
    while (ParseXML(element, content)) out.Add(StringString(element, content));
}

char String::StepXMLChar() {
    const String& self = *this;
    return StepChar(*this, self.c(), TerminatedLength(), kXML);
}

char String::StepKespMLChar() {
    const String& self = *this;
    return StepChar(*this, self.c(), TerminatedLength(), kKespML);
}

bool String::StepXML(String& out) { return Step(*this, out, kXML); }

bool String::StepKespML(String& out) { return Step(*this, out, kKespML); }
