// Drawing the level: the camera transform, the parallax background, the
// cells with their paint and animated looks, tubes, cracks, objects and
// effects, and the overlay drawn in screen space.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/player.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/world/world.h"

namespace {

// Draws one frame of the level in a fixed order: shake, parallax background, cells with their
// tubes, cracks, objects and effects, then flash, message, interface and fade. Draw must run
// DrawBackground before DrawWorld, because the background replaces the translation outright and
// turns a zoom of 0 into 1 before DrawWorld divides by it. DrawWorld sets drawView, which picks
// the cells handed to DrawCell and the telepads and crate buttons drawn above the other objects.
// The animated looks are worked out afresh from the update count, the belt phases and the spring
// timers.
const Color kOutlineColor(0.18f, 0.73f, 0.8f, 1.0f);

// Tile codes with an animated look.
constexpr int kLookOneWayLeft = 0x36;
constexpr int kLookOneWayRight = 0x37;
constexpr int kLookBeltRight = 0x3B;
constexpr int kLookBeltLeft = 0x3C;
constexpr int kLookSpring = 0x3D;
constexpr int kLookBubbles = 0x3F;
constexpr int kLookField = 0x40;

// Screen terms of one frame.
struct Screen {
    int pageWidth = 0;
    int pageHeight = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    float visibleWidth = 0.0f;  // W
    KespPoint zoomCentre;       // Z
};

// The visible width is the page less its horizontal margin, and the zoom centre is the middle of
// what remains. A page 600 wide with a marginX of 120 gives a visibleWidth of 480 and a
// zoomCentre.x of 240.
Screen CurrentScreen() {
    Screen s;
    Services().PageAndLetterbox(s.pageWidth, s.pageHeight, s.marginX, s.marginY);
    s.visibleWidth = static_cast<float>(s.pageWidth) - s.marginX;
    s.zoomCentre = KespPoint(static_cast<float>(s.pageWidth - FloatToInt(s.marginX)) / 2.0f,
                             static_cast<float>(s.pageHeight - FloatToInt(s.marginY)) / 2.0f);
    return s;
}

// The view matrix scales by the zoom about Z; nothing at a zoom of exactly 1.
void ZoomView(Graphics* g, float zoom, KespPoint centre) {
    if (g && zoom != 1.0f) g->ScaleView(zoom, centre);
}
// Needs the same zoom as the ZoomView it ends: both skip a zoom of exactly 1, so changing the
// value between the two would leave the view scaled.
void UnzoomView(Graphics* g, float zoom, KespPoint centre) {
    if (g && zoom != 1.0f) g->ScaleView(1.0f, centre);
}

void WorldDrawSetColor(Graphics* g, float r, float gr, float b, float a) {
    if (g) g->SetColor(r, gr, b, a);
}

// A sprite of a sheet array, or null past its end.
Sprite* Member(Array<Sprite>& array, int index) {
    if (index < 0 || index >= array.mSize) return nullptr;
    return &array.mData[index];
}

// Draws the text with the outline font in the outline colour, then with the
// plain font in white, justified as given for the call.
void DrawOutlined(Graphics* g, int outlineRole, int plainRole, const String& text, float x, float y, int justify) {
    if (Font* outline = Services().PlayFont(outlineRole)) {
        WorldDrawSetColor(g, kOutlineColor.r, kOutlineColor.g, kOutlineColor.b, kOutlineColor.a);
        // The justification is a field of the font rather than an argument of Draw, so it is put
        // back for whoever uses the font next.
        int32_t saved = outline->mJustify;
        outline->mJustify = justify;
        outline->Draw(text, x, y);
        outline->mJustify = saved;
    }
    // Drawn second, so the white letters lie over the outline. Each font is tested by itself, and
    // a missing one costs only its own layer.
    if (Font* plain = Services().PlayFont(plainRole)) {
        WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, 1.0f);
        int32_t saved = plain->mJustify;
        plain->mJustify = justify;
        plain->Draw(text, x, y);
        plain->mJustify = saved;
    }
}

