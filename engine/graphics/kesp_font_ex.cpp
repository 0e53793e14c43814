// Font: formatted text. FontExBytes (glyph codes 1 to 255) carrying inline codes
// after the font's escape character: bold, italic, scale, offset and colour.
// Drawing reads every code; each measuring member reads the subset that its
// callers (the text box and text group widgets) rely on.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/graphics/kesp_font.h"
#include "engine/math/rectcomplex.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

// FontExBytes after the first line break that justified multi-line text handles.
constexpr int kFontExJustifiedTail = 9999;

// A run of formatted bytes.
struct FontExBytes {
    const unsigned char* t = nullptr;
    int n = 0;
};

FontExBytes BytesOf(const String& text) {
    const char* c = text.c();
    return FontExBytes{reinterpret_cast<const unsigned char*>(c), static_cast<int>(std::strlen(c))};
}

// The bytes after the line break at index at: at most kFontExJustifiedTail of them.
FontExBytes After(FontExBytes s, int at) {
    const int rest = s.n - at - 1;
    return FontExBytes{s.t + at + 1, rest > kFontExJustifiedTail ? kFontExJustifiedTail : rest};
}

inline int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

inline bool FontExIsBreak(int c) { return c == 10 || c == 13; }

// One number of a group, in decimal; false (and 0) when it is empty. A
// number that cannot be read or is not finite reads as 0.
bool FontExReadNumber(const unsigned char* b, const unsigned char* e, float& value) {
    value = 0.0f;
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    if (b == e) return false;
    if (*b == '+') ++b;
    float v = 0.0f;
    const std::from_chars_result r =
        std::from_chars(reinterpret_cast<const char*>(b), reinterpret_cast<const char*>(e), v);
    if (r.ec == std::errc() && std::isfinite(v)) value = v;
    return true;
}

// The group whose '(' is at open: it runs to the first ')' or to the end of
// the text. Its first max comma-separated numbers go to values (given[k]
// tells whether number k was written); returns the index after the group.
int ReadGroup(FontExBytes s, int open, float* values, bool* given, int max) {
    for (int k = 0; k < max; ++k) {
        values[k] = 0.0f;
        given[k] = false;
    }
    int start = open + 1;
    int k = 0;
    for (int i = open + 1;; ++i) {
        const bool end = i >= s.n || s.t[i] == ')';
        if (end || s.t[i] == ',') {
            if (k < max) given[k] = FontExReadNumber(s.t + start, s.t + std::min(i, s.n), values[k]);
            ++k;
            start = i + 1;
            if (end) return i < s.n ? i + 1 : s.n;
        }
    }
}

int SkipGroup(FontExBytes s, int open) { return ReadGroup(s, open, nullptr, nullptr, 0); }

inline bool GroupAt(FontExBytes s, int at) { return at < s.n && s.t[at] == '('; }

// The end of a colour code whose escape is at i: "[digit]" (the ']' may be
// missing), a group, or the two bytes alone.
int ColourEnd(FontExBytes s, int i) {
    const int after = i + 2;
    if (after < s.n && s.t[after] == '[') {
        const int digit = after + 1;
        if (digit >= s.n) return s.n;
        int end = digit + 1;
        if (end < s.n && s.t[end] == ']') ++end;
        return end;
    }
    if (GroupAt(s, after)) return SkipGroup(s, after);
    return after;
}

// Which codes a measuring member reads with their arguments; any other code
// is two bytes.
struct CodeRules {
    bool anyCase;       // the letter's case is ignored
    bool scale;         // s reads its scale
    bool offset;        // o's group is skipped
    bool colour;        // c's argument is skipped
    bool secondOffset;  // a group right after o's group is skipped too
};

constexpr CodeRules kJustifyLine{false, true, true, true, false};
constexpr CodeRules kJustifyBlock{false, true, false, true, false};
constexpr CodeRules kWidth{true, true, true, true, true};
constexpr CodeRules kBounding{true, true, true, true, true};
constexpr CodeRules kHotArea{true, true, true, true, false};
constexpr CodeRules kWrap{false, false, false, true, false};
constexpr CodeRules kUnformat{true, true, true, true, true};

