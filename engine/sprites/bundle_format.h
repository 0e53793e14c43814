#pragma once
// The ".bundle" record stream of a sprite sheet: a writer for the asset tools
// and a checker that walks a stream by the sheet's member list.
//
// Sprite entry (46 + 8n bytes): int8 page index; float x, y, w, h (the
// rectangle on the page, pixels); int32 width, height (the whole picture);
// float draw width, draw height, offset x, offset y; byte rotated; int32 n;
// n float pairs. Font entry: float line height, space advance, unused; kerning
// pairs (int16, int16, float) ended by two 0 codes; glyphs (int16 code, float
// advance, offset x, offset y, sprite entry) ended by a code of 0.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

struct BundleSpriteEntry {
    int page = 0;
    KespRect rect;
    int width = 0;
    int height = 0;
    float drawWidth = 0.0f;
    float drawHeight = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool rotated = false;
    std::vector<KespPoint> points;
};

struct BundleKerningPair {
    int first = 0;
    int second = 0;
    float amount = 0.0f;
};

struct BundleGlyphEntry {
    int code = 0;
    float advance = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    BundleSpriteEntry sprite;
};

struct BundleFontEntry {
    float lineHeight = 0.0f;
    float spaceAdvance = 0.0f;
    std::vector<BundleKerningPair> kerning;
    std::vector<BundleGlyphEntry> glyphs;
};

class BundleWriter {
public:
    // Appends one sprite entry.
    void WriteSprite(const BundleSpriteEntry& sprite);
    // Appends one font entry; pairs with two 0 codes and glyphs of code 0
    // would end their lists early and are left out.
    void WriteFont(const BundleFontEntry& font);
    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    // Writes the stream to a path (through a temporary file); false on failure.
    bool Save(const char* path) const;

private:
    void PutByte(uint8_t value) { mBytes.push_back(value); }
    void PutShort(int value);
    void PutInt(int32_t value);
    void PutFloat(float value);

    std::vector<uint8_t> mBytes;
};

// One line of a member list: "sprite N" or "font N" (N entries of that kind
// in record order); '#' starts a comment.
struct BundleMember {
    bool font = false;
    int count = 0;
};

// Parses a member list; false with a message naming the line on a bad line.
bool ParseBundleMembers(const std::string& text, std::vector<BundleMember>& members, std::string& error);

struct BundleCheckResult {
    bool ok = false;
    int sprites = 0;
    int fonts = 0;
    // The first fault and the byte offset where it lies.
    std::string fault;
    int offset = 0;
    // "OK sprites=N fonts=M trailing=0" or "FAULT at byte B: ...".
    std::string Text() const;
};

// Walks the stream by the member list against the pages' sizes (page k at
// index k): page indices name a present page, rectangles lie inside their
// page, nothing is read past the end and nothing is left over.
BundleCheckResult CheckBundle(const uint8_t* bytes, int count, const std::vector<BundleMember>& members,
                              const std::vector<IPoint>& pages);
