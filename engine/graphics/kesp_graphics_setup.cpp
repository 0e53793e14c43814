// Graphics: start-up, resolution, page size, presenting and the small queries.

#include "engine/app/kesp_settings.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"

namespace {

// Starts the renderer, sets its resolution and page size, and presents finished frames. Go reads
// the stored size and mode, brings up the graphics core and calls SetResolution, which informs the
// OS and graphics cores, stores the request and recomputes the page through ApplyAutoPageSize. The
// page is the coordinate space given to the 2D camera and may differ from the resolution in
// pixels; changing it also sets mStaleMask to -1. This settings pointer may be null, so its users
// test it first, and it has to be set before Go for stored values to count.
Settings* gGraphicsSettings = nullptr;

const char* const kResolutionKey = "Graphics.Resolution";
const char* const kFullscreenKey = "Graphics.Fullscreen";

}  // namespace

void SetGraphicsSettings(Settings* settings) { gGraphicsSettings = settings; }

Settings* GetGraphicsSettings() { return gGraphicsSettings; }

void Graphics::Go() {
    Settings* settings = gGraphicsSettings;
    // -1 marks a size that was not stored; it also stays when there are no settings at all.
    IPoint size(-1, -1);
    bool fullscreen = false;
    if (settings) {
        if (settings->Exists(kResolutionKey)) size = settings->GetIPoint(kResolutionKey, IPoint(0, 0));
        fullscreen = settings->GetBool(kFullscreenKey, false);
    }
    if (size.x == -1 || size.y == -1) {
        // This call writes windowed mode into the settings, but the stored mode was read into
        // fullscreen beforehand and the second SetResolution below puts it back.
        SetResolution(1024, 768, false);
        size = IPoint(1024, 768);
    }
    Graphics_Core::Startup();
    // A stored size such as 0 x 0 gets past the -1 test and ends here, where the largest usable
    // mode replaces it.
    if (size.x < 1 || size.y < 1) size = GetHighestResolution();
    SetResolution(size.x, size.y, fullscreen);
    mMaxTextureSize = Graphics_Core::Query("maxtexturesize");
    if (settings) settings->RegisterVariable("Graphics.SaveVideoMemory", mSaveVideoMemory, false);
    if (Graphics_Core::Query("NoShaders") != 0) mNoShaders = true;
}

void Graphics::Stop() {
    // The texture is unbound while the core is still running.
    Graphics_Core::SetTexture(-1, nullptr);
    Graphics_Core::Shutdown();
}

void Graphics::SetResolution(int width, int height, bool fullscreen) {
    mFullscreen = fullscreen;
    OS_Core::SetResolution(width, height, fullscreen);
    Graphics_Core::SetResolution(width, height, fullscreen);
    // The size obtained can differ from the one requested, and the page is computed from the one
    // obtained.
    OS_Core::GetResolution(&mResolution.width, &mResolution.height);

    if (Settings* settings = gGraphicsSettings) {
        // The requested size is kept, not the one obtained.
        if (settings->GetIPoint(kResolutionKey, IPoint(0, 0)) != IPoint(width, height))
            settings->SetIPoint(kResolutionKey, IPoint(width, height));
        // Settings are written only when the value changes; a missing key reads as false.
        if (settings->GetBool(kFullscreenKey, false) != fullscreen) settings->SetBool(kFullscreenKey, fullscreen);
    }

    ApplyAutoPageSize();
}

// Page size is resolution divided by the multiplier. At 1920 x 1080 a multiplier of 1.5 gives 1280
// x 720. When a fixed page size has been set, only the multiplier is reset and the page stays as
// it is.
void Graphics::ApplyAutoPageSize() {
    mAutoPageSizeMultiplier = 1.0f;
    if (!mAutoPageSize) return;
    // The loop does not stop at a match, so of several entries for one resolution the last added
    // wins.
    for (int i = 0; i < mAutoPageSizes.mSize; ++i) {
        const AutoPageSize& entry = mAutoPageSizes[i];
        if (entry.width == mResolution.width && entry.height == mResolution.height)
            mAutoPageSizeMultiplier = entry.multiplier;
    }
    float pageWidth = static_cast<float>(mResolution.width) / mAutoPageSizeMultiplier;
    float pageHeight = static_cast<float>(mResolution.height) / mAutoPageSizeMultiplier;
    // A limit of 0 means no limit. Otherwise the width follows from the screen's aspect ratio:
    // 1920 x 1080 limited to a height of 600 gives 1066 x 600, the fraction being cut off.
    if (mMaxPageHeight != 0 && pageHeight > static_cast<float>(mMaxPageHeight)) {
        pageHeight = static_cast<float>(mMaxPageHeight);
        pageWidth = static_cast<float>(mResolution.width) / static_cast<float>(mResolution.height) * pageHeight;
    }
    mPageSize = {static_cast<int>(pageWidth), static_cast<int>(pageHeight)};
    mAutoPageSize = false;
    Graphics_Core::Set2DCamera(mPageSize.width, mPageSize.height);
    mAutoPageSize = true;
    mStaleMask = -1;
}

