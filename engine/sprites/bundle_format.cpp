// The ".bundle" record stream: writing entries and checking a stream.

#include "engine/sprites/bundle_format.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/host.h"

// ---- writing ----

void BundleWriter::PutShort(int value) {
    // Going through unsigned keeps the low 16 bits of a negative value: -2 becomes 0xFFFE and is
    // stored as FE FF, low byte first.
    const uint16_t bits = static_cast<uint16_t>(value);
    PutByte(static_cast<uint8_t>(bits));
    PutByte(static_cast<uint8_t>(bits >> 8));
}

void BundleWriter::PutInt(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) PutByte(static_cast<uint8_t>(bits >> (8 * i)));
}

// Stores the bit pattern unchanged, so Walker::Float gets the same value back; 1.0f is 0x3F800000
// and goes out as 00 00 80 3F.
void BundleWriter::PutFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutInt(static_cast<int32_t>(bits));
}

void BundleWriter::WriteSprite(const BundleSpriteEntry& sprite) {
    // The page must fit a signed byte, 0 to 127; 200 would read back as -56 and fail the checker's
    // page test.
    PutByte(static_cast<uint8_t>(static_cast<int8_t>(sprite.page)));
    PutFloat(sprite.rect.x);
    PutFloat(sprite.rect.y);
    PutFloat(sprite.rect.w);
    PutFloat(sprite.rect.h);
    PutInt(sprite.width);
    PutInt(sprite.height);
    PutFloat(sprite.drawWidth);
    PutFloat(sprite.drawHeight);
    PutFloat(sprite.offsetX);
    PutFloat(sprite.offsetY);
    PutByte(sprite.rotated ? 1 : 0);
    // The count closes the fixed 46 bytes and tells a reader how many 8-byte points follow.
    PutInt(static_cast<int32_t>(sprite.points.size()));
    for (const KespPoint& p : sprite.points) {
        PutFloat(p.x);
        PutFloat(p.y);
    }
}

void BundleWriter::WriteFont(const BundleFontEntry& font) {
    PutFloat(font.lineHeight);
    PutFloat(font.spaceAdvance);
    // Fills the unused third header float, keeping the 12 bytes that Walker::Font steps over.
    PutFloat(0.0f);
    for (const BundleKerningPair& pair : font.kerning) {
        if (pair.first == 0 && pair.second == 0) continue;
        PutShort(pair.first);
        PutShort(pair.second);
        PutFloat(pair.amount);
    }
    // The end mark is the two codes alone, with no amount after them, which is why the checker
    // asks for the codes and the amount separately.
    PutShort(0);
    PutShort(0);
    for (const BundleGlyphEntry& glyph : font.glyphs) {
        if (glyph.code == 0) continue;
        PutShort(glyph.code);
        PutFloat(glyph.advance);
        PutFloat(glyph.offsetX);
        PutFloat(glyph.offsetY);
        WriteSprite(glyph.sprite);
    }
    PutShort(0);
}

bool BundleWriter::Save(const char* path) const {
    return Host().WriteFile(path, reinterpret_cast<const char*>(mBytes.data()), static_cast<int>(mBytes.size()));
}

// ---- the member list ----

bool ParseBundleMembers(const std::string& text, std::vector<BundleMember>& members, std::string& error) {
    members.clear();
    size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // With no final newline, end is text.size(), so start passes it and the loop stops: "font
        // 2" has size 6 and start becomes 7.
        start = end + 1;
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Split into words on spaces, tabs and carriage returns.
        std::vector<std::string> words;
        size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
            size_t stop = at;
            while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t' && line[stop] != '\r') ++stop;
            if (stop > at) words.push_back(line.substr(at, stop - at));
            at = stop;
        }
        if (words.empty()) continue;
        BundleMember member;
        bool good = words.size() == 2 && (words[0] == "sprite" || words[0] == "font");
        if (good) {
            member.font = words[0] == "font";
            // Plain decimal, 1 .. 1,000,000.
            long long value = 0;
            for (char c : words[1]) {
                // Testing the value before the next digit is added keeps it at or below 10,000,009
                // however long the word is. Leading zeros pass, so "007" is 7.
                if (c < '0' || c > '9' || value > 1000000) {
                    good = false;
                    break;
                }
                value = value * 10 + (c - '0');
            }
            good = good && value >= 1 && value <= 1000000;
            member.count = static_cast<int>(value);
        }
        if (!good) {
            error = "line " + std::to_string(lineNumber) + ": expected \"sprite N\" or \"font N\"";
            return false;
        }
        members.push_back(member);
        if (start > text.size()) break;
    }
    return true;
}

// ---- checking ----

namespace {

// A cursor over the stream that remembers the first fault. The read methods do not check bounds,
// so a caller must get true from Need for the bytes first. The bytes and the page list are
// borrowed and must outlive the walker.
class Walker {
public:
    Walker(const uint8_t* bytes, int count, const std::vector<IPoint>& pages)
        : mBytes(bytes), mCount(count), mPages(pages) {}

    // Keeps only the first fault and its offset, and returns false so that a caller can report and
    // give up in one statement.
    bool Fail(int offset, const std::string& text) {
        if (mFault.empty()) {
            mFault = text;
            mOffset = offset;
        }
        return false;
    }

    bool Need(int n, const char* what) {
        // Comparing with the bytes left, rather than adding n to mAt, cannot overflow, because mAt
        // never passes mCount.
        if (n <= mCount - mAt) return true;
        return Fail(mAt, std::string(what) + " runs past the end of the stream");
    }

