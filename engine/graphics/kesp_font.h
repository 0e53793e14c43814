#pragma once
// Font: a bitmap font whose glyphs are sprites cut from a sprite sheet, with
// per-glyph advance, drawing offset and kerning; draws, measures and wraps
// UTF-8 text.
//
// The font record (little-endian, no header): float32 line height, float32
// space advance, float32 reserved; kerning entries (int16 code, int16 next,
// float32 amount) ended by (0, 0) without an amount; glyph entries (int16
// code, float32 advance, float32 offset x, float32 offset y, sprite record)
// ended by code 0. Codes are 1..32767; an entry with a negative code is read
// and dropped.

#include <cstdint>
#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_color.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/sprites/kesp_sprite.h"

class IOBuffer;
class RectComplex;

class Font {
public:
    // One glyph; shared between code points through SmartPointer.
    class Character {
    public:
        Sprite mSprite;  // drawn by its centre
        float mAdvance = 0.0f;
        KespPoint mOffset;        // the centre relative to the pen
        CleanArray<float> mKern;  // added before the code point that follows
        // The kerning before code point next (0 when never set).
        float Kern(int next) const { return next >= 0 && next < mKern.mSize ? mKern.mData[next] : 0.0f; }
    };
    // One page of 1024 code points.
    class Charset {
    public:
        Array<SmartPointer<Character>> mCharacter;
    };
    using DrawHook = std::function<bool(int, KespPoint, Character*)>;

    Font();
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // ---- glyph lookup and creation ----
    // The glyph of c, made when missing; null for c outside 0..0x10FFFF.
    SmartPointer<Character> CreateCharacter(int c);
    SmartPointer<Character> GetCharacter(int c);
    Character* GetCharacterPtr(int c, bool create);
    // The page slot of c when it holds a glyph, else the fallback slot.
    SmartPointer<Character>& GetCharacterRef(int c);
    bool IsChar(int c);
    void CopyCharacter(int from, int to);

    // ---- loading ----
    void BundleLoad(char unused, Array<int>& pages, IOBuffer& stream);
    void ManualLoad(int texture, IOBuffer& stream);
    void ManualLoad(int c, Sprite& sprite, KespPoint offset);
    void ManualLoad(int c, Sprite& sprite, KespPoint offset, float advance);
    void SetupCharacter(int c, int advance, KespPoint offset, int texture, KespRect rect, int width, int height,
                        float drawWidth, float drawHeight, float drawOffsetX, float drawOffsetY);
    void AddKerningPair(String pair, float amount);
    void PointLowercaseAtUppercase();

    // ---- drawing and measuring ----
    void Draw(StringUTF8 text, float x, float y);
    void Draw(StringUTF8 text, KespPoint at) { Draw(text, at.x, at.y); }
    static KespPoint GetLastFontDrawPos();
    float GetJustifyWidth(StringUTF8 text, int& breakPos, int& breakCode);
    float Width(StringUTF8 text);
    float Width(StringUTF8 text, int n);
    float Height(StringUTF8 text);
    float Height(StringUTF8 text, int n);
    KespPoint Size(StringUTF8 text);
    KespPoint CharacterPos(StringUTF8 text, int n);
    KespRect GetBoundingRect(StringUTF8 text, float x, float y, int justify);
    // The rectangle the glyph pictures of Draw(text, x, y) cover, with the
    // font's justification; (x, y, 0, 0) when nothing would be drawn. Draws
    // nothing and keeps the last draw position.
    KespRect InkRect(StringUTF8 text, float x, float y);
    String Wrap(StringUTF8 text, float width);
    String Truncate(StringUTF8 text, float width, String suffix);
    void GetHotArea(StringUTF8 text, RectComplex& area, int from, int to, KespPoint pos);

    // ---- formatted text: bytes with inline codes after mFormatEscape ----
    // (bold, italic, scale, offset, colour; kesp_font_ex.cpp)
    void DrawEX(String text, float x, float y);
    float GetJustifyWidthEX(String text, int& breakPos);
    float WidthEX(String text);
    KespRect GetBoundingRectEX(StringUTF8 text, float x, float y, int justify);
    void GetHotAreaEX(String text, RectComplex& area, int from, int to, KespPoint pos);
    String WrapEX(String text, float width);
    String Unformat(StringUTF8 text);

    int32_t mJustify = 1;
    bool mJustifyAsBlock = false;
    int32_t mLowChar = -1;
    int32_t mHighChar = -1;
    Array<SmartPointer<Charset>> mCharset;
    SmartPointer<Character> mFallback;
    float mCharHeight = 0.0f;
    float mLineHeight = 0.0f;
    char mFormatEscape = '_';
    float mItalicSlant = 0.125f;
    int32_t mBoldPasses = 2;
    Array<Color> mPalette;
    float mExtraSpacing = 0.0f;
    float mParagraphGap = 0.0f;
    DrawHook mDrawHook;

private:
    // Reads a font record; glyph sprites through readSprite.
    void ReadRecord(IOBuffer& stream, const std::function<void(Sprite&)>& readSprite);
    // Draws or measures the bytes [begin, end) of a text.
    void DrawRange(const char* begin, const char* end, float x, float y);
    float JustifyWidth(const char* begin, const char* end, int& breakPos, int& breakCode);
    KespRect BoundingRange(const char* begin, const char* end, float x, float y, int justify);
    void HotAreaRange(const char* begin, const char* end, RectComplex& area, int from, int to, KespPoint pos);
    // The pen step of c after p: p's kerning (p > 0), c's advance and the extra spacing.
    float Step(int p, int c);
};

// The pen after the last completed draw.
extern KespPoint gFontDrawPos;
// Draw truncates the translation to whole numbers while set.
extern bool gSharpenFonts;
