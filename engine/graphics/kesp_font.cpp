// Font: glyph pages, loading, and the drawing, measuring and wrapping of
// UTF-8 text.

#include "engine/graphics/kesp_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/math/rectcomplex.h"
#include "engine/sprites/sprite_graphics.h"

KespPoint gFontDrawPos;
bool gSharpenFonts = true;

namespace {

constexpr int kPageSize = 1024;
constexpr int kMaxCode = 0x10FFFF;
// FontBytes after the first line break that justified multi-line text handles.
constexpr int kFontJustifiedTail = 9999;

inline bool IsContinuation(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0xBF;
}

inline bool FontIsBreak(int c) { return c == 10 || c == 13; }

// The code point at p (stopping at end), moving p past it; 0 at the end. The
// same reading as StringUTF8: up to five continuation bytes, lead bytes not
// checked.
inline int NextCode(const char*& p, const char* end) {
    if (p >= end) return 0;
    uint32_t acc = static_cast<unsigned char>(*p);
    const char* q = p + 1;
    int extra = 0;
    while (extra < 5 && q < end && IsContinuation(*q)) {
        acc = (acc << 6) + static_cast<unsigned char>(*q);
        ++q;
        ++extra;
    }
    p = q;
    return static_cast<int>(acc - gOffsetsFromUTF8[extra]);
}

// The text's bytes up to its first NUL.
inline void FontBytes(const StringUTF8& text, const char*& begin, const char*& end) {
    begin = text.c();
    end = begin + std::strlen(begin);
}

// The end of the part after a justified text's first line break: at most
// kFontJustifiedTail bytes.
inline const char* TailEnd(const char* begin, const char* end) {
    return end - begin > kFontJustifiedTail ? begin + kFontJustifiedTail : end;
}

inline float FontAdvance(const Font::Character* g) { return g ? g->mAdvance : 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and glyphs
// ---------------------------------------------------------------------------

Font::Font() {
    for (int i = 0; i < 10; ++i) {
        Color color;
        mPalette[i] = color.Spectrum(i);
    }
}

Font::~Font() = default;

SmartPointer<Font::Character> Font::CreateCharacter(int c) {
    if (c < 0 || c > kMaxCode) return SmartPointer<Character>();
    if (mLowChar == -1 || mLowChar > c) mLowChar = c;
    if (mHighChar == -1 || mHighChar < c) mHighChar = c;
    SmartPointer<Charset>& page = mCharset[c / kPageSize];
    if (page.IsNull()) page = SmartPointer<Charset>(new Charset);
    // Fonts are read in code order: the slots grow by doubling, not one by one.
    Array<SmartPointer<Character>>& slots = page->mCharacter;
    const int index = c % kPageSize;
    if (index >= slots.mSize) slots.GuaranteeSize(std::min(kPageSize, std::max(index + 1, 2 * slots.mSize)), false);
    SmartPointer<Character>& slot = slots.mData[index];
    if (slot.IsNull()) slot = SmartPointer<Character>(new Character);
    return slot;
}

namespace {

// The slot of c when its page and slot exist (no range check), else null.
SmartPointer<Font::Character>* FindSlot(Array<SmartPointer<Font::Charset>>& pages, int c) {
    if (c < 0 || c > kMaxCode) return nullptr;
    const int page = c / kPageSize;
    if (page >= pages.mSize) return nullptr;
    Font::Charset* set = pages.mData[page].Get();
    if (!set) return nullptr;
    const int slot = c % kPageSize;
    if (slot >= set->mCharacter.mSize) return nullptr;
    SmartPointer<Font::Character>* found = &set->mCharacter.mData[slot];
    return found->IsNull() ? nullptr : found;
}

}  // namespace

SmartPointer<Font::Character> Font::GetCharacter(int c) {
    if (mLowChar >= 0 && c >= mLowChar && c <= mHighChar)
        if (SmartPointer<Character>* slot = FindSlot(mCharset, c)) return *slot;
    return mFallback;
}

Font::Character* Font::GetCharacterPtr(int c, bool create) {
    if (mLowChar >= 0 && c >= mLowChar && c <= mHighChar)
        if (SmartPointer<Character>* slot = FindSlot(mCharset, c)) return slot->Get();
    if (create) {
        if (Character* made = CreateCharacter(c).Get()) return made;
    }
    return mFallback.Get();
}

SmartPointer<Font::Character>& Font::GetCharacterRef(int c) {
    if (SmartPointer<Character>* slot = FindSlot(mCharset, c)) return *slot;
    return mFallback;
}

bool Font::IsChar(int c) {
    if (c == 32) return true;
    return mLowChar >= 0 && c >= mLowChar && c <= mHighChar && FindSlot(mCharset, c) != nullptr;
}

void Font::CopyCharacter(int from, int to) {
    if (!IsChar(from)) return;
    Character* source = GetCharacterPtr(from, false);
    SmartPointer<Character> target = CreateCharacter(to);
    if (!source || target.IsNull()) return;
    target->mOffset = source->mOffset;
    target->mAdvance = source->mAdvance;
    target->mSprite = source->mSprite;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void Font::ReadRecord(IOBuffer& stream, const std::function<void(Sprite&)>& readSprite) {
    const float lineHeight = stream.ReadFloat();
    mCharHeight = lineHeight;
    mLineHeight = lineHeight;
    const float spaceAdvance = stream.ReadFloat();
    CreateCharacter(32)->mAdvance = spaceAdvance;
    stream.ReadFloat();

    // Kerning: (code, next, amount) until (0, 0). A code that is not a
    // valid code point (0 or negative), or a negative next, is dropped.
    for (;;) {
        const int code = stream.ReadShort();
        const int next = stream.ReadShort();
        if (code == 0 && next == 0) break;
        const float amount = stream.ReadFloat();
        if (code <= 0 || next < 0) continue;
        CreateCharacter(code)->mKern[next] = amount;
    }

    // Glyphs until code 0. An entry with a negative code is read (so the
    // stream stays in step) and dropped.
    for (;;) {
        const int code = stream.ReadShort();
        if (code == 0) break;
        const float advance = stream.ReadFloat();
        const float offsetX = stream.ReadFloat();
        const float offsetY = stream.ReadFloat();
        if (code < 0) {
            Sprite dropped;
            readSprite(dropped);
            continue;
        }
        SmartPointer<Character> glyph = CreateCharacter(code);
        glyph->mAdvance = advance;
        glyph->mOffset = KespPoint(offsetX, offsetY);
        readSprite(glyph->mSprite);
        if (code == 63 && mFallback.IsNull()) mFallback = glyph;
    }
    if (mFallback.IsNull()) mFallback = SmartPointer<Character>(new Character);
}

void Font::BundleLoad(char, Array<int>& pages, IOBuffer& stream) {
    ReadRecord(stream, [&](Sprite& sprite) { sprite.BundleLoad(0, pages, stream); });
}

void Font::ManualLoad(int texture, IOBuffer& stream) {
    ReadRecord(stream, [&](Sprite& sprite) { sprite.ManualLoad(texture, stream); });
}

void Font::ManualLoad(int c, Sprite& sprite, KespPoint offset) {
    ManualLoad(c, sprite, offset, static_cast<float>(sprite.mWidth));
}

void Font::ManualLoad(int c, Sprite& sprite, KespPoint offset, float advance) {
    SmartPointer<Character> glyph = CreateCharacter(c);
    if (glyph.IsNull()) return;
    glyph->mSprite.ManualLoad(sprite);
    glyph->mAdvance = advance;
    glyph->mOffset = offset;
    if (c == 63 && mFallback.IsNull()) mFallback = glyph;
}

void Font::SetupCharacter(int c, int advance, KespPoint offset, int texture, KespRect rect, int width, int height,
                          float drawWidth, float drawHeight, float drawOffsetX, float drawOffsetY) {
    SmartPointer<Character> glyph = CreateCharacter(c);
    if (glyph.IsNull()) return;
    glyph->mSprite.ManualLoad(texture, rect, width, height, drawWidth, drawHeight, drawOffsetX, drawOffsetY, false);
    glyph->mAdvance = static_cast<float>(advance);
    glyph->mOffset = offset;
    if (c == 63 && mFallback.IsNull()) mFallback = glyph;
}

void Font::AddKerningPair(String pair, float amount) {
    if (pair.TerminatedLength() < 2) return;
    const int first = static_cast<unsigned char>(pair.c()[0]);
    const int second = static_cast<unsigned char>(pair.c()[1]);
    if (first == 0 || second == 0 || first >= 128 || second >= 128) return;
    CreateCharacter(first)->mKern[second] = amount;
}

void Font::PointLowercaseAtUppercase() {
    for (int upper = 'A'; upper <= 'Z'; ++upper) {
        SmartPointer<Character> glyph = GetCharacterRef(upper);
        GetCharacterRef(upper - 'A' + 'a') = glyph;
    }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

KespPoint Font::GetLastFontDrawPos() { return gFontDrawPos; }

float Font::Step(int p, int c) {
    float step = 0.0f;
    if (p > 0)
        if (Character* before = GetCharacterPtr(p, false)) step += before->Kern(c);
    step += FontAdvance(GetCharacterPtr(c, false)) + mExtraSpacing;
    return step;
}

void Font::Draw(StringUTF8 text, float x, float y) {
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    DrawRange(begin, end, x, y);
}

void Font::DrawRange(const char* begin, const char* end, float x, float y) {
    while (mJustify != 1) {
        int breakPos, breakCode;
        float w = JustifyWidth(begin, end, breakPos, breakCode);
        if (mJustify == 0) w *= 0.5f;
        if (breakPos == -1 || mJustifyAsBlock) {
            x -= w;
            break;
        }
        // Line by line, each justified by itself: the first line, then the
        // rest (at most kFontJustifiedTail bytes of it) the same way.
        DrawRange(begin, begin + breakPos, x, y);
        y += mLineHeight + 1.0f;
        if (breakCode == 13) y += mLineHeight + 1.0f + mParagraphGap;
        begin += breakPos + 1;
        end = TailEnd(begin, end);
    }
    SpriteGraphics& graphics = GetSpriteGraphics();
    graphics.PushTranslate();
    if (gSharpenFonts) {
        const KespPoint t = graphics.GetTranslation();
        graphics.SetTranslation(KespPoint(std::trunc(t.x), std::trunc(t.y)));
    }
    x = std::trunc(x);
    y = std::trunc(y);
    KespPoint pen(x, y);
    Character* previous = nullptr;
    int p = 0;
    for (const char* at = begin; at < end;) {
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) {
            pen.y += c == 10 ? mLineHeight + 1.0f : 2.0f * (mLineHeight + 1.0f) + mParagraphGap;
            pen.x = x;
            p = c;
            previous = GetCharacterPtr(c, false);
            continue;
        }
        Character* glyph = GetCharacterPtr(c, false);
        if (p > 0 && previous) pen.x += previous->Kern(c);
        if (glyph) {
            const KespPoint at(pen.x + glyph->mOffset.x, pen.y + glyph->mOffset.y);
            if (!(mDrawHook && mDrawHook(c, at, glyph))) glyph->mSprite.Center(at);
        }
        pen.x += FontAdvance(glyph) + mExtraSpacing;
        p = c;
        previous = glyph;
    }
    gFontDrawPos = pen;
    graphics.PopTranslate();
}

// ---------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------

float Font::GetJustifyWidth(StringUTF8 text, int& breakPos, int& breakCode) {
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    return JustifyWidth(begin, end, breakPos, breakCode);
}

float Font::JustifyWidth(const char* begin, const char* end, int& breakPos, int& breakCode) {
    breakPos = -1;
    breakCode = 0;
    int p = 0;
    if (!mJustifyAsBlock) {
        float sum = 0.0f;
        for (const char* at = begin; at < end;) {
            const int offset = static_cast<int>(at - begin);
            const int c = NextCode(at, end);
            if (FontIsBreak(c)) {
                breakPos = offset;
                breakCode = c;
                return sum;
            }
            sum += Step(p, c);
            p = c;
        }
        return sum;
    }
    float widest = 0.0f;
    float line = 0.0f;
    for (const char* at = begin; at < end;) {
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) {
            if (breakPos == -1) {
                breakPos = static_cast<int>(at - begin);
                breakCode = c;
            }
            line = 0.0f;
        }
        line += Step(p, c);
        p = c;
        widest = std::max(widest, line);
    }
    return widest;
}

float Font::Width(StringUTF8 text) { return Width(text, -1); }

float Font::Width(StringUTF8 text, int n) {
    if (n == 0) return 0.0f;
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    float widest = 0.0f;
    float line = 0.0f;
    int p = 0;
    int count = 0;
    for (const char* at = begin; at < end && (n < 0 || count < n); ++count) {
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) {
            line = 0.0f;
        } else {
            line += Step(p, c);
            widest = std::max(widest, line);
        }
        p = c;
    }
    return widest;
}

namespace {

// Height of the first n code points (all when n < 0) under the line-break rules.
float MeasureHeight(const char* begin, const char* end, int n, float lineHeight, float gap) {
    float h = lineHeight;
    int previous = 0;
    bool sawReturn = false;
    int count = 0;
    for (const char* at = begin; at < end && (n < 0 || count < n); ++count) {
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) {
            if (previous == 13)
                h += 2.0f * (lineHeight + 1.0f) + gap;
            else if (previous == 10)
                h += lineHeight + 1.0f;
            if (c == 13) sawReturn = true;
        } else {
            if (FontIsBreak(previous)) {
                h += lineHeight + 1.0f;
                if (sawReturn) h += lineHeight + 1.0f + gap;
            }
            sawReturn = false;
        }
        previous = c;
    }
    return h;
}

}  // namespace