// The replay caption, formatted again only when the watched name changes.
const String& ReplayCaption(const String& name) {
    thread_local String lastName;
    thread_local String caption;
    // Without this flag a first name that is empty would equal the fresh lastName, and the caption
    // would be returned before it was ever formatted.
    thread_local bool made = false;
    if (!made || !(lastName == name)) {
        lastName = name;
        // Only a copy is put in upper case; lastName keeps the name as given, so the comparison on
        // the next call still matches.
        String upper = name;
        upper.Uppercase();
        caption = Sprintf("REPLAY  %s", upper);
        made = true;
    }
    return caption;
}

}  // namespace

// A shift-and-xor mix followed by a multiplication. The work is done unsigned, so overflow wraps,
// while the right shift goes through a signed value to copy the sign bit downwards.
int32_t DrawHash(int32_t value, bool withFirstStep) {
    uint32_t v = static_cast<uint32_t>(value);
    auto shiftRight = [](uint32_t x, int n) { return static_cast<uint32_t>(static_cast<int32_t>(x) >> n); };
    if (withFirstStep) v ^= v << 21;
    v ^= shiftRight(v, 11);
    v ^= v << 4;
    // The sign is read before the multiplication and the product negated after it, which equals
    // multiplying the magnitude. The final mask keeps 30 bits, so callers get 0 to 1073741823 and
    // can use % without a negative remainder.
    bool negative = static_cast<int32_t>(v) < 0;
    v *= 0x0A67CFCFu;
    if (negative) v = 0u - v;
    return static_cast<int32_t>(v & 0x3FFFFFFFu);
}

void DrawBKGTile(float x, float y, int n) {
    if (!gBundle_Tiles) return;
    if (Sprite* tile = Member(gBundle_Tiles->mBackgroundTile, n)) tile->Draw(x, y);
}

// Four phases a quarter of a cycle apart. The count advances one step every 4 updates and wraps
// after 20 steps, so a cycle lasts 80 updates; at update 0 the phases are 0, 0.25, 0.5 and 0.75.
World::DrawPhases World::WavePhases(int updateCount) {
    DrawPhases p;
    int u = updateCount / 4;
    for (int k = 0; k < 4; ++k) {
        p.t[k] = static_cast<float>((u + 5 * k) % 20) / 20.0f;
        // The sine of pi times t squared: 0 at the start, about 0.71 at t = 0.5 and full near t =
        // 0.71, so a mark fades in slowly and out quickly.
        p.a[k] = cr_sinf(p.t[k] * p.t[k] * 180.0f * gMath.mPi / 180.0f);
    }
    return p;
}

