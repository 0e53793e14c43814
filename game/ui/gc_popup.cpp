/*
 * Shows notice banners one at a time, sliding each down into view, holding it and sliding it back
 * up, and also draws a progress panel. Each popup adds itself to the app when built, and its
 * Update then tries to claim gShowingPopup; the others stay still until the owner lets go. A start
 * can be delayed by a hold, counted in app updates, and the gPopupsWait test can freeze and hide
 * even a banner already on its way. Draw takes its box, baselines and lines from the same helpers,
 * so a layout change must keep these in step.
 */
#include "game/ui/gc_popup.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"

// The popup that owns the screen, or null when the next one to update may claim it.
GCPopup* gShowingPopup = nullptr;
// An optional test: while it returns true no popup moves or is drawn. Null means there is nothing
// to wait for.
bool (*gPopupsWait)() = nullptr;

namespace {

int aLivePopups = 0;
// The page is 320 units high, or taller in a letterboxed window.
constexpr int kLeastPageHeight = 320;
// The update count before which no new popup may start its slide.
int32_t aPopupsHeldUntil = 0;
// A screen is awaited: its first showing sets the hold.
bool aAwaitingScreen = false;

const Color kGcPopupLabelBlue(0.18f, 0.73f, 0.8f, 1.0f);

// The ink of a line drawn centred at (x, baseline) in both of its fonts.
KespRect LineInk(Font& outline, Font& plain, const String& text, float x, float baseline) {
    KespRect ink(x, baseline, 0.0f, 0.0f);
    bool any = false;
    for (Font* font : {&outline, &plain}) {
        // The font is shared, so its justification is changed only for the measurement and then
        // put back.
        const int32_t kept = font->mJustify;
        font->mJustify = 0;
        const KespRect r = font->InkRect(StringUTF8(text), x, baseline);
        font->mJustify = kept;
        // A font that leaves no ink must not stretch the union. If neither leaves any, the result
        // is an empty rectangle at (x, baseline).
        if (r.w <= 0.0f || r.h <= 0.0f) continue;
        ink = any ? ink.Union(r) : r;
        any = true;
    }
    return ink;
}

void GcPopupDrawCentred(Font& font, const String& text, float x, float y) {
    const int32_t kept = font.mJustify;
    font.mJustify = 0;
    font.Draw(StringUTF8(text), x, y);
    font.mJustify = kept;
}

}  // namespace

GCPopup::GCPopup(String title, String text) : mTitle(title), mText(text) {
    if (gBundle_Play) {
        const float titleWidth = gBundle_Play->mFont3.Width(StringUTF8(mTitle));
        const float textWidth = gBundle_Play->mFont5.Width(StringUTF8(mText));
        mWidth = std::max(titleWidth, textWidth);
    }
    // Room beyond the wider of the two lines; without the bundle this is the whole width.
    mWidth += 20.0f;
    ++aLivePopups;
    mFeatures &= static_cast<uint16_t>(~(kHitTestable | kHitsOutside));
    FeaturesChanged();
    if (gAppPtr) gAppPtr->AddCPU(this);
}

GCPopup::~GCPopup() {
    --aLivePopups;
    // A popup destroyed before its slide-out ends must not block later ones.
    if (gShowingPopup == this) gShowingPopup = nullptr;
}

int LivePopupCount() { return aLivePopups; }

int PopupBandPerMille() {
    if (aLivePopups <= 0) return 0;
    const int bottom = static_cast<int>(std::ceil(kPopupBandBottom));
    // Rounds up so the band is never reported too small: a bottom of 70 is 218.75 thousandths of
    // the 320-unit page and gives 219.
    return (bottom * 1000 + kLeastPageHeight - 1) / kLeastPageHeight;
}

