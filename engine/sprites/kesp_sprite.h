#pragma once
// Sprite: a textured quad cut from a texture page, drawn around its origin
// (the centre of the whole, untrimmed picture). RenderToSprite: a sprite over
// a render target. SpriteBundle: the base of the generated sprite sheets.
//
// The sprite record, little-endian: float x, y, w, h (the sprite's rectangle
// on its page, in pixels); int32 width, height (the whole picture); float
// draw width, draw height (the visible part); float offset x, offset y (the
// visible part's centre from the picture's centre); byte rotated (low bit:
// stored turned a quarter turn on the page); int32 n and n float pairs
// (extra points). The sheet form puts a signed byte page index in front.

#include <atomic>
#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class IOBuffer;
class Image;
class Matrix;

// A cut piece of a sprite: its draw quad and its UV quad.
struct SpriteSegment {
    QuadT<KespPoint> quad;
    QuadT<KespPoint> uv;
};

// While not (0, 0), sprites built from values or records compute their
// texture coordinates against this page size instead of their page's.
extern IPoint gOverrideTextureSize;

class Sprite {
public:
    Sprite() = default;
    // Copies share the texture and shapes; a copy of a sprite that owns them
    // owns nothing (as Copy), so each is released once.
    Sprite(const Sprite& other) { *this = other; }
    Sprite& operator=(const Sprite& other);
    virtual ~Sprite();

    // ---- building ----
    // Reads the picture file and makes a sprite of it with its own texture;
    // the sprite is loaded afterwards whatever makeLive says.
    virtual bool Load(String name, int format, bool makeLive);
    // Uploads the image (format 8888, 565 or 4444; any other makes no
    // texture) as the sprite's own texture and makes a sprite of all of it.
    virtual bool Load(Image& image, int format, bool makeLive);
    // Releases owned shapes and texture; nothing without an application.
    virtual void Unload();
    // Binds the page for drawing; whether the sprite can be drawn.
    virtual bool GoLive(bool force);
    // One quad to the graphics layer.
    virtual void DrawCore(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv);
    virtual void DrawCore(QuadT<Vector>& quad, QuadT<KespPoint>& uv);

    // From explicit values: rect on the page in pixels, the whole picture's
    // size, the visible part's size and its centre from the picture's centre.
    // A width or height of 0 or less builds nothing; a page that is not
    // loaded (id below 0, or no size) leaves the sprite not loaded.
    void ManualLoad(int texture, KespRect rect, int width, int height, float drawWidth, float drawHeight, float offsetX,
                    float offsetY, bool rotated);
    // Reads one sprite record (and its points) and builds the sprite.
    void ManualLoad(int texture, IOBuffer& data);
    // The same part of the same page as the other; keeps frame, owns flags
    // and shape lists.
    void ManualLoad(const Sprite& other);
    // With which 0: a signed byte page index, then the record on that page
    // (a page outside the list builds nothing). Other values read nothing.
    void BundleLoad(short which, Array<int>& pages, IOBuffer& data);
    // Every field as assignment, but owning nothing.
    void Copy(Sprite* other);

    // ---- drawing ----
    void Draw(float x, float y);
    void Center(float x, float y);
    void Center(KespPoint at) { Center(at.x, at.y); }
    void Center(Vector v);
    void DrawScaled(Vector v, float scale);
    void DrawScaled(float x, float y, float scale);
    void DrawScaled(float x, float y, KespPoint scale);
    void DrawRotated(float x, float y, float degrees);
    void DrawRotatedScaled(float x, float y, float degrees, float scale);
    void DrawRotatedScaled(float x, float y, float degrees, KespPoint scale);
    void DrawFlipped(float x, float y, float sx, float sy);
    void Draw(Matrix& m);
    void Draw(Matrix& m, Matrix& uvMatrix);
    void Draw(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv);
    void Draw(QuadT<Vector>& quad);
    void Draw(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv, Color c1, Color c2, Color c3, Color c4);
    void Draw(KespRect r);
    // The sprite repeated over the rectangle, clipped to it.
    void FillRect(float x, float y, float w, float h, float scale);

    // Fractions of the whole picture to fractions of the visible part.
    void ConvertUVCoordinate(float& u, float& v);