void World::Draw() {
    Graphics* g = G();
    GameServices& services = Services();
    const Screen screen = CurrentScreen();
    const float W = screen.visibleWidth;
    const bool noFlashes = services.NoFlashes();
    const bool viewing = services.ReplayViewing();

    // 1. Shake, kept for the whole frame.
    KespPoint shakeOffset;
    // The no-flashes setting also turns the shake off. Otherwise the offset has a random
    // direction, scaled by half of shake.
    if (shake != 0.0f && !noFlashes) {
        KespPoint v = gMath.AngleToVector(&gRand);
        shakeOffset = KespPoint(v.x * shake * 0.5f, v.y * shake * 0.5f);
        if (g) g->Translate(shakeOffset);
    }
    // 2. The viewed replay's zoom, for this frame only.
    const float rememberedZoom = zoom;
    if (viewing && gViewZoom != 0.0f) zoom = gViewZoom;
    // 3.
    DrawBackground();
    // 4.
    if (g) {
        // Pushed after DrawBackground has set the translation afresh, so the pop later returns to
        // that unshaken origin for the overlay.
        g->PushTranslate();
        // Puts the camera position at the middle of a view W by 320. The shake is added again
        // because DrawBackground has discarded the translation made with it above.
        g->Translate(W / 2.0f + cameraShift.x - camera.x + shakeOffset.x,
                     160.0f + cameraShift.y - camera.y + shakeOffset.y);
    }
    // 5.
    DrawWorld();
    // 6.
    if (g) {
        g->PopTranslate();
        g->Translate(x, y);
    }
    // 7. Flash.
    const float f = flash;
    if (f != 0.0f && g) {
        const float a = std::min(f, 1.0f);
        if (!noFlashes) {
            g->SetColor(1.0f, 1.0f, 1.0f, a);
            g->FillRect(-10.0f, -10.0f, W + 20.0f, 340.0f);
        } else {
            // Without flashes only the borders light up: four bands 74 deep fade from 80 percent
            // of the flash's strength to nothing. They start 10 outside the view, as the full
            // rectangle does.
            const Color edge(1.0f, 1.0f, 1.0f, a * 0.8f);
            const Color clear(1.0f, 1.0f, 1.0f, 0.0f);
            g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            g->FillRectGradientV(-10.0f, -10.0f, W + 20.0f, 74.0f, edge, clear);
            g->FillRectGradientV(-10.0f, 256.0f, W + 20.0f, 74.0f, clear, edge);
            g->FillRectGradientH(-10.0f, -10.0f, 74.0f, 340.0f, edge, clear);
            g->FillRectGradientH(W - 64.0f, -10.0f, 74.0f, 340.0f, clear, edge);
        }
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // 8. The goal died.
    if (nubboLost) {
        static const String kTitle("ROBOT IS SAD");
        static const String kBody("NO MORE QUORLET");
        if (!(messageTitle == kTitle)) messageTitle = kTitle;
        if (!(messageText == kBody)) messageText = kBody;
        messageIcon = nullptr;
        // Set again on every frame while nubboLost holds, so the message cannot run out, and set
        // before the test below so it shows in this same frame.
        messageTime = 1.0f;
    }
    // 9. The message, unless the menus' pause or win page lies over the
    // level: its texts would show between the page's controls.
    const float t = messageTime;
    if (t > 0.0f && !services.WebMenuCoversLevel()) {
        if (g) g->Translate(0.0f, -10.0f);
        DrawOutlined(g, GameServices::kMessageOutlineFont, GameServices::kMessageFont, messageTitle, w / 2.0f,
                     gMessageYMod + 115.0f, 0);
        DrawOutlined(g, GameServices::kMessageOutlineFont, GameServices::kMessageFont, messageText, w / 2.0f,
                     gMessageYMod + 235.0f, 0);
        if (messageIcon) {
            // Only the icon fades with the time left; the texts are drawn opaque.
            WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, t);
            messageIcon->DrawScaled(messageIconX, gMessageYMod + 227.0f, 0.5f);
        }
        WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, 1.0f);
        if (g) g->Translate(0.0f, 10.0f);
    }
    // 10. The interface, unless paused.
    if (!paused) {
        if (services.TouchControls() && !viewing && gBundle_Play) {
            Sprite* icons[5] = {&gBundle_Play->mIconSteer, &gBundle_Play->mIconJump, &gBundle_Play->mIconShoot,
                                &gBundle_Play->mIconRocket, &gBundle_Play->mIconRocketUp};
            // An icon shows only when its app is present. The steering icon depends on the button
            // layout alone, so it also shows without a robot.
            bool shown[5] = {services.ButtonsLaidOut(), robot && robot->apps[kAppJump] != 0,
                             robot && robot->apps[kAppDefense] != 0, robot && robot->apps[kAppZoom] != 0,
                             robot && robot->apps[kAppLaunch] != 0};
            for (int i = 0; i < 5; ++i)
                if (shown[i]) icons[i]->Draw(buttonCorners[i].x, buttonCorners[i].y);
        }
        if (robot && robot->maxHealth >= 2 && gBundle_Play) {
            // The first point of health has no heart, and at most ten are shown. With maxHealth 5
            // and health 3, k runs from 0 to 3: four empty hearts, of which k = 0 and 1 are
            // covered by full ones, counted from the right.
            const int last = std::min(robot->maxHealth, 11) - 2;
            for (int k = 0; k <= last; ++k) {
                const float hx = w - 16.0f - 21.0f * static_cast<float>(k);
                gBundle_Play->mHeartEmpty.DrawScaled(hx, 37.0f, 0.75f);
                if (k < robot->health - 1) gBundle_Play->mHeartFull.DrawScaled(hx, 37.0f, 0.75f);
            }
        }
        // Takes back the shift by x and y made after the world was drawn; the timer and the replay
        // caption below count on its absence.
        if (g) g->Translate(-x, -y);
        DrawTimer();
        if (gBundle_Play) {
            const bool held = *mapButton.mDown;
            gBundle_Play->mMapButton.Center(mapButton.x + mapButton.w / 2.0f + x,
                                            mapButton.y + mapButton.h / 2.0f + (held ? 2.0f : 0.0f));
        }
        if (viewing) {
            const String& caption = ReplayCaption(services.ReplayViewerPlayer());
            // Level with the timer: nearer the top its letters meet the edge.
            DrawOutlined(g, GameServices::kCaptionOutlineFont, GameServices::kCaptionFont, caption, W / 2.0f,
                         kTopTextBaseline, 0);
            services.ReplayBarDraw();
        }
    }
    // 11. Fade to black over the whole page.
    if (fade != 0.0f && g) {
        g->SetColor(0.0f, 0.0f, 0.0f, fade);
        g->FillRect(0.0f, 0.0f, static_cast<float>(screen.pageWidth), static_cast<float>(screen.pageHeight));
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // 12.
    zoom = rememberedZoom;
}