float Font::Height(StringUTF8 text) {
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    return MeasureHeight(begin, end, -1, mLineHeight, mParagraphGap);
}

float Font::Height(StringUTF8 text, int n) {
    if (n <= 0) return mLineHeight;
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    return MeasureHeight(begin, end, n, mLineHeight, 0.0f);
}

KespPoint Font::Size(StringUTF8 text) { return KespPoint(Width(text), Height(text)); }

KespPoint Font::CharacterPos(StringUTF8 text, int n) {
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    KespPoint pen;
    int p = 0;
    int count = 0;
    for (const char* at = begin; at < end && count < n; ++count) {
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) {
            pen.y += c == 10 ? mLineHeight + 1.0f : 2.0f * (mLineHeight + 1.0f) + mParagraphGap;
            pen.x = 0.0f;
        } else {
            if (p > 0)
                if (Character* before = GetCharacterPtr(p, false)) pen.x += before->Kern(c);
            pen.x += FontAdvance(GetCharacterPtr(c, false)) + mExtraSpacing;
        }
        p = c;
    }
    return pen;
}

KespRect Font::GetBoundingRect(StringUTF8 text, float x, float y, int justify) {
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    return BoundingRange(begin, end, x, y, justify);
}

KespRect Font::BoundingRange(const char* begin, const char* end, float x, float y, int justify) {
    KespRect r(x, y - mCharHeight, 1.0f, 1.0f);
    if (justify != 1) {
        int breakPos, breakCode;
        const float w = JustifyWidth(begin, end, breakPos, breakCode);
        if (breakPos == -1 || mJustifyAsBlock) {
            x -= justify == 0 ? w * 0.5f : w;
        } else {
            // The union of the lines, each measured by itself, and of the
            // starting rectangle of each part that still held a break.
            KespRect all = r;
            for (;;) {
                all = all.Union(BoundingRange(begin, begin + breakPos, x, y, justify));
                y += mLineHeight + 1.0f;
                if (breakCode == 13) y += mLineHeight + 1.0f + mParagraphGap;
                begin += breakPos + 1;
                end = TailEnd(begin, end);
                JustifyWidth(begin, end, breakPos, breakCode);
                if (breakPos == -1) return all.Union(BoundingRange(begin, end, x, y, justify));
                all = all.Union(KespRect(x, y - mCharHeight, 1.0f, 1.0f));
            }
        }
    }
    float pen = x;
    int p = 0;
    for (const char* at = begin; at < end;) {
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) {
            y += c == 10 ? mLineHeight + 1.0f : 2.0f * (mLineHeight + 1.0f) + mParagraphGap;
            pen = x;
        }
        pen += Step(p, c);
        p = c;
        r.w = std::max(r.w, pen - x);
    }
    r.h = y - r.y;
    r.x = x;
    return r;
}