IPoint Graphics::GetHighestResolution(bool unused) {
    IPoint best(800, 600);
    // The area of 800 x 600. Only a larger mode replaces it, so the result never has a smaller
    // area, and 800 x 600 is also the answer when the list is empty.
    long long bestArea = 480000;
    Array<IPoint> modes;
    GetAvailableResolutions(modes);
    for (int i = 0; i < modes.mSize; ++i) {
        const IPoint mode = modes[i];
        if (Graphics_Core::IsTooBigForWindowed(mode.x, mode.y)) continue;
        // Widened before multiplying, so that the product cannot overflow an int.
        const long long area = static_cast<long long>(mode.x) * mode.y;
        if (area > bestArea) {
            best = mode;
            bestArea = area;
        }
    }
    return best;
}

void Graphics::GetAvailableResolutions(Array<IPoint>& out) {
    out.Reset();
    Array<Array<int>>& modes = Graphics_Core::GetAvailableResolutions();
    for (int i = 0; i < modes.mSize; ++i) out.Add(IPoint(modes[i][0], modes[i][1]));
}

// Fills in missing keys only, so a size or mode already stored is kept. It has to run before Go to
// influence start-up.
void Graphics::SetDefaultResolution(int width, int height, bool fullscreen) {
    Settings* settings = gGraphicsSettings;
    if (!settings) return;
    if (!settings->Exists(kResolutionKey)) settings->SetIPoint(kResolutionKey, IPoint(width, height));
    if (!settings->Exists(kFullscreenKey)) settings->SetBool(kFullscreenKey, fullscreen);
}

// Stores -1 x -1 when no resolution exists, which Go reads as not set and replaces with 1024 x
// 768.
void Graphics::SetDefaultResolution(bool fullscreen) { SetDefaultResolution(-1, -1, fullscreen); }

void Graphics::SetPageSize(int width, int height) {
    // Turns automatic sizing off, so later resolution changes leave this page alone.
    mAutoPageSize = false;
    mPageSize = {width, height};
    Graphics_Core::Set2DCamera(width, height);
    mStaleMask = -1;
}

void Graphics::ForcePageSizeByWidth(int width) {
    static const float aRatio = static_cast<float>(mResolution.height) / static_cast<float>(mResolution.width);
    mAutoPageSize = false;
    mPageSize = {width, static_cast<int>(static_cast<float>(width) * aRatio)};
    Graphics_Core::Set2DCamera(mPageSize.width, mPageSize.height);
    mStaleMask = -1;
}

void Graphics::ForcePageSizeByHeight(int height) {
    static const float aRatio = static_cast<float>(mResolution.width) / static_cast<float>(mResolution.height);
    mAutoPageSize = false;
    mPageSize = {static_cast<int>(static_cast<float>(height) * aRatio), height};
    Graphics_Core::Set2DCamera(mPageSize.width, mPageSize.height);
    mStaleMask = -1;
}

// Only records the entry; it takes effect the next time ApplyAutoPageSize runs, for example
// through SetResolution.
void Graphics::SetAutoPageSizeMultiplier(String resolution, float multiplier) {
    float width = 0.0f, height = 0.0f;
    resolution.ToPoint(width, height);
    AutoPageSize entry;
    entry.width = static_cast<int>(width);
    entry.height = static_cast<int>(height);
    entry.multiplier = multiplier;
    mAutoPageSizes.Add(entry);
}