void World::DrawBackground() {
    Graphics* g = G();
    const Screen screen = CurrentScreen();
    const float W = screen.visibleWidth;
    const KespPoint p((camera.x + cameraShift.x) * -0.9f, (camera.y + cameraShift.y) * -0.9f);
    // fmod keeps the sign, so the offset lies between -256 and 256. With camera.x at 1000 and no
    // shift, p.x is -900 and ox is -132; the loops below reach far enough to cover either sign.
    const float ox = std::fmod(p.x, 256.0f);
    const float oy = std::fmod(p.y, 256.0f);
    // Changes the member itself, so the divisions here and later in DrawWorld have a usable
    // divisor. Draw puts the old value back at the end of the frame.
    if (zoom == 0.0f) zoom = 1.0f;
    // Half the number of tiles to lay each way, growing as the zoom shrinks. For W = 480 and a
    // zoom of 1, nx is 5.9375 and ny is 5; at a zoom of 0.5 both double.
    const float nx = ((W / 256.0f) + 10.0f) * 0.5f / zoom;
    const float ny = 5.0f / zoom;
    if (g) g->Translate(W / 2.0f, 160.0f);
    ZoomView(g, zoom, screen.zoomCentre);
    // A zoom too small to bound the loops draws no background.
    if (nx < 1000.0f && ny < 1000.0f) {
        for (float a = -nx; a <= nx; a += 1.0f) {
            for (float b = -ny; b <= ny; b += 1.0f) {
                DrawBKGTile(std::trunc(a) * 256.0f + ox, std::trunc(b) * 256.0f + oy, 0);
            }
        }
    }
    UnzoomView(g, zoom, screen.zoomCentre);
    if (!g) return;
    const KespPoint visibility = Services().VisibilityOffset();
    // An assignment, not a shift: it drops the centring done above and anything translated earlier
    // in the frame, and starts again from the visibility offset and half the margins.
    g->mTranslation = KespPoint(visibility.x + screen.marginX / 2.0f, visibility.y + screen.marginY / 2.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 0.99f);
    // Corners go top left, top right, bottom left, bottom right, and the colours follow the same
    // order, so the purple deepens from clear at the top to a quarter at the bottom.
    QuadT<KespPoint> tint(KespPoint(0.0f, 0.0f), KespPoint(W, 0.0f), KespPoint(0.0f, 320.0f), KespPoint(W, 320.0f));
    const Color top(0.5f, 0.0f, 0.5f, 0.0f);
    const Color bottom(0.5f, 0.0f, 0.5f, 0.25f);
    g->FillQuad(tint, top, top, bottom, bottom);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void World::DrawWorld() {
    Graphics* g = G();
    const Screen screen = CurrentScreen();
    const float W = screen.visibleWidth;
    const int updateCount = Host().AppUpdateCount();

    // 1.
    if (g) g->Translate(lookOffset);
    // 2. The drawn view.
    const float hx = (W / 2.0f) / zoom;
    const float hy = 160.0f / zoom;
    // The world point in the middle of the screen: the inverse of the camera translation made in
    // Draw together with the lookOffset just applied, with the shake left out.
    const KespPoint centre(camera.x - cameraShift.x - lookOffset.x, camera.y - cameraShift.y - lookOffset.y);
    // A border of 100 screen units on each side, converted to world units. For W = 480 and a zoom
    // of 1 the drawn view is 680 by 520.
    const float m = 100.0f / zoom;
    drawView = KespRect(centre.x - hx - m, centre.y - hy - m, 2.0f * hx + 2.0f * m, 2.0f * hy + 2.0f * m);
    // 3.
    if (effectsBehindTiles.mCount > 0) {
        ZoomView(g, zoom, screen.zoomCentre);
        effectsBehindTiles.DrawConditionally();
        UnzoomView(g, zoom, screen.zoomCentre);
    }
    // 4.
    const DrawPhases phases = WavePhases(updateCount);
    // 5. The cell range; iterating only over the grid skips the same cells.
    ZoomView(g, zoom, screen.zoomCentre);
    const KespRect& r = drawView;
    // Cell centres lie at 40 times the index plus 20, hence the 20 taken off first. A view edge at
    // x = 130 gives floor(110 / 40) = 2, the cell centred on 100.
    const int firstColumn = FloatToInt(std::floor((r.x - 20.0f) / 40.0f));
    const int lastColumn = FloatToInt(std::floor((r.x + r.w - 20.0f) / 40.0f));
    const int firstRow = FloatToInt(std::floor((r.y - 20.0f) / 40.0f));
    const int lastRow = FloatToInt(std::floor((r.y + r.h - 20.0f) / 40.0f));
    // A bound of INT_MIN is no usable cell number, so the whole grid is skipped rather than drawn
    // from a wrong start.
    const bool rangeValid =
        firstColumn != INT_MIN && lastColumn != INT_MIN && firstRow != INT_MIN && lastRow != INT_MIN;
    if (rangeValid && cells && gridWidth > 0 && gridHeight > 0) {
        const int64_t c0 = std::max<int64_t>(firstColumn, 0);
        // One column more than the view's edge falls in, clipped to the grid. The 64-bit sum keeps
        // the + 1 from overflowing when lastColumn is at the top of the int range.
        const int64_t c1 = std::min<int64_t>(static_cast<int64_t>(lastColumn) + 1, gridWidth - 1);
        const int64_t r0 = std::max<int64_t>(firstRow, 0);
        const int64_t r1 = std::min<int64_t>(static_cast<int64_t>(lastRow) + 1, gridHeight - 1);
        Array<Sprite>* tubes = gBundle_Tiles ? &gBundle_Tiles->mTubePieces : nullptr;
        // 6. Cells column by column, then their tube pieces.
        for (int64_t column = c0; column <= c1; ++column) {
            for (int64_t row = r0; row <= r1; ++row) {
                const int cx = static_cast<int>(column);
                const int cy = static_cast<int>(row);
                const float px = static_cast<float>(cx) * 40.0f + 20.0f;
                const float py = static_cast<float>(cy) * 40.0f + 20.0f;
                DrawCell(cx, cy, px, py, phases, updateCount);
                if (tubeMarks && tubes) {
                    // Marks count from 1 and sprites from 0, so mark 1 takes piece 0; marks
                    // outside 1 to 63 draw nothing.
                    const int v = tubeMarks[CellIndex(cx, cy)];
                    if (v >= 1 && v <= 63)
                        if (Sprite* piece = Member(*tubes, v - 1)) piece->Center(px, py);
                }
            }
        }
    }
    // 7. Cracks.
    if (gBundle_Play) {
        for (int i = 0; i < cracks.mCount; ++i) {
            CrackRecord* crack = cracks[i];
            if (!crack) continue;
            // The hit count is the picture's index, and a count past the last picture draws no
            // crack.
            if (Sprite* picture = Member(gBundle_Play->mCrack, crack->hits))
                picture->Center(static_cast<float>(crack->cell.x) * 40.0f + 20.0f,
                                static_cast<float>(crack->cell.y) * 40.0f + 20.0f);
        }
    }
    UnzoomView(g, zoom, screen.zoomCentre);
    // 8. Effects and objects; telepads and crate buttons above every object.
    ZoomView(g, zoom, screen.zoomCentre);
    // The order sets what covers what: back effects, objects, telepads, crate buttons, then front
    // effects. The margin of 300 keeps an object whose position is outside drawView but whose
    // picture may reach into it.
    effectsBehindObjects.DrawConditionally();
    objects.DrawConditionally();
    for (int i = 0; i < objects.mCount; ++i) {
        Player* object = static_cast<Player*>(objects[i]);
        if (object && object->kind == kKindTelepad && object->IsInitialized() && !object->IsKilled() &&
            InDrawView(object->position, 300.0f))
            object->Draw();
    }
    if (physics >= 2) {
        for (int i = 0; i < objects.mCount; ++i) {
            Player* object = static_cast<Player*>(objects[i]);
            if (object && object->kind == kKindCrateButton && !object->IsKilled() &&
                InDrawView(object->position, 300.0f))
                object->Draw();
        }
    }
    effectsFront.DrawConditionally();
    // 9.
    UnzoomView(g, zoom, screen.zoomCentre);
    if (g) g->Translate(-lookOffset.x, -lookOffset.y);
}

void World::DrawCell(int column, int row, float x, float y, const DrawPhases& phases, int updateCount) {
    Bundle_Tiles* tiles = gBundle_Tiles;
    if (!tiles) return;
    Graphics* g = G();
    const size_t index = CellIndex(column, row);
    const uint32_t c = cells[index];
    const int code = static_cast<int>(c & kCellCodeMask);
    // 1. Paint, whatever the tile code; an index past the table shows nothing.
    if (c & kCellPainted) {
        // Nine bits above the tile code, so 0 to 511. A painted cell ends here even when its
        // picture is missing, and its tile is not drawn beneath.
        const int paint = static_cast<int>((c >> 7) & 0x1FFu);
        if (paint < tiles->mDisplayTiles.mSize)
            if (Sprite* picture = tiles->mDisplayTiles.mData[paint]) picture->Center(x, y);
        return;
    }
    // 2.
    if (code == 0) return;
    // 4. A plain tile picture.
    const bool special = (c & kCellActive) != 0;
    // The animated looks need the active flag; without it the same code is just an index into the
    // tile sheet. Codes 33 to 35 skip this branch either way and reach the default case, which
    // draws nothing.
    if (!special && !(code >= 33 && code <= 35)) {
        if (Sprite* picture = Member(tiles->mTileSprites, code)) picture->Center(x, y);
        return;
    }
    // 3. The animated looks.
    switch (code) {
        case kLookOneWayLeft:
        case kLookOneWayRight: {
            // Each chevron crosses the cell from one edge to the other: at t = 0.25 the left-going
            // one is at x + 10. Its alpha is 0 when t wraps, which hides the jump back.
            for (int k = 0; k < 4; ++k) {
                WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, phases.a[k]);
                if (code == kLookOneWayLeft)
                    tiles->mChevron.Center(x + 20.0f - 40.0f * phases.t[k], y);
                else
                    tiles->mChevron.Center(x - 20.0f + 40.0f * phases.t[k], y);
            }
            WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, 1.0f);
            break;
        }
        case kLookBeltRight:
        case kLookBeltLeft: {
            tiles->mBeltBase.Center(x, y);
            if (g) {
                // The strips are shifted by up to 19 and would spill into the neighbouring cells
                // without the clip. Every path must reach the PopClip below.
                g->PushClip();
                g->Clip(x - 20.0f, y - 20.0f, 40.0f, 40.0f);
            }
            // A keyed belt takes its group's phase; without a key, or with a key that has no
            // group, it keeps the common one. BeltTickAt chooses the same way, so both must change
            // together.
            float phase = beltPhase;
            const int key = index < keyLayer.size() ? keyLayer[index] : 0;
            if (key != 0) {
                for (const KeyedBelts& belts : keyedBelts) {
                    if (belts.key == key) {
                        phase = belts.phase;
                        break;
                    }
                }
            }
            int whole = FloatToInt(phase);
            if (whole == INT_MIN) whole = 0;
            // The remainder keeps the sign of the phase: 47 gives 7 and -27 gives -7, so a
            // negative phase shifts both strips the opposite way.
            const float d = static_cast<float>(whole % 20);
            if (code == kLookBeltRight) {
                tiles->mBeltStripA.Center(x + d, y);
                tiles->mBeltStripB.Center(x - d, y);
            } else {
                tiles->mBeltStripA.Center(x - d, y);
                tiles->mBeltStripB.Center(x + d, y);
            }
            if (g) g->PopClip();
            break;
        }
        case kLookSpring: {
            tiles->mSpringBase.Center(x, y);
            // Only the value 1 in these six bits shows the top part; otherwise just the base is
            // drawn.
            if (((c >> 17) & 0x3Fu) == 1u) {
                float o = 0.0f;
                for (int i = 0; i < zoings.mCount; ++i) {
                    ZoingTimer* timer = zoings[i].Get();
                    if (!timer || timer->cell.x != column || timer->cell.y != row) continue;
                    // Subtracted as unsigned, so the age stays right even if the update count
                    // wraps past the largest int.
                    const int age =
                        static_cast<int>(static_cast<uint32_t>(updateCount) - static_cast<uint32_t>(timer->start));
                    // The top jumps up 14 for ages 0 to 7, drops to 6 above rest at age 8, then
                    // settles by 1 an update until it rests at age 14. The first timer found for
                    // the cell decides.
                    if (age < 8)
                        o = -14.0f;
                    else if (age < 14)
                        o = static_cast<float>(age - 14);
                    break;
                }
                tiles->mSpringTop.Center(x, y + o);
            }
            break;
        }
        case kLookBubbles: {
            if (!gBundle_Play) break;
            const uint32_t n = static_cast<uint32_t>(column + 100) * static_cast<uint32_t>(row + 100);
            static const float kScales[3] = {1.0f, 0.75f, 0.5625f};
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t lhs = (k + 2u) * n * 4194304u + 0x200000u;
                const uint32_t rhs = (2u * k + 4u) * n + 1u;
                // Gives each of the three bubbles a time offset of its own, fixed by cell and k,
                // so they do not rise in step and need no stored state.
                const int32_t s = DrawHash(static_cast<int32_t>(lhs ^ rhs), false);
                const int32_t q = static_cast<int32_t>(static_cast<uint32_t>(updateCount) + static_cast<uint32_t>(s));
                // The seed changes once every 40 updates, just when w returns to 0. Direction and
                // radius therefore hold for a whole rise and change only while the bubble is
                // invisible.
                mDrawRand.Seed(static_cast<int32_t>(static_cast<uint32_t>(q / 40) + n));
                // For q = 130 the seed uses 3, and w is (65 % 20) / 20 = 0.25: the bubble stands
                // 11.25 below the centre, before its random offset, with an alpha of about 0.35.
                const float w = static_cast<float>((q / 2) % 20) / 20.0f;
                WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, cr_sinf(w * gMath.mPi) * 0.5f);
                const KespPoint d = gMath.AngleToVector(&mDrawRand);
                const float radius = mDrawRand.GetFraction() * 25.0f;
                gBundle_Play->mBubble.DrawScaled(x + d.x * radius, y + 20.0f - 35.0f * w + d.y * radius, kScales[k]);
            }
            WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, 1.0f);
            break;
        }
        case kLookField: {
            // Must be set back to white before leaving the case, or the tint would carry over to
            // what is drawn next.
            if (g) g->SetClipColor(0.0f, 1.0f, 0.5f, 0.5f);
            // Only the update count and column go in, so the cells of a column flicker alike and a
            // column shows what its right neighbour showed one update earlier.
            const int32_t hashed = DrawHash(
                static_cast<int32_t>(static_cast<uint32_t>(updateCount) + static_cast<uint32_t>(column) + 101u), true);
            const float e = static_cast<float>(hashed % 1000000) / 1000000.0f;
            tiles->mChevron.DrawScaled(x, y, KespPoint(1.0f + 0.5f * e, 1.0f));
            for (int k = 0; k < 4; ++k) {
                // The alpha falls from 1 at the centre to 0 at t = 0.5, where the pair of chevrons
                // is 20 out and has reached the cell's edges.
                WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, 1.0f - 2.0f * phases.t[k]);
                tiles->mChevron.Center(x - 40.0f * phases.t[k], y);
                tiles->mChevron.Center(x + 40.0f * phases.t[k], y);
            }
            if (g) g->SetClipColor(1.0f, 1.0f, 1.0f, 1.0f);
            WorldDrawSetColor(g, 1.0f, 1.0f, 1.0f, 1.0f);
            break;
        }
        default:
            // 0x38, 0x39, 0x3A, 0x3E, the touch plates and codes without a
            // look draw nothing.
            break;
    }
}