KespRect Font::InkRect(StringUTF8 text, float x, float y) {
    bool any = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    DrawHook kept = std::move(mDrawHook);
    const KespPoint pen = gFontDrawPos;
    mDrawHook = [&](int, KespPoint at, Character* glyph) {
        for (const KespPoint& c : glyph->mSprite.mDrawQuad.corner) {
            const float px = at.x + c.x, py = at.y + c.y;
            if (!any) {
                left = right = px;
                top = bottom = py;
                any = true;
            }
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
        return true;
    };
    Draw(text, x, y);
    mDrawHook = std::move(kept);
    gFontDrawPos = pen;
    return any ? KespRect(left, top, right - left, bottom - top) : KespRect(x, y, 0.0f, 0.0f);
}

void Font::GetHotArea(StringUTF8 text, RectComplex& area, int from, int to, KespPoint pos) {
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    HotAreaRange(begin, end, area, from, to, pos);
}

void Font::HotAreaRange(const char* begin, const char* end, RectComplex& area, int from, int to, KespPoint pos) {
    float lineStart = pos.x;
    for (;;) {
        if (to < 0 || from > static_cast<int>(end - begin)) return;
        if (mJustify == 1) break;
        int breakPos, breakCode;
        const float w = JustifyWidth(begin, end, breakPos, breakCode);
        if (breakPos == -1 || mJustifyAsBlock) {
            lineStart = pos.x - (mJustify == 0 ? w * 0.5f : w);
            break;
        }
        // Line by line: the first line, then the rest with the range moved along.
        HotAreaRange(begin, begin + breakPos, area, from, to, pos);
        pos.y += mLineHeight + 1.0f;
        if (breakCode == 13) pos.y += mLineHeight + 1.0f + mParagraphGap;
        begin += breakPos + 1;
        end = TailEnd(begin, end);
        from -= breakPos + 1;
        to -= breakPos + 1;
    }
    const int length = static_cast<int>(end - begin);
    const int last = std::min(to, length - 1);
    from = std::max(from, 0);

    // The marks reach from the highest to the lowest corner of the marked glyphs.
    float top = -mCharHeight;
    float bottom = -9999.0f;
    for (const char* at = begin; at < end;) {
        const int offset = static_cast<int>(at - begin);
        const int c = NextCode(at, end);
        if (offset < from || offset > last) continue;
        if (Character* glyph = GetCharacterPtr(c, false)) {
            for (int i = 0; i < 4; ++i) {
                top = std::min(top, glyph->mSprite.mDrawQuad[i].y);
                bottom = std::max(bottom, glyph->mSprite.mDrawQuad[i].y);
            }
        }
    }
    const float h = bottom - top;

    KespPoint pen(lineStart, pos.y);
    int p = 0;
    for (const char* at = begin; at < end;) {
        const int offset = static_cast<int>(at - begin);
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) {
            pen.y += c == 10 ? mLineHeight + 1.0f : 2.0f * (mLineHeight + 1.0f) + mParagraphGap;
            pen.x = lineStart;
            continue;
        }
        Character* glyph = GetCharacterPtr(c, false);
        if (p > 0)
            if (Character* before = GetCharacterPtr(p, false)) pen.x += before->Kern(c);
        if (offset >= from && offset <= last) area.Add(pen.x, pen.y - mCharHeight, FontAdvance(glyph), h);
        p = c;
        pen.x += FontAdvance(glyph) + mExtraSpacing;
    }
}