void Graphics::SystemNotify(String notice) {
    if (!(notice == "SYSTEMNOTIFY_RESOLUTION")) return;
    OS_Core::GetResolution(&mResolution.width, &mResolution.height);
    // Filled by the query with width, height and a fullscreen flag; a result of 0 leaves the mode
    // and the settings untouched.
    int record[3] = {0, 0, 0};
    if (OS_Core::Query("window", record) == 0) return;
    mFullscreen = record[2] != 0;
    Settings* settings = gGraphicsSettings;
    if (!settings) return;
    if (settings->GetBool(kFullscreenKey, false) != mFullscreen) settings->SetBool(kFullscreenKey, mFullscreen);
    // The size is stored only for a window with a real area, so going fullscreen does not
    // overwrite the remembered window size.
    if (!mFullscreen && record[0] > 0 && record[1] > 0) {
        const IPoint size(record[0], record[1]);
        if (settings->GetIPoint(kResolutionKey, IPoint(0, 0)) != size) settings->SetIPoint(kResolutionKey, size);
    }
}

void Graphics::Multitasking(bool inForeground) { Graphics_Core::Multitasking(inForeground); }

void (*Graphics::gOverlay)(Graphics& graphics) = nullptr;
void (*Graphics::gAboveOverlay)(Graphics& graphics) = nullptr;

void Graphics::Show() {
    // Without a letterbox there are no bars to paint, and the overlays are drawn directly.
    if (mLetterbox.x == 0.0f && mLetterbox.y == 0.0f) {
        if (gOverlay) gOverlay(*this);
        if (gAboveOverlay) gAboveOverlay(*this);
        Core().Show();
        return;
    }
    BeginRender();
    // mTranslation normally includes half the letterbox; taking it off puts (0, 0) at the page
    // corner, where the bars begin.
    mTranslation.x -= mLetterbox.x * 0.5f;
    mTranslation.y -= mLetterbox.y * 0.5f;
    SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    const float mx = mLetterbox.x, my = mLetterbox.y;
    const float w = static_cast<float>(mPageSize.width), h = static_cast<float>(mPageSize.height);
    if (my != 0.0f) {
        FillRect(0.0f, 0.0f, w, my * 0.5f);
        // The bar reaches one unit further in than its half. With a page height of 600 and my = 40
        // it starts at 579 and is 21 high, ending exactly at 600.
        FillRect(0.0f, h - 1.0f - my * 0.5f, w, my * 0.5f + 1.0f);
    }
    if (mx != 0.0f) {
        FillRect(0.0f, 0.0f, mx * 0.5f, h);
        FillRect(w - 1.0f - mx * 0.5f, 0.0f, mx * 0.5f + 1.0f, h);
    }
    // Rebuilt from the base instead of adding the half back, so any other translation in force is
    // dropped here.
    mTranslation.x = mBaseTranslation.x + mLetterbox.x * 0.5f;
    mTranslation.y = mBaseTranslation.y + mLetterbox.y * 0.5f;
    EndRender();
    // The overlays come after the bars and can therefore draw over them.
    if (gOverlay) gOverlay(*this);
    if (gAboveOverlay) gAboveOverlay(*this);
    Core().Show();
}

void Graphics::Clear(float r, float g, float b, float a) {
    // Shapes still waiting belong to the picture being erased; sent later, they would appear on
    // top of the cleared one.
    FlushDrawBuffer();
    // A clear obeys the scissor: the clip as the state wants it.
    SettleScissor(mClipWanted);
    Core().Clear(r, g, b, a);
}

void Graphics::ClearZ(float z) {
    FlushDrawBuffer();
    // The depth clear happens between two render passes, so the current one is closed here and a
    // new one opened afterwards.
    EndRender();
    SettleScissor(mClipWanted);
    Core().ClearZ(z);
    BeginRender();
}

// Counts application updates, not milliseconds.
int Graphics::Time() { return Host().AppUpdateCount(); }

void Graphics::Threading() { Graphics_Core::EnableThreadGraphics(); }

void Graphics::ThreadLock(bool lock) {
    if (lock)
        Graphics_Core::ThreadLock();
    else
        Graphics_Core::ThreadUnlock();
}

bool Graphics::IsSmallScreen() { return Graphics_Core::IsSmallScreen(); }

String Graphics::GetRGBOrder() { return String("bgra"); }

bool Graphics::SuggestSaveVideoMemory(unsigned int limit) {
    // A card with exactly the limit also counts as short of memory.
    return Graphics_Core::GetVRAM() <= static_cast<int64_t>(limit);
}
