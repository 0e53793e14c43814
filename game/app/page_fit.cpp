/*
 * Chooses the page size for a window and keeps what is laid out on it in step. FitPageSize does
 * the arithmetic, FitPage stores the result in mGraphics and gLetterboxDevice, and SystemNotify
 * runs it again on a resolution change, then passes the difference in visible width to the
 * children through FollowPage. The drawing methods take the visible area as page size minus
 * margins, both from PageAndLetterbox. The rest draws the loading screen and the reserved edges,
 * shortens text to a width and places panel frames.
 */
#include "game/app/page_fit.h"

#include <cstdlib>
#include <cstring>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/my_app.h"
#include "game/app/replay_viewer.h"
#include "game/bundles/loading_screen_bundle.h"

bool gLetterboxDevice = false;
int32_t gReserveLeft = 0;
int32_t gReserveRight = 0;

bool FitPageSize(int windowWidth, int windowHeight, bool phone, int* pageWidth, int* pageHeight, float* marginY,
                 bool* letterbox) {
    if (windowWidth <= 0 || windowHeight <= 0) return false;
    // The window's width in page units once its height is scaled to 320. A 1024 by 768 window
    // gives about 426.7, which is below 569, so the page becomes 569 by 426 with a margin of 106.
    // A 1280 by 720 window gives about 568.9 and also takes that branch, but its height comes out
    // as 320 and the margin as 0.
    const float w = 320.0f / static_cast<float>(windowHeight) * static_cast<float>(windowWidth);
    if (phone) {
        *letterbox = false;
        *marginY = 0.0f;
        *pageWidth = static_cast<int>(w);
        *pageHeight = 320;
        return true;
    }
    *letterbox = w < 569.0f;
    *marginY = 0.0f;
    // A display larger than the largest window (fullscreen) gets the
    // largest page, stretched.
    constexpr int kMost = OS_Core::kLargestWindowSide;
    if (w < 569.0f) {
        *pageWidth = 569;
        *pageHeight = static_cast<int>(static_cast<float>(windowHeight) * 569.0f / static_cast<float>(windowWidth));
        // Capped before the margin is taken from it, so that page height minus margin stays 320.
        if (*pageHeight > kMost) *pageHeight = kMost;
        *marginY = static_cast<float>(*pageHeight - 320);
    } else {
        *pageWidth = w < static_cast<float>(kMost) ? static_cast<int>(w) : kMost;
        *pageHeight = 320;
    }
    return true;
}

// The comparison is with the exact text, so "00" counts as set.
bool FastModeRequested(const char* value) { return value && std::strcmp(value, "0") != 0; }

void ApplyReservedEdges(intptr_t left, intptr_t right, const char* notch, int32_t* outLeft, int32_t* outRight) {
    // A 0 leaves the earlier value of that edge in place.
    if (left != 0) *outLeft = static_cast<int32_t>(left);
    if (right != 0) *outRight = static_cast<int32_t>(right);
    if (notch) {
        // Applied last, so it replaces both platform answers, even with a value of 0.
        const int value = TextToInt(notch);
        *outLeft = value;
        *outRight = value;
    }
}

// Gives the page the asked height and a width in the visible area's proportions: with 569 by 320
// visible, a height of 640 gives a width of 1138.
void MyApp::SizePageHigh(int height) {
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const float visibleWidth = static_cast<float>(pageWidth) - marginX;
    const float visibleHeight = static_cast<float>(pageHeight) - marginY;
    // Keeps the division below from meeting a zero height; the page then stays as it was.
    if (visibleWidth <= 0.0f || visibleHeight <= 0.0f) return;
    mGraphics.SetPageSize(static_cast<int>(static_cast<float>(height) * visibleWidth / visibleHeight), height);
}

void MyApp::FitPage() {
    int pageWidth = 0, pageHeight = 0;
    float marginY = 0.0f;
    bool letterbox = false;
    // On failure the function returns before anything is stored, so the last good page, margin and
    // flag remain.
    if (!FitPageSize(mGraphics.mResolution.width, mGraphics.mResolution.height, IsSmallScreen(), &pageWidth,
                     &pageHeight, &marginY, &letterbox))
        return;
    gLetterboxDevice = letterbox;
    mGraphics.mLetterbox = KespPoint(0.0f, marginY);
    mGraphics.SetPageSize(pageWidth, pageHeight);
}

void MyApp::SystemNotify(String message) {
    if (!(message == "SYSTEMNOTIFY_RESOLUTION") || !mLoaded) return;
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    // Must be read before FitPage, which replaces the page size this width is computed from.
    const float old = static_cast<float>(pageWidth) - marginX;
    FitPage();
    PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const float change = static_cast<float>(pageWidth) - marginX - old;
    // A change in height alone ends here: children are only stretched or moved sideways.
    if (change == 0.0f || !mChildren) return;
    for (int i = 0; i < mChildren->mCount; ++i) FollowPage(mChildren->At(i), old, change);
}

bool FollowPage(CPU* cpu, float oldWidth, float change) {
    if (!cpu) return false;
    // Spanning is judged with 1 unit of tolerance at each edge. For an old width of 569, a CPU at
    // x 0 with width 569 spans, while one starting at x 2 does not.
    if (cpu->x > 1.0f || cpu->x + cpu->w < oldWidth - 1.0f) return false;
    cpu->Resize(cpu->x, cpu->y, cpu->w + change, cpu->h);
    if (cpu->mChildren) {
        for (int i = 0; i < cpu->mChildren->mCount; ++i) {
            CPU* child = cpu->mChildren->At(i);
            // A child that spans is stretched by the recursive call and must not be moved as well.
            // Of the others, those centred right of the old middle keep their distance to the
            // right edge: with old width 569 and change 100, a child at x 500 and width 40 has its
            // centre at 520, past 284.5, and goes to x 600.
            if (!FollowPage(child, oldWidth, change) && child->x + child->w * 0.5f > oldWidth * 0.5f)
                child->Resize(child->x + change, child->y, child->w, child->h);
        }
    }
    return true;
}