    int8_t Byte() { return static_cast<int8_t>(mBytes[mAt++]); }
    int Short() {
        // The cast to int16_t restores the sign: FF FF reads as -1. A code above 32767 therefore
        // comes back negative, but still differs from the 0 that ends a list.
        const int value = static_cast<int16_t>(mBytes[mAt] | (mBytes[mAt + 1] << 8));
        mAt += 2;
        return value;
    }
    int32_t Int() {
        uint32_t bits = 0;
        // The bytes are gathered in an unsigned value so that the top one is not shifted into a
        // sign bit.
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(mBytes[mAt + i]) << (8 * i);
        mAt += 4;
        return static_cast<int32_t>(bits);
    }
    float Float() {
        const uint32_t bits = static_cast<uint32_t>(Int());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Reads the whole fixed part first and judges it afterwards, so each fault offset is worked
    // out from the entry's start and not from the cursor.
    bool Sprite(const std::string& name) {
        const int entry = mAt;
        // 46 is 1 for the page, 16 for the rectangle, 8 for the picture size, 16 for the draw
        // values, 1 for rotated and 4 for the point count.
        if (!Need(46, name.c_str())) return false;
        const int page = Byte();
        float r[4];
        for (float& v : r) v = Float();
        const int width = Int();
        const int height = Int();
        float draw[4];
        for (float& v : draw) v = Float();
        Byte();
        const int pointsAt = mAt;
        const int32_t n = Int();
        // Must come before the page list is indexed below.
        if (page < 0 || page >= static_cast<int>(mPages.size()))
            return Fail(entry, name + ": page index " + std::to_string(page) + " but " + std::to_string(mPages.size()) +
                                   " page(s) present");
        // Must precede the rectangle test: every comparison with NaN is false, so a NaN would slip
        // through it.
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(r[i]) || !std::isfinite(draw[i]))
                return Fail(entry + 1, name + ": a value is not finite");
        const IPoint size = mPages[static_cast<size_t>(page)];
        if (r[0] < 0.0f || r[1] < 0.0f || r[2] < 0.0f || r[3] < 0.0f || r[0] + r[2] > static_cast<float>(size.x) ||
            r[1] + r[3] > static_cast<float>(size.y))
            return Fail(entry + 1, name + ": rectangle outside page " + std::to_string(page) + " of " +
                                       std::to_string(size.x) + "x" + std::to_string(size.y));
        // The picture size starts 17 bytes into the entry, after the page byte and four floats.
        if (width < 0 || height < 0) return Fail(entry + 17, name + ": negative picture size");
        if (n < 0) return Fail(pointsAt, name + ": negative point count");
        // The product is taken in 64 bits, since 600,000,000 points would need 4,800,000,000
        // bytes, beyond an int. Once this passes, n * 8 fits the bytes left and the cursor can
        // move by it.
        if (static_cast<int64_t>(n) * 8 > mCount - mAt)
            return Fail(pointsAt, name + ": " + std::to_string(n) + " points run past the end of the stream");
        mAt += n * 8;
        return true;
    }

    // Steps through the header, the kerning pairs and the glyphs, asking for each piece just
    // before reading it because neither list stores its length. Each glyph's picture goes through
    // Sprite, so it gets the same page and rectangle checks.
    bool Font(const std::string& name) {
        if (!Need(12, name.c_str())) return false;
        for (int i = 0; i < 3; ++i) Float();
        for (;;) {
            if (!Need(4, (name + " kerning list").c_str())) return false;
            const int first = Short();
            const int second = Short();
            if (first == 0 && second == 0) break;
            if (!Need(4, (name + " kerning pair").c_str())) return false;
            Float();
        }
        for (int glyph = 0;; ++glyph) {
            if (!Need(2, (name + " glyph list").c_str())) return false;
            const int code = Short();
            if (code == 0) break;
            if (!Need(12, (name + " glyph").c_str())) return false;
            for (int i = 0; i < 3; ++i) Float();
            // The glyph's code goes into the name, so a fault reads like "font 1 glyph 65:
            // negative picture size".
            if (!Sprite(name + " glyph " + std::to_string(code))) return false;
        }
        return true;
    }

    const uint8_t* mBytes;
    int mCount;
    const std::vector<IPoint>& mPages;
    int mAt = 0;
    std::string mFault;
    int mOffset = 0;
};

}  // namespace

std::string BundleCheckResult::Text() const {
    if (ok) return "OK sprites=" + std::to_string(sprites) + " fonts=" + std::to_string(fonts) + " trailing=0";
    return "FAULT at byte " + std::to_string(offset) + ": " + fault;
}

BundleCheckResult CheckBundle(const uint8_t* bytes, int count, const std::vector<BundleMember>& members,
                              const std::vector<IPoint>& pages) {
    BundleCheckResult result;
    // A negative count is treated as an empty stream, which keeps Need's subtraction meaningful.
    Walker walk(bytes, count < 0 ? 0 : count, pages);
    bool good = true;
    for (const BundleMember& member : members) {
        for (int i = 0; i < member.count && good; ++i) {
            if (member.font) {
                // Names count from 1 within each kind, while the totals grow only after an entry
                // passes; a fault in "font 3" leaves fonts at 2.
                good = walk.Font("font " + std::to_string(result.fonts + 1));
                if (good) ++result.fonts;
            } else {
                good = walk.Sprite("sprite " + std::to_string(result.sprites + 1));
                if (good) ++result.sprites;
            }
        }
        if (!good) break;
    }
    // Leftover bytes mean the list and the stream disagree: a walk ending at byte 46 of 50 reports
    // 4 trailing bytes at offset 46.
    if (good && walk.mAt < walk.mCount)
        good = walk.Fail(walk.mAt, std::to_string(walk.mCount - walk.mAt) + " trailing byte(s) after the last member");
    result.ok = good;
    result.fault = walk.mFault;
    result.offset = walk.mOffset;
    return result;
}