    // ---- pieces, strips, tiles and stretched draws ----
    // Fractions l, t, r, b of the width and height (not clamped): the cut of
    // the draw quad and of the UV quad alike.
    SpriteSegment GetSegment(float l, float t, float r, float b);
    // A cut drawn on the pixels it covers in a plain Draw at (x, y).
    void DrawSegment(float x, float y, float l, float t, float r, float b);
    void DrawSegment(float x, float y, QuadT<KespPoint>& quad, QuadT<KespPoint>& uv);
    void DrawSegmentH(float x, float y, float l, float r);
    void DrawSegmentV(float x, float y, float t, float b);
    // Stretched to a width (height) by repeating the middle third.
    void DrawTelescopedH(float x, float y, float w);
    void DrawTelescopedV(float x, float y, float h);
    // A nine-slice panel of w x h; noCentre leaves the centre pieces out.
    void DrawTelescoped(float x, float y, float w, float h, bool noCentre);
    // A colour rectangle inside, then the panel without its centre.
    void DrawTelescopedWithFill(float x, float y, float w, float h, Color color);
    // Colour rectangles for edges and centre, then the four corners.
    void DrawTelescopedCorners(float x, float y, float w, float h, Color color);
    void DrawTiledH(float x, float y, int count);
    void DrawTiledV(float x, float y, int count);
    void DrawTiled(float x, float y, int columns, int rows);
    void DrawTiledScaled(float x, float y, int columns, int rows, float scale);

    // ---- radial, pie, warped and tweaked draws ----
    // The part between two angles (degrees, 0 up, clockwise) around the
    // quad's centre, the origin on (x, y).
    void DrawRadial(float x, float y, float a1, float a2);
    void DrawRadialScaled(float x, float y, float a1, float a2, float scale);
    // One triangle from the quad's centre to its box at a1 and a2.
    void DrawPieSlice45(float x, float y, float a1, float a2);
    void DrawPieSlice45Scaled(float x, float y, float a1, float a2, float scale);
    // An undistorted grid (at least 2 x 2) of positions and UVs, row by row.
    void MakeWarpArray(IPoint grid, Array<KespPoint>& points, Array<KespPoint>& uvs);
    // The grid as an indexed mesh; colours may be null. A mesh that cannot
    // fit in an empty batch is refused.
    void DrawWarped(IPoint grid, KespPoint* points, KespPoint* uvs, Color* colours);
    // Centred on pos with its corners moved by d0..d3 (UL, UR, LL, LR).
    void DrawTweaked(KespPoint pos, KespPoint d0, KespPoint d1, KespPoint d2, KespPoint d3);

    // ---- frame borders from one corner sprite ----
    void DrawMagicBorder(float x, float y, float w, float h, bool fill);
    void DrawMagicBorderH(float x, float y, float w);
    void DrawMagicBorderV(float x, float y, float h);
    void DrawMagicBorderH2(float x, float y, float w);
    void DrawMagicBorderEX_LeftRight(float x, float y, float w, float h, bool flag);
    void DrawMagicBorderEX_LeftRight_TopOnly(float x, float y, float w, float h, bool fill);
    void DrawMagicBorderEX_LeftRight_BottomOnly(float x, float y, float w, float h, bool fill);
    void DrawMagicBorderEX_AllCorners(float x, float y, float w, float h, bool fill);

    bool IsLoaded() const { return mLoaded; }

    // ---- fields ----
    bool mLoaded = false;
    int mTexture = -1;
    bool mOwnsTexture = false;
    bool mOwnsShapes = true;
    CleanArray<int> mShapes;
    CleanArray<int> mShapes2;
    // Corners around the origin: upper-left, upper-right, lower-left, lower-right.
    QuadT<KespPoint> mDrawQuad;
    // The texture coordinates of those corners (0..1 across the page).
    QuadT<KespPoint> mTextureQuad;
    KespPoint mCenter;
    KespRect mBounds;
    KespRect mFrame;
    int mWidth = 0;
    int mHeight = 0;
    KespPoint mDrawSize;
    Array<KespPoint> mPoints;
    KespPoint mTexelSize;
    KespPoint mHalfTexel;

protected:
    // Draw size, bounds and centre from the draw quad.
    void MeasureQuad();
};

// A sprite whose texture is a render target.
class RenderToSprite : public Sprite {
public:
    RenderToSprite() = default;
    ~RenderToSprite() override;
    RenderToSprite(const RenderToSprite&) = delete;
    RenderToSprite& operator=(const RenderToSprite&) = delete;