std::vector<String> GCPopup::TextLines() const {
    if (!mWrap || !gBundle_Play || !gAppPtr) return {mText};
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    gAppPtr->PageAndLetterbox(pw, ph, mx, my);
    // The banner's border and margins take 60 units of the page's width.
    const float room = static_cast<float>(pw) - mx - 60.0f;
    const std::string wrapped = gBundle_Play->mFont5.Wrap(StringUTF8(mText), room).c();
    std::vector<String> lines;
    size_t from = 0;
    // Splits at each line break and keeps the last piece too, so an empty text still yields one
    // line and callers may subtract one from the count.
    for (size_t at = wrapped.find('\n');; at = wrapped.find('\n', from)) {
        lines.push_back(String(wrapped.substr(from, at - from).c_str()));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return lines;
}

float GCPopup::LineStep() const {
    if (!gBundle_Play) return 0.0f;
    return LineInk(gBundle_Play->mFont8, gBundle_Play->mFont5, mText, 0.0f, 0.0f).h + 3.0f;
}

KespRect GCPopup::BannerRect(float centreX) const {
    float width = mWidth;
    float more = 0.0f;
    if (mWrap && gBundle_Play) {
        const std::vector<String> lines = TextLines();
        width = gBundle_Play->mFont3.Width(StringUTF8(mTitle));
        for (const String& line : lines) width = std::max(width, gBundle_Play->mFont5.Width(StringUTF8(line)));
        width += 20.0f;
        // The fixed height already holds the title and one line of text; each further line adds
        // one step.
        more = static_cast<float>(lines.size() - 1) * LineStep();
    }
    // Grows the inside by 20 units on each side: a width of 200 centred at 240 gives a box from
    // 120 to 360. One line of text makes it 75 high.
    return KespRect(centreX - width / 2.0f - 20.0f, mY - 3.0f - 20.0f, width + 40.0f, 35.0f + 40.0f + more);
}

void HoldPopupsUntil(int32_t count) {
    aPopupsHeldUntil = count;
    aAwaitingScreen = false;
}

void HoldPopupsForScreen(int32_t now) {
    // The longest wait, so popups still start if the screen never reports. PopupScreenShown
    // replaces it with the heading's time alone.
    aPopupsHeldUntil = now + kPopupScreenWaitUpdates + kPopupHeadingUpdates;
    aAwaitingScreen = true;
}

void PopupScreenShown(int32_t now) {
    // Only the first showing after HoldPopupsForScreen counts, so later ones cannot push the hold
    // back again.
    if (!aAwaitingScreen) return;
    aAwaitingScreen = false;
    aPopupsHeldUntil = now + kPopupHeadingUpdates;
}

void GCPopup::Baselines(float& titleY, float& textY) const {
    const float top = mY - 3.0f, inside = 35.0f, gap = 3.0f;
    KespRect title(0.0f, 0.0f, 0.0f, 0.0f), text(0.0f, 0.0f, 0.0f, 0.0f);
    if (gBundle_Play) {
        title = LineInk(gBundle_Play->mFont7, gBundle_Play->mFont3, mTitle, 0.0f, 0.0f);
        text = LineInk(gBundle_Play->mFont8, gBundle_Play->mFont5, mText, 0.0f, 0.0f);
    }
    // Centres the two inks and their gap in the inside: heights of 12 and 10 leave 10 of the 35
    // units, so the title's ink starts 5 below the top. Lines too tall to fit start at the top.
    const float first = top + std::max(0.0f, std::floor((inside - title.h - gap - text.h) / 2.0f));
    // The ink was measured from a baseline at 0, so taking its top away turns an ink position into
    // a baseline: ink from -11, wanted at 20, gives 31.
    titleY = first - title.y;
    textY = first + title.h + gap - text.y;
}

void GCPopup::Update() {
    mWaiting = gPopupsWait && gPopupsWait();
    if (mWaiting) return;
    // One already sliding or shown carries on.
    const bool started = gShowingPopup == this && (mArrived || mY > kStartY);
    // The hold delays only a start; a banner already moving is not stopped halfway.
    if (!started && Host().AppUpdateCount() < aPopupsHeldUntil) return;
    if (!gShowingPopup) gShowingPopup = this;
    if (gShowingPopup != this) return;
    if (!mArrived) {
        mY += 2.0f;
        if (mY > kArrivedY) {
            mY = kArrivedY;
            mArrived = true;
        }
        return;
    }
    // The hold counts down once the banner has arrived, then it leaves at 1 unit per update, half
    // the speed it came in. With mHold at 3 it rests for two updates and moves on the third.
    if (--mHold > 0) return;
    mY -= 1.0f;
    if (mY < kStartY) {
        Kill();
        // Letting go here allows the next waiting popup to claim the screen in its own Update.
        if (gShowingPopup == this) gShowingPopup = nullptr;
    }
}

void GCPopup::Draw() {
    if (gShowingPopup != this || mWaiting || !gAppPtr || !gBundle_Play) return;
    Graphics* g = G();
    if (!g) return;
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    gAppPtr->PageAndLetterbox(pw, ph, mx, my);
    const float cx = (static_cast<float>(pw) - mx) / 2.0f;
    // The border pulses by 20 degrees per update, a full cycle in 18, with its alpha between 0.5
    // and 1.
    const float angle = static_cast<float>(gAppPtr->mUpdateCount) * 20.0f * gMath.mPi / 180.0f;
    g->SetColor(1.0f, 1.0f, 1.0f, 0.75f + 0.25f * cr_sinf(angle));
    const KespRect banner = BannerRect(cx);
    gBundle_Play->mSprite145.DrawMagicBorder(banner.x, banner.y, banner.w, banner.h, true);
    // Centred on the banner (the page's middle of the 480-unit frame); the
    // two lines stacked by their ink in the border's inside.
    float titleY = 0.0f, textY = 0.0f;
    Baselines(titleY, textY);
    const std::vector<String> lines = TextLines();
    const float step = lines.size() > 1 ? LineStep() : 0.0f;
    // The blue lettering goes down first and the white is drawn over it at the same baselines, so
    // the blue shows only around the edges.
    g->SetColor(kGcPopupLabelBlue);
    GcPopupDrawCentred(gBundle_Play->mFont7, mTitle, cx, titleY);
    for (size_t i = 0; i < lines.size(); ++i)
        GcPopupDrawCentred(gBundle_Play->mFont8, lines[i], cx, textY + static_cast<float>(i) * step);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    GcPopupDrawCentred(gBundle_Play->mFont3, mTitle, cx, titleY);
    for (size_t i = 0; i < lines.size(); ++i)
        GcPopupDrawCentred(gBundle_Play->mFont5, lines[i], cx, textY + static_cast<float>(i) * step);
}

void DrawProgress(ProgressPanel* panel) {
    Graphics* g = CPU::G();
    if (!g || !gAppPtr || !gBundle_Play || !panel) return;
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    gAppPtr->PageAndLetterbox(pw, ph, mx, my);
    g->SetColor(0.0f, 0.0f, 0.0f, 0.85f);
    g->FillRect(0.0f, 0.0f, static_cast<float>(pw), static_cast<float>(ph));
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Half the panel's width of 400 is taken off the centre: a page 480 wide with no letterbox
    // puts it at 40.
    const float x = static_cast<float>(pw - static_cast<int>(mx)) / 2.0f - 200.0f;
    const float y = static_cast<float>(ph - static_cast<int>(my)) / 2.0f - 85.0f;
    gBundle_Play->mSprite33.DrawMagicBorderEX_AllCorners(x, y + 5.0f, 400.0f, 170.0f, true);
    gBundle_Play->mSprite33.DrawMagicBorderEX_AllCorners(x, y, 400.0f, 170.0f, true);
    g->SetColor(kGcPopupLabelBlue);
    GcPopupDrawCentred(gBundle_Play->mFont8, panel->mCaption, x + 200.0f, y + 50.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    GcPopupDrawCentred(gBundle_Play->mFont5, panel->mCaption, x + 200.0f, y + 50.0f);
    const float barX = x + 50.0f;
    const float barY = static_cast<float>(ph - static_cast<int>(my)) / 2.0f;
    g->PushClip();
    g->Clip(barX, barY, 300.0f, 30.0f);
    const float shift = static_cast<float>(gAppPtr->mUpdateCount % 25);
    // Thirteen stripes of 25 cover 325 units, one stripe more than the bar, so even the largest
    // shift of 24 leaves its right end filled. The clip cuts off what sticks out.
    for (int s = 0; s < 325; s += 25) {
        for (int twice = 0; twice < 2; ++twice)
            g->FillRectGradientH(barX + static_cast<float>(s) - shift, barY, 25.0f, 30.0f,
                                 Color(1.0f, 1.0f, 1.0f, 1.0f), Color(0.75f, 1.0f, 1.0f, 0.0f));
    }
    g->PopClip();
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The solid part covers the moving stripes from the left: a progress of 0.5 fills 150 of the
    // 300 units.
    g->FillRect(barX, barY, 300.0f * panel->mProgress, 30.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}
