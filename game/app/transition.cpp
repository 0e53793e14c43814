/*
 * Covers the page with shuffled tiles, swaps the screens while it is covered, then uncovers it.
 * Update drives mProgress from 0 to 2, with the swap at 1 and the end at 2. Draw turns the same
 * number into a range of the tile list, so the two methods share no other state than the progress
 * and the list.
 */
#include "game/app/transition.h"

#include "engine/foundation/host.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/browser.h"
#include "game/app/my_app.h"

Transition::Transition(CPU* from, CPU* to) : mFrom(from), mTo(to) {
    gApp.AddCPU(this);

    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    gApp.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const int width = static_cast<int>(static_cast<float>(pageWidth) - marginX);
    const int height = static_cast<int>(static_cast<float>(pageHeight) - marginY);
    if (width > -kTilePitch && height > -kTilePitch) {
        // The inclusive bound adds a tile for the remainder: a width of 485 gives i from 0 to 48,
        // which covers 490 units.
        for (int i = 0; i <= width / kTilePitch; ++i)
            for (int j = 0; j <= height / kTilePitch; ++j)
                mTiles.Add(SmartPointer<KespPoint>(
                    new KespPoint(static_cast<float>(kTilePitch * i), static_cast<float>(kTilePitch * j))));
    }
    mTiles.Shuffle();
}

Transition::~Transition() = default;

float Transition::TileShade(int index) {
    // The hash works on the bits of a 32-bit int; unsigned arithmetic gives
    // the same bits without overflow.
    const uint32_t v = static_cast<uint32_t>(index) + 1u;
    uint32_t h = v ^ (v << 21);
    h = h ^ ((h >> 11) | ((h & 0x80000000u) ? 0xFFE00000u : 0u));
    h = h ^ (h << 4);
    uint32_t m = h * 174575567u;
    if (h & 0x80000000u) m = 0u - m;
    // The remainder is 0 to 999999, so the shade stays below 1; 500000 gives 0.875.
    const uint32_t q = (m & 0x3FFFFFFFu) % 1000000u;
    return 0.75f + 0.25f * static_cast<float>(q) / 1000000.0f;
}

int Transition::CoveredCount(int tiles, float progress) {
    // The fourth power makes the cover start slowly: at progress 0.5 the angle is 5.625 degrees,
    // and 98 of 1000 tiles show. At 1 it is 90 degrees and all show.
    const float p4 = progress * progress * progress * progress;
    const float s = cr_sinf((gMath.mPi * (p4 * 90.0f)) / 180.0f);
    return static_cast<int>(static_cast<float>(tiles) * s);
}

void Transition::Update() {
    if (mMovedInWalk) {
        mMovedInWalk = false;
        if (Host().AppUpdateCount() == mMovedAt) return;
    }
    const float p = mProgress;
    float step = 0.075f;
    if (p >= 1.0f && static_cast<double>(p) < 1.05) step = 0.01f;
    const float next = p + step;
    mProgress = next < 2.0f ? next : 2.0f;

    if (Math::CrossTheshold(p, mProgress, 1.0f)) {
        if (mFrom) mFrom->Kill();
        if (gTitleBox) gTitleBox->Kill();
        gApp.AddCPU(mTo);
        // Removing and adding again puts the cover above the new screen, which was just appended.
        gApp.RemoveCPU(this);
        gApp.AddCPU(this);
        // Appended behind the running walk, it would be stepped twice in
        // this update.
        if (gApp.mChildren && gApp.mChildren->mWalking > 0) {
            mMovedInWalk = true;
            mMovedAt = Host().AppUpdateCount();
        }
    }
    if (mProgress >= 2.0f) Kill();
}

void Transition::Draw() {
    Graphics* g = G();
    if (!g) return;
    const int n = mTiles.mCount;
    const float p = mProgress;
    int first = 0;
    int end = 0;
    if (p <= 1.0f) {
        end = CoveredCount(n, p);
    } else {
        // Tiles leave from the front of the list: at progress 1.5 the first 500 of 1000 are gone.
        first = static_cast<int>(static_cast<float>(n) * (p - 1.0f));
        end = n;
    }
    if (first < 0) first = 0;
    if (end > n) end = n;
    if (first >= end) {
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    Sprite& under = gApp.mPlaySheet.mTransitionB;
    Sprite& over = gApp.mPlaySheet.mTransitionA;
    // All the lower sprites are drawn before the upper ones, so a tile's lower sprite can't cover
    // a neighbour's upper one.
    for (int i = first; i < end; ++i) {
        const KespPoint& at = *mTiles.mItems[i];
        under.DrawScaled(at.x + 5.0f, at.y + 5.0f, 0.5f);
    }
    for (int i = first; i < end; ++i) {
        const KespPoint& at = *mTiles.mItems[i];
        g->SetColor(TileShade(i), 1.0f, 1.0f, 1.0f);
        over.DrawScaled(at.x + 5.0f, at.y + 5.0f, 0.5f);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}