    // Makes the sprite a live w x h target (a live one is stopped first);
    // nothing for a size of 0 or less.
    void Go(int w, int h, bool rgba, bool readable);
    // Releases the target's texture once.
    void Stop();
    bool GoLive(bool force) override;
    // Insets the UV quad by half a texel of the target.
    void MakeTile();
    // Copies the target's pixels into the image (a target made readable;
    // otherwise the image stays as it is).
    void Export(Image& image, bool flag);
    void ExportPNG(String path, bool flag);
    // The target's picture as JPEG (quality 90) and as a one-frame GIF.
    void ExportJPG(String path, bool flag);
    void ExportGIF(String path, bool flag);
    // Draws a picture into the live target over transparent black.
    void Import(String path);
    void Import(Image& image);
};

// True when the image exists by its name, or with "4444-" or "565-" put
// before its file name.
bool DoesPrefixedImageExist(String name);

// One sprite sheet: its texture pages, its record stream and its load count.
// The generated sheets override Load to load pages and read their members.
class SpriteBundle {
public:
    struct DynaData {
        String mName;
        int mPosition = 0;
    };
    struct NameToSprite {
        String mName;
        Sprite* mSprite = nullptr;
    };

    SpriteBundle();
    virtual ~SpriteBundle();
    SpriteBundle(const SpriteBundle&) = delete;
    SpriteBundle& operator=(const SpriteBundle&) = delete;

    virtual void Load() {}

    // Loads the pages "images://NAME", "images://NAME-1", ... (a second pass
    // in lower case when none is found). True when a page loaded; false while
    // already loaded (the call only counts).
    bool Load(String name, bool markLoaded);
    // A one-page sheet from an image path.
    bool LoadManual(String path);
    // Opens "images://NAME.bundle" (or its lower-case form) as the stream.
    void LoadData(String name);
    // Opens PATH.bundle as the stream.
    void LoadDataManual(String path);
    void UnloadData();
    void Unload(bool force);
    static void OverrideTextureSize(int w, int h);
    static void OverrideTextureSize();
    bool IsRetina(String name);
    IPoint GetSize(int page);
    Sprite* GetSpriteByName(String name);
    // Loads the sheet on a detached thread of its own.
    void LoadThreaded();

    // ---- ".dyna" archives (kesp_sprite_dyna.cpp) ----
    // An archive: members one after another, each an int32-counted name
    // (the count holds the NUL), an int32 absolute offset of the next member
    // and the payload. The sheet's one page is the archive's name without
    // ".dyna". Counts like Load; true when the archive file exists; the
    // loaded flag is set with markLoaded even when it does not.
    bool LoadDyna(String name, bool markLoaded);
    // The same from an archive and a page in memory; true when the source
    // holds any bytes.
    bool LoadDyna(IOBuffer& source, Image& page, bool markLoaded);
    // Opens an archive's directory without a page and without counting;
    // false while the sheet is loaded or when the file is missing.
    bool LoadDynaDataOnly(String name);
    // Closes what LoadDynaDataOnly opened; nothing while the sheet is loaded.
    void UnloadDynaDataOnly();
    // The open stream at the first member of that name (ignoring ASCII
    // case), or at its end; null when no archive is open.
    IOBuffer* PointAtDyna(const char* name);
    // The member's int32-counted block into out; false (out untouched) when
    // there is no such member.
    bool GetDynaFile(const char* name, IOBuffer& out);
    bool DoesDynaExist(const char* name);
    // One console line "Dyna: [NAME]" per member, in order.
    void DumpDyna();

    PointerList<SmartPointer<DynaData> > mDynaDirectory;
    PointerList<SmartPointer<NameToSprite> > mNames;
    int32_t mLoadCount = 0;
    Array<int> mPages;
    Array<IPoint> mPageSizes;
    IOBuffer* mData = nullptr;
    std::atomic<bool> mLoaded{false};
    std::atomic<bool> mLoaderMark{false};
    std::atomic<bool> mLoadingInThread{false};

private:
    // One pass of the page search; the number of pages loaded.
    int LoadPages(const String& name);
    // Waits for the sheet's own loading thread (25 ms steps).
    void WaitForLoadingThread();
    // Clears the archive directory and deletes the stream.
    void DropData();
    // Reads the archive directory from the stream's cursor.
    void ReadDynaDirectory();
};