// The index after the code whose escape is at i; an escape as the last byte
// ends the text. An s code read with its group sets scale.
int SkipCode(FontExBytes s, int i, const CodeRules& rules, float& scale) {
    if (i + 1 >= s.n) return s.n;
    const int letter = rules.anyCase ? Lower(s.t[i + 1]) : s.t[i + 1];
    const int after = i + 2;
    if (letter == 's' && rules.scale) {
        if (!GroupAt(s, after)) return after;
        bool given;
        return ReadGroup(s, after, &scale, &given, 1);
    }
    if (letter == 'o' && rules.offset) {
        if (!GroupAt(s, after)) return after;
        const int end = SkipGroup(s, after);
        return rules.secondOffset && GroupAt(s, end) ? SkipGroup(s, end) : end;
    }
    if (letter == 'c' && rules.colour) return ColourEnd(s, i);
    return after;
}

inline float FontExAdvance(const Font::Character* g) { return g ? g->mAdvance : 0.0f; }

// p's kerning before c (nothing when p is 0).
float KernOf(Font& font, int p, int c) {
    if (p <= 0) return 0.0f;
    const Font::Character* before = font.GetCharacterPtr(p, false);
    return before ? before->Kern(c) : 0.0f;
}

// c's advance and the extra spacing.
float StepOf(Font& font, int c) { return FontExAdvance(font.GetCharacterPtr(c, false)) + font.mExtraSpacing; }

inline float LineStep(Font& font, int c) {
    return c == 10 ? font.mLineHeight + 1.0f : 2.0f * (font.mLineHeight + 1.0f) + font.mParagraphGap;
}

float JustifyWidthEX(Font& font, FontExBytes s, int& breakPos) {
    breakPos = -1;
    const unsigned char escape = static_cast<unsigned char>(font.mFormatEscape);
    float scale = 1.0f;
    int p = 0;
    if (!font.mJustifyAsBlock) {
        float sum = 0.0f;
        for (int i = 0; i < s.n;) {
            const int c = s.t[i];
            if (c == escape) {
                i = SkipCode(s, i, kJustifyLine, scale);
                continue;
            }
            if (FontExIsBreak(c)) {
                breakPos = i;
                return sum;
            }
            sum += KernOf(font, p, c) * scale;
            sum += StepOf(font, c) * scale;
            p = c;
            ++i;
        }
        return sum;
    }
    float widest = 0.0f;
    float line = 0.0f;
    for (int i = 0; i < s.n;) {
        const int c = s.t[i];
        if (c == escape) {
            i = SkipCode(s, i, kJustifyBlock, scale);
            continue;
        }
        if (FontExIsBreak(c)) {
            breakPos = i;
            line = 0.0f;
        }
        line += KernOf(font, p, c) * scale;
        line += StepOf(font, c) * scale;
        p = c;
        widest = std::max(widest, line);
        ++i;
    }
    return widest;
}