// ---------------------------------------------------------------------------
// Wrapping and truncating
// ---------------------------------------------------------------------------

namespace {

// The start of the code point before offset (at most five continuation bytes back).
size_t PreviousCode(const std::string& s, size_t offset) {
    if (offset == 0) return 0;
    size_t at = offset - 1;
    for (int back = 0; back < 5 && at > 0 && IsContinuation(s[at]); ++back) --at;
    return at;
}

}  // namespace

String Font::Wrap(StringUTF8 text, float width) {
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    std::string s(begin, end);
    float w = 0.0f;
    size_t lastBreak = 0;
    size_t lineStart = 0;  // first byte after the last line break
    size_t o = 0;
    while (o < s.size()) {
        const char* at = s.data() + o;
        const int c = NextCode(at, s.data() + s.size());
        const size_t next = static_cast<size_t>(at - s.data());
        const float d = FontAdvance(GetCharacterPtr(c, false)) + mExtraSpacing;
        const bool lineBreak = FontIsBreak(c);
        if (lineBreak) w = 0.0f;
        // A line break, and the first code point of a line, always fit: every
        // line keeps at least one code point however narrow the width.
        if (w + d < width || lineBreak || o == lineStart) {
            w += d;
            o = next;
            if (lineBreak) lineStart = next;
            continue;
        }
        // The line is full at c: look back (from c itself, not past the last
        // break made nor into an earlier line) for a space or a hyphen.
        size_t pos = o;
        for (;;) {
            if (s[pos] == ' ' || s[pos] == '-') break;
            if (pos <= lastBreak) {
                pos = o;
                break;
            }
            pos = PreviousCode(s, pos);
            if (s[pos] == '\n' || s[pos] == '\r') {
                pos = o;
                break;
            }
        }
        lastBreak = pos;
        w = d;
        if (s[pos] == ' ' || s[pos] == '-') {
            s[pos] = '\n';
            o = pos;
            continue;
        }
        // No break opportunity: split the word with a hyphen, moving the code
        // point before c to the next line unless it is the line's only one.
        const size_t before = PreviousCode(s, o);
        const size_t split = before > lineStart ? before : o;
        s.insert(split, "-\n");
        o = split + 1;  // the inserted line break is read next
    }
    return String(s.c_str());
}

String Font::Truncate(StringUTF8 text, float width, String suffix) {
    const float limit = width - Width(StringUTF8(suffix));
    const char* begin;
    const char* end;
    FontBytes(text, begin, end);
    float sum = 0.0f;
    int index = 0;
    const char* previousStart = begin;  // start of code point index - 1
    for (const char* at = begin; at < end; ++index) {
        const char* start = at;
        const int c = NextCode(at, end);
        if (FontIsBreak(c)) return text;
        sum += FontAdvance(GetCharacterPtr(c, false)) + mExtraSpacing;
        if (limit < sum) {
            const int keep = index >= 2 ? static_cast<int>(previousStart - begin) : 0;
            return String(std::string(begin, static_cast<size_t>(keep)).c_str()) + suffix;
        }
        previousStart = start;
    }
    return text;
}
