// Pointer input of the play area: touch buttons, swipe scrolling of the view
// and pinch zoom (the replay viewer's zoom while a run is watched).
#include <algorithm>

#include "engine/math/kesp_math.h"
#include "game/world/world.h"

// While set, UpdatePadLook() does not pull the view back. The hash beside it holds the touch that
// began the swipe, so other fingers do not scroll.
bool gSwipeScroll = false;
int32_t gSwipeScrollHash = 0;
bool gPinching = false;
// Fingers recorded for a pinch, from 0 to 2; it also selects the slot the next finger fills.
int32_t gPinchyCount = 0;
int32_t gPinchyHash[2] = {0, 0};
KespPoint gPinchPos[2];
float gPinchyDistance = 0.0f;
// The replay viewer's own zoom; 0 means not chosen, and ViewZoomBase() then falls back to the
// world's zoom.
float gViewZoom = 0.0f;

namespace {

constexpr float kSwipeSquare = 102.0f;
constexpr float kPinchScale = 0.001f;
constexpr float kSwipeScale = 1.25f;

float WorldTouchClamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The base the viewer's zoom changes from.
float ViewZoomBase() {
    if (gViewZoom != 0.0f) return gViewZoom;
    return gWorld ? gWorld->zoom : 1.0f;
}

}  // namespace

// Offers the touch to one user after another: the replay bar, the central swipe square, the touch
// buttons, and last the pinch. The first to take it ends the search.
void World::TouchStart(int x, int y) {
    GameServices& services = Services();
    bool viewing = services.ReplayViewing();
    if (viewing && services.ReplayBarTouchStart(x, y)) return;
    if (gPinchyCount == 2) gPinchyCount = 0;
    gPinching = false;
    int pageWidth = 0;
    int pageHeight = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    services.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    KespPoint centre(w / 2.0f, (static_cast<float>(pageHeight) - marginY) / 2.0f);
    KespRect square(centre.x - kSwipeSquare / 2.0f, centre.y - kSwipeSquare / 2.0f, kSwipeSquare, kSwipeSquare);
    if (square.ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
        gSwipeScroll = true;
        gSwipeScrollHash = services.CurrentTouchID();
        // A finger used for swiping or for a button must not count as the first finger of a pinch.
        gPinchyCount = 0;
        return;
    }
    if (!viewing && services.TouchButtonsMouseDown(touchButtons, x, y)) {
        gPinchyCount = 0;
        return;
    }
    int i = gPinchyCount < 2 ? gPinchyCount : 0;
    gPinchyHash[i] = services.CurrentTouchID();
    gPinchPos[i] = KespPoint(static_cast<float>(x), static_cast<float>(y));
    gPinchyCount = i + 1;
    if (i == 1) {
        // The starting gap is the reference for the first move, so the zoom does not jump when the
        // second finger lands.
        gPinchyDistance = Math::Distance(gPinchPos[0], gPinchPos[1]);
        gPinching = true;
    }
}

void World::TouchMove(int x, int y) {
    GameServices& services = Services();
    bool viewing = services.ReplayViewing();
    if (viewing && services.ReplayBarTouchMove(x, y)) return;
    int id = services.CurrentTouchID();
    if (gPinching) {
        KespPoint at(static_cast<float>(x), static_cast<float>(y));
        if (id == gPinchyHash[0])
            gPinchPos[0] = at;
        else if (id == gPinchyHash[1])
            gPinchPos[1] = at;
        float d = Math::Distance(gPinchPos[0], gPinchPos[1]);
        // Spreading the fingers by 100 gives 0.1, or 0.3 in the viewer. The reference distance is
        // renewed after each move, so each change counts once.
        float delta = (d - gPinchyDistance) * kPinchScale;
        if (viewing)
            gViewZoom = WorldTouchClamp(ViewZoomBase() + 3.0f * delta, 0.5f, 1.3f);
        else
            zoom = WorldTouchClamp(zoom + delta, 0.8f, 1.0f);
        gPinchyDistance = d;
        return;
    }
    if (gSwipeScroll && id == gSwipeScrollHash) {
        // The offset follows the finger's place, not its movement: 40 right of the middle gives
        // 50.
        lookOffset.x = (static_cast<float>(x) - w / 2.0f) * kSwipeScale;
        lookOffset.y = (static_cast<float>(y) - 160.0f) * kSwipeScale;
        return;
    }
    if (!viewing) services.TouchButtonsMouseMove(touchButtons, x, y);
}

void World::TouchEnd(int x, int y) {
    GameServices& services = Services();
    bool viewing = services.ReplayViewing();
    if (viewing && services.ReplayBarTouchEnd(x, y)) return;
    if (gPinching) {
        int was = gPinchyCount;
        // Lifting the first of two fingers leaves the pinch on with a count of 1; lifting the
        // second ends it. Neither release reaches the touch buttons.
        gPinchyCount = std::max(gPinchyCount - 1, 0);
        if (was <= 1) gPinching = false;
        return;
    }
    gPinchyCount = 0;
    gSwipeScroll = false;
    if (!viewing) services.TouchButtonsMouseUp(touchButtons, x, y);
}

void World::Spin(int delta) {
    // The wheel acts only while a replay is watched; there, a delta of 0 zooms out like a negative
    // one.
    if (!Services().ReplayViewing()) return;
    float base = ViewZoomBase();
    gViewZoom = WorldTouchClamp(delta > 0 ? base + 0.1f : base - 0.1f, 0.5f, 1.3f);
}

void World::MouseDoubleClick(int x, int y, int button) {
    (void)button;
    // Counts as a press for the touch buttons, so a quick second click on one still registers.
    Services().TouchButtonsMouseDown(touchButtons, x, y);
}