// One run drawn from (x, y) with fresh formatting state.
void DrawFormatted(Font& font, FontExBytes s, float x, float y) {
    SpriteGraphics& g = GetSpriteGraphics();
    g.PushTranslate();
    if (gSharpenFonts) {
        const KespPoint t = g.GetTranslation();
        g.SetTranslation(KespPoint(std::trunc(t.x), std::trunc(t.y)));
    }
    const Color callerColor = g.GetColor();
    const bool callerFilter = g.GetFilter();
    const float slant = font.mLineHeight * font.mItalicSlant;
    const unsigned char escape = static_cast<unsigned char>(font.mFormatEscape);
    KespPoint pen(std::trunc(x), std::trunc(y));
    const float x0 = pen.x;
    bool bold = false;
    bool italic = false;
    float scale = 1.0f;
    KespPoint offset;
    int p = 0;
    for (int i = 0; i < s.n;) {
        const int c = s.t[i];
        if (FontExIsBreak(c)) {
            pen.y += LineStep(font, c);
            pen.x = x0;
            ++i;
            continue;
        }
        if (c == escape) {
            if (i + 1 >= s.n) break;
            const int letter = Lower(s.t[i + 1]);
            int after = i + 2;
            const bool group = GroupAt(s, after);
            if (letter == 'b') {
                bold = !bold;
            } else if (letter == 'i') {
                italic = !italic;
            } else if (letter == 's') {
                if (group) {
                    bool given;
                    after = ReadGroup(s, after, &scale, &given, 1);
                }
                g.Filter(scale != 1.0f ? true : callerFilter);
            } else if (letter == 'o') {
                if (group) {
                    float v[2];
                    bool given[2];
                    after = ReadGroup(s, after, v, given, 2);
                    offset = KespPoint(v[0], v[1]);
                }
            } else if (letter == 'c') {
                after = ColourEnd(s, i);
                if (after > i + 2 && s.t[i + 2] == '[') {
                    // A palette entry; a character that is no digit, or an
                    // entry the palette lacks, leaves the colour as it is.
                    const int entry = i + 3 < s.n ? s.t[i + 3] - '0' : -1;
                    if (entry >= 0 && entry <= 9 && entry < font.mPalette.mSize) g.SetColor(font.mPalette.mData[entry]);
                } else if (group) {
                    float v[4];
                    bool given[4];
                    ReadGroup(s, i + 2, v, given, 4);
                    g.SetColor(Color(v[0], v[1], v[2], given[3] ? v[3] : 1.0f));
                } else {
                    g.SetColor(callerColor);
                }
            }
            i = after;
            continue;
        }
        Font::Character* glyph = font.GetCharacterPtr(c, false);
        pen.x += KernOf(font, p, c) * scale;
        if (glyph && glyph->mSprite.IsLoaded()) {
            if (!bold && !italic) {
                glyph->mSprite.DrawScaled(glyph->mOffset.x * scale + offset.x + pen.x,
                                          glyph->mOffset.y * scale + offset.y + pen.y, scale);
            } else {
                QuadT<KespPoint> quad = glyph->mSprite.mDrawQuad;
                if (italic) {
                    quad[0].x += slant;
                    quad[1].x += slant;
                    quad[2].x -= slant;
                    quad[3].x -= slant;
                }
                if (scale != 0.0f) {
                    const KespPoint mid((quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4.0f,
                                        (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4.0f);
                    for (int k = 0; k < 4; ++k)
                        quad[k] = KespPoint(mid.x + (quad[k].x - mid.x) * scale, mid.y + (quad[k].y - mid.y) * scale);
                }
                QuadT<KespPoint> uv = glyph->mSprite.mTextureQuad;
                g.PushTranslate();
                const KespPoint t = g.GetTranslation();
                g.SetTranslation(
                    KespPoint(t.x + glyph->mOffset.x + pen.x + offset.x, t.y + glyph->mOffset.y + pen.y + offset.y));
                g.SetTexture(glyph->mSprite.mTexture);
                if (bold) {
                    for (int pass = 0; pass < font.mBoldPasses; ++pass) {
                        g.DrawTexturedQuad(quad, uv);
                        const KespPoint at = g.GetTranslation();
                        g.SetTranslation(KespPoint(at.x + 1.0f, at.y));
                    }
                } else {
                    g.Filter(true);
                    g.DrawTexturedQuad(quad, uv);
                    g.Filter(callerFilter);
                }
                g.PopTranslate();
            }
        }
        pen.x += StepOf(font, c) * scale;
        p = c;
        ++i;
    }
    gFontDrawPos = pen;
    g.SetColor(callerColor);
    g.Filter(callerFilter);
    g.PopTranslate();
}

// Justified text is laid out line by line, each line by itself with fresh
// formatting state; the step between lines is always one line.
void DrawRangeEX(Font& font, FontExBytes s, float x, float y) {
    while (font.mJustify != 1) {
        int breakPos;
        float w = JustifyWidthEX(font, s, breakPos);
        if (font.mJustify == 0) w *= 0.5f;
        if (breakPos == -1 || font.mJustifyAsBlock) {
            x -= w;
            break;
        }
        DrawRangeEX(font, FontExBytes{s.t, breakPos}, x, y);
        y += font.mLineHeight + 1.0f;
        s = After(s, breakPos);
    }
    DrawFormatted(font, s, x, y);
}

KespRect BoundingRangeEX(Font& font, FontExBytes s, float x, float y, int justify) {
    KespRect r(x, y - font.mCharHeight, 1.0f, 1.0f);
    if (justify != 1) {
        int breakPos;
        const float w = JustifyWidthEX(font, s, breakPos);
        if (breakPos == -1 || font.mJustifyAsBlock) {
            x -= justify == 0 ? w * 0.5f : w;
        } else {
            // The union of the lines, each measured by itself, and of the
            // starting rectangle of each part that still held a break.
            KespRect all = r;
            for (;;) {
                all = all.Union(BoundingRangeEX(font, FontExBytes{s.t, breakPos}, x, y, justify));
                y += font.mLineHeight + 1.0f;
                s = After(s, breakPos);
                JustifyWidthEX(font, s, breakPos);
                if (breakPos == -1) return all.Union(BoundingRangeEX(font, s, x, y, justify));
                all = all.Union(KespRect(x, y - font.mCharHeight, 1.0f, 1.0f));
            }
        }
    }
    const unsigned char escape = static_cast<unsigned char>(font.mFormatEscape);
    float pen = x;
    float scale = 1.0f;
    int p = 0;
    for (int i = 0; i < s.n;) {
        const int c = s.t[i];
        if (c == escape) {
            i = SkipCode(s, i, kBounding, scale);
            continue;
        }
        ++i;
        if (FontExIsBreak(c)) {
            y += LineStep(font, c);
            pen = x;
            continue;
        }
        pen += KernOf(font, p, c);
        pen += StepOf(font, c) * scale;
        p = c;
        r.w = std::max(r.w, pen - x);
    }
    r.h = y - r.y;
    r.x = x;
    return r;
}

void HotAreaRangeEX(Font& font, FontExBytes s, RectComplex& area, int from, int to, KespPoint pos) {
    float lineStart = pos.x;
    for (;;) {
        if (to < 0 || from > s.n) return;
        if (font.mJustify == 1) break;
        int breakPos;
        const float w = JustifyWidthEX(font, s, breakPos);
        if (breakPos == -1 || font.mJustifyAsBlock) {
            lineStart = pos.x - (font.mJustify == 0 ? w * 0.5f : w);
            break;
        }
        HotAreaRangeEX(font, FontExBytes{s.t, breakPos}, area, from, to, pos);
        pos.y += font.mLineHeight + 1.0f;
        s = After(s, breakPos);
        from -= breakPos + 1;
        to -= breakPos + 1;
    }
    const int last = std::min(to, s.n - 1);
    from = std::max(from, 0);

    // The marks reach from the highest to the lowest corner of the marked
    // bytes' drawing quads, codes included.
    float top = -font.mCharHeight;
    float bottom = -9999.0f;
    for (int i = from; i <= last; ++i) {
        if (const Font::Character* glyph = font.GetCharacterPtr(s.t[i], false)) {
            for (int k = 0; k < 4; ++k) {
                top = std::min(top, glyph->mSprite.mDrawQuad[k].y);
                bottom = std::max(bottom, glyph->mSprite.mDrawQuad[k].y);
            }
        }
    }
    const float h = bottom - top;

    const unsigned char escape = static_cast<unsigned char>(font.mFormatEscape);
    KespPoint pen(lineStart, pos.y);
    float scale = 1.0f;
    int p = 0;
    for (int i = 0; i < s.n;) {
        const int c = s.t[i];
        if (c == escape) {
            i = SkipCode(s, i, kHotArea, scale);
            continue;
        }
        if (FontExIsBreak(c)) {
            pen.y += LineStep(font, c);
            pen.x = lineStart;
            ++i;
            continue;
        }
        const Font::Character* glyph = font.GetCharacterPtr(c, false);
        pen.x += KernOf(font, p, c) * scale;
        if (i >= from && i <= last) area.Add(pen.x, pen.y - font.mCharHeight, FontExAdvance(glyph), h);
        p = c;
        pen.x += StepOf(font, c) * scale;
        ++i;
    }
}

}  // namespace

void Font::DrawEX(String text, float x, float y) { DrawRangeEX(*this, BytesOf(text), x, y); }

float Font::GetJustifyWidthEX(String text, int& breakPos) { return JustifyWidthEX(*this, BytesOf(text), breakPos); }

float Font::WidthEX(String text) {
    const FontExBytes s = BytesOf(text);
    const unsigned char escape = static_cast<unsigned char>(mFormatEscape);
    float widest = 0.0f;
    float line = 0.0f;
    float scale = 1.0f;
    int p = 0;
    for (int i = 0; i < s.n;) {
        const int c = s.t[i];
        if (c == escape) {
            i = SkipCode(s, i, kWidth, scale);
            continue;
        }
        if (FontExIsBreak(c)) line = 0.0f;
        line += KernOf(*this, p, c) * scale;
        line += StepOf(*this, c) * scale;
        p = c;
        widest = std::max(widest, line);
        ++i;
    }
    return widest;
}

KespRect Font::GetBoundingRectEX(StringUTF8 text, float x, float y, int justify) {
    return BoundingRangeEX(*this, BytesOf(text), x, y, justify);
}

void Font::GetHotAreaEX(String text, RectComplex& area, int from, int to, KespPoint pos) {
    HotAreaRangeEX(*this, BytesOf(text), area, from, to, pos);
}

String Font::WrapEX(String text, float width) {
    const FontExBytes in = BytesOf(text);
    std::string s(reinterpret_cast<const char*>(in.t), static_cast<size_t>(in.n));
    const unsigned char escape = static_cast<unsigned char>(mFormatEscape);
    const auto at = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    float w = 0.0f;
    size_t lastBreak = 0;
    bool justBroke = false;
    // The first glyph of a line always fits, so that every line keeps at
    // least one byte however narrow the width.
    bool lineEmpty = true;
    size_t lineStart = 0;
    size_t i = 0;
    while (i < s.size()) {
        const int c = at(i);
        if (c == escape) {
            float unused = 1.0f;
            const FontExBytes view{reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size())};
            i = static_cast<size_t>(SkipCode(view, static_cast<int>(i), kWrap, unused));
            continue;
        }
        if (c == ' ' && justBroke) {
            s.erase(i, 1);
            continue;
        }
        const float d = StepOf(*this, c);
        justBroke = false;
        const bool lineBreak = FontExIsBreak(c);
        if (lineBreak) w = 0.0f;
        if (w + d <= width || lineBreak || lineEmpty) {
            w += d;
            ++i;
            lineEmpty = lineBreak;
            if (lineBreak) lineStart = i;
            continue;
        }
        // The line is full at i: look back, not past the last break made nor
        // into an earlier line, for a space or a hyphen.
        size_t found = std::string::npos;
        for (size_t j = i; j > lastBreak + 1;) {
            --j;
            if (FontExIsBreak(at(j))) break;
            if (at(j) == ' ' || at(j) == '-') {
                found = j;
                break;
            }
        }
        if (found == std::string::npos && (c == ' ' || c == '-')) found = i;
        justBroke = true;
        w = d;
        lineEmpty = true;
        if (found != std::string::npos) {
            s[found] = '\n';
            lastBreak = found;
            i = found + 1;
            lineStart = i;
            continue;
        }
        // No break opportunity: split the word, moving the byte before the
        // overflowing one to the next line unless it begins the line.
        const size_t split = i >= 2 && i - 1 > lineStart ? i - 1 : i;
        s.insert(split, "-\n");
        lastBreak = i;
        i = split + 1;
    }
    return String(s.c_str());
}

String Font::Unformat(StringUTF8 text) {
    const FontExBytes s = BytesOf(text);
    const unsigned char escape = static_cast<unsigned char>(mFormatEscape);
    std::string out;
    out.reserve(static_cast<size_t>(s.n));
    float scale = 1.0f;
    for (int i = 0; i < s.n;) {
        if (s.t[i] == escape) {
            i = SkipCode(s, i, kUnformat, scale);
            continue;
        }
        out.push_back(static_cast<char>(s.t[i]));
        ++i;
    }
    return String(out.c_str());
}
