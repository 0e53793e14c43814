#pragma once
// The headless level preview: chosen by environment variables at start-up,
// it draws one frame of a level (a level file, or a replayed run at a tick)
// into a PNG file, prints one result line and ends the process with 0 or 1.
// With "QVX_CULL_CHECK" set the capture runs the drawing self-test instead.

#include <cstddef>
#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_string.h"

class Image;
class World;

// The largest picture side and the largest level file the tool accepts.
constexpr int kPreviewMaxSide = 16384;
constexpr int64_t kPreviewMaxLevelBytes = int64_t{64} << 20;

// Reads the variables and starts a mode; nothing when neither
// "QVX_PREVIEW_LEVEL" nor "QVX_PREVIEW_TICK" is set to a non-empty value.
void StartPreview();

// "<width>x<height>" as sscanf's "%dx%d" reads it, both sides 1 to
// kPreviewMaxSide; false for anything else (the outputs are then untouched).
bool ParsePreviewSize(const char* text, int* width, int* height);
// The decimal number at the start of the text after blanks and a sign, held
// to the int range; 0 when there is none.
int ParsePreviewTick(const char* text);
// Whether a level file's bytes are the old chunk layout of the built-in
// levels: not a current-format file, and a first int32 of 1.
bool IsOldFormatLevel(const uint8_t* bytes, size_t size);

// The decimal number at the start of "QVX_PREVIEW_QUORLET" (after blanks and
// a sign), read without the process locale; 0 when there is none or it is
// not finite.
float ParsePreviewZoom(const char* text);

// Area-averaging downscale of straight RGBA to width x height, in place.
void ScaleDown(Image& image, int width, int height);
// The crop (x, y, w, h) of the 480 x 320 frame that has the aspect ratio of
// width x height.
void PreviewCropRect(int width, int height, int* x, int* y, int* w, int* h);
// The largest absolute difference between two byte runs of n bytes.
int LargestByteDifference(const uint8_t* a, const uint8_t* b, int64_t n);
// Whether a culled frame that differs from the full one by that much is a
// failure.
inline bool CullViewDiffers(int difference) { return difference > 8; }

// Level mode: waits for the loading and 10 updates, then loads the level
// into a paused World and hands it to a PreviewCapture.
class PreviewDriver : public CPU {
public:
    PreviewDriver() = default;
    ~PreviewDriver() override;
    PreviewDriver(const PreviewDriver&) = delete;
    PreviewDriver& operator=(const PreviewDriver&) = delete;
    void Update() override;

    String mLevelPath;
    String mOutPath;
    bool mOldFormat = false;
    // "QVX_PREVIEW_FORMAT" was set: mOldFormat stands. Unset, the file's
    // header decides: a chunk file of version 1 is read in the old format.
    bool mFormatGiven = false;
    int mWidth = 0;
    int mHeight = 0;
    int mUpdates = 0;
};

// Tick mode: waits until the running World has run mTick ticks.
class PreviewTickWatcher : public CPU {
public:
    PreviewTickWatcher() = default;
    ~PreviewTickWatcher() override;
    PreviewTickWatcher(const PreviewTickWatcher&) = delete;
    PreviewTickWatcher& operator=(const PreviewTickWatcher&) = delete;
    void Update() override;

    int mTick = 0;
    String mOutPath;
    int mWidth = 0;
    int mHeight = 0;
    bool mFired = false;

protected:
    // Adds the capture of that world to the application.
    virtual void Capture(World* world);
};

// Draws the world into a render target in the next drawn frame, crops,
// scales and writes the picture, and ends the process.
class PreviewCapture : public CPU {
public:
    PreviewCapture();
    ~PreviewCapture() override;
    PreviewCapture(const PreviewCapture&) = delete;
    PreviewCapture& operator=(const PreviewCapture&) = delete;
    void Draw() override;
    // The drawing self-test; never returns.
    void CullCheck();

    World* mWorld = nullptr;
    String mOutPath;
    int mWidth = 0;
    int mHeight = 0;
    bool mFreshLevel = true;
};
