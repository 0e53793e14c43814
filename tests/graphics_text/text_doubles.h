#pragma once
// Test doubles for the graphics text tests: a SpriteGraphics that records
// every quad, and loaders for the project's pixel font and hand-made records.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/sprite_graphics.h"

// Pages of the pixel font's size (128 x 48) for every texture id in use.
class PagedGraphics : public SpriteGraphics {
public:
    IPoint GetTextureDimensions(int texture) override { return texture >= 0 ? IPoint(128, 48) : IPoint(0, 0); }
};

// Every textured quad drawn: the bound texture, the translation, colour and
// filtering in force and the corners.
class RecordingGraphics : public PagedGraphics {
public:
    struct Drawn {
        int texture;
        KespPoint translation;
        QuadT<KespPoint> quad;
        QuadT<KespPoint> uv;
        Color color;
        bool filter;
        // Where the quad's centre lands on the page.
        KespPoint Centre() const {
            return KespPoint(translation.x + (quad.corner[0].x + quad.corner[3].x) * 0.5f,
                             translation.y + (quad.corner[0].y + quad.corner[3].y) * 0.5f);
        }
    };

    void SetTexture(int texture, bool) override { mBound = texture; }
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override {
        mDrawn.push_back({mBound, GetTranslation(), quad, uv, GetColor(), GetFilter()});
    }
    void Filter(bool linear) override {
        ++mFilterCalls;
        SpriteGraphics::Filter(linear);
    }
    void PushTranslate() override {
        ++mPushes;
        PagedGraphics::PushTranslate();
    }

    int mBound = -1;
    int mPushes = 0;
    int mFilterCalls = 0;
    std::vector<Drawn> mDrawn;
};

// Starts the hidden window and the renderer once for the whole test program
// (the renderer does not start twice in one process); they stay up to the end.
inline void StartDisplayOnce() {
    static const bool aStarted = [] {
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
        return true;
    }();
    (void)aStarted;
}

inline std::string ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string PixelFontPath(const char* file) { return std::string(ZTP_PIXELFONT_DIR) + "/" + file; }

// The pixel font's record, read onto texture 7.
inline void LoadPixelFont(Font& font) {
    const std::string bytes = ReadBinary(PixelFontPath("pixelfont.font"));
    IOBuffer stream;
    stream.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    font.ManualLoad(7, stream);
}

// Builds font records field by field.
class RecordWriter {
public:
    RecordWriter& Header(float lineHeight, float space) {
        mBuffer.WriteFloat(lineHeight);
        mBuffer.WriteFloat(space);
        mBuffer.WriteFloat(0.0f);
        return *this;
    }
    RecordWriter& Kern(short code, short next, float amount) {
        mBuffer.WriteShort(code);
        mBuffer.WriteShort(next);
        mBuffer.WriteFloat(amount);
        return *this;
    }
    RecordWriter& EndKerning() {
        mBuffer.WriteShort(0);
        mBuffer.WriteShort(0);
        return *this;
    }
    // A glyph whose sprite is width x width pixels.
    RecordWriter& Glyph(short code, float advance, float offsetX = 0.0f, float offsetY = 0.0f, int width = 4) {
        mBuffer.WriteShort(code);
        mBuffer.WriteFloat(advance);
        mBuffer.WriteFloat(offsetX);
        mBuffer.WriteFloat(offsetY);
        SpriteRecord(mBuffer, width);
        return *this;
    }
    RecordWriter& EndGlyphs() {
        mBuffer.WriteShort(0);
        return *this;
    }
    // The manual sprite record: page rectangle, size, drawn size and offset, not rotated, no points.
    static void SpriteRecord(IOBuffer& out, int width) {
        out.WriteFloat(0.0f);
        out.WriteFloat(0.0f);
        out.WriteFloat(static_cast<float>(width));
        out.WriteFloat(static_cast<float>(width));
        out.WriteInt(width);
        out.WriteInt(width);
        out.WriteFloat(static_cast<float>(width));
        out.WriteFloat(static_cast<float>(width));
        out.WriteFloat(0.0f);
        out.WriteFloat(0.0f);
        out.WriteBool(false);
        out.WriteInt(0);
    }
    // Loads what was written into the font on texture 3.
    void LoadInto(Font& font) {
        IOBuffer stream;
        stream.SetMemorySource(mBuffer.mData, mBuffer.mSize);
        font.ManualLoad(3, stream);
    }
    IOBuffer mBuffer;
};