void MyApp::DrawOverlay() {
    if (gReserveLeft + gReserveRight == 0 || !mLoaded) return;
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const float visibleWidth = static_cast<float>(pageWidth) - marginX;
    const float visibleHeight = static_cast<float>(pageHeight) - marginY;
    // Puts the origin at the corner of the visible area by adding half of each margin to the base
    // translation, so the bars below can be given in visible coordinates.
    mGraphics.mTranslation =
        KespPoint(mGraphics.mBaseTranslation.x + marginX * 0.5f, mGraphics.mBaseTranslation.y + marginY * 0.5f);
    mGraphics.SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    mGraphics.FillRect(0.0f, 0.0f, static_cast<float>(gReserveLeft), visibleHeight);
    mGraphics.FillRect(visibleWidth - static_cast<float>(gReserveRight), 0.0f, static_cast<float>(gReserveRight),
                       visibleHeight);
    mGraphics.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

KespRect LoadingBarClip(float cx, float cy, float progress, const Sprite& fill) {
    // The filling is drawn turned by 90 degrees, so its height gives the horizontal half and its
    // width the vertical half. Only the clip's width follows progress: 0.5 shows 96 units.
    return KespRect(cx - static_cast<float>(fill.mHeight / 2), cy + 125.0f - static_cast<float>(fill.mWidth / 2),
                    progress * 192.0f, 320.0f);
}

void MyApp::DrawLoadingScreen(int stage) {
    (void)stage;
    DrawLoadingScreenAt(GetLoadComplete(), std::string());
}

void MyApp::DrawLoadingScreenAt(float progress, const std::string& caption) {
    Bundle_Loader* loader = GetBundleLoader();
    mGraphics.Clear(0.0f, 0.0f, 0.32f, 1.0f);
    if (!loader) return;
    float cx = w * 0.5f;
    float cy = h * 0.5f;
    // Once loaded, the page is fitted to the window: its middle.
    if (mLoaded) {
        int pageWidth = 0, pageHeight = 0;
        float marginX = 0.0f, marginY = 0.0f;
        PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
        cx = (static_cast<float>(pageWidth) - marginX) * 0.5f;
        cy = (static_cast<float>(pageHeight) - marginY) * 0.5f;
    }
    loader->mSprite3.Center(cx, cy - 45.0f);
    loader->mSprite2.DrawRotated(cx, cy + 125.0f, 90.0f);
    // The clip is set after mSprite2 is drawn whole and lifted right after the filling, or it
    // would cut the caption too.
    mGraphics.Clip(LoadingBarClip(cx, cy, progress, loader->mSprite1));
    loader->mSprite1.DrawRotated(cx, cy + 126.0f, 90.0f);
    mGraphics.Clip();
    if (caption.empty() || !mLoaded) return;
    // Under the bar, centred, in the play sheet's small font.
    Font& font = mPlaySheet.mFont5;
    // The font belongs to the shared play sheet, so its justification is put back for the next
    // user.
    const int32_t kept = font.mJustify;
    font.mJustify = 0;
    font.Draw(StringUTF8(caption.c_str()), cx, cy + 146.0f);
    font.mJustify = kept;
}

void MyApp::Draw() {
    float progress = 0.0f;
    std::string caption;
    // ViewerDownloadShown both decides whether the screen is drawn and fills in the progress and
    // caption.
    if (!mLoaded || !ViewerDownloadShown(&progress, &caption)) return;
    DrawLoadingScreenAt(progress, caption);
}

// A text that fits comes back unchanged. Otherwise the dots are appended and each round makes the
// result one byte shorter, so the loop ends at the 3 bytes of "..." at the latest.
String MyApp::StringDisplayFit(String text, Font* font, int32_t width) {
    if (!font) return text;
    const float limit = static_cast<float>(width);
    if (font->Width(StringUTF8(text)) <= limit) return text;
    std::string fitted(text.c());
    const bool shortText = fitted.size() < 4;
    fitted += "...";
    if (shortText) return String(fitted.c_str());
    // Each round drops "..." and the character before it; a width that not
    // even "..." fits into ends with "..." alone.
    while (font->Width(StringUTF8(fitted.c_str())) > limit && fitted.size() > 3) {
        fitted.resize(fitted.size() >= 4 ? fitted.size() - 4 : 0);
        fitted += "...";
    }
    return String(fitted.c_str());
}

void FullscreenPanelRect(KespRect* rect, KespPoint centre) {
    if (!rect) return;
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    // Without an application the page counts as 0 by 0, which leaves a rectangle of 23 by 29 near
    // the centre.
    if (gAppPtr) gAppPtr->PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    *rect = FullscreenPanelRectOf(centre, pageWidth, pageHeight, marginY, gLetterboxDevice);
}

KespRect FullscreenPanelRectOf(KespPoint centre, int pageWidth, int pageHeight, float marginY, bool letterboxed) {
    float top = 20.0f;
    float bottom = 9.0f;
    if (letterboxed) {
        // Half the margin comes off each end, so the height is the visible height plus 29: a page
        // height of 426 with margin 106 gives 349.
        top -= marginY * 0.5f;
        bottom -= marginY * 0.5f;
    }
    return KespRect(centre.x - static_cast<float>(pageWidth / 2) - 13.0f,
                    centre.y - static_cast<float>(pageHeight / 2) - top, static_cast<float>(pageWidth) + 23.0f,
                    static_cast<float>(pageHeight) + top + bottom);
}
