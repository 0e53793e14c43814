// Drawing of an MLBox and its markup objects, inside the swipe box's draw
// step (clipped to the box, origin at the content's origin).

#include <cmath>

#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/markup/kesp_mlbox.h"
#include "engine/platform/os_core_threads.h"

// Paints a page in list order: MLBox::Draw fills the background, sets the text colour, then calls
// Draw on the objects in view. Graphics state carries from one object to the next, so an MLColor
// tints the words after it. Pictures push and pop the colour to leave that tint alone.
void MLText::Draw() {
    if (!font) return;
    font->Draw(StringUTF8(text), x, y + font->mCharHeight);
}

void MLColor::Draw() {
    if (Graphics* g = CPU::G()) g->SetColor(color);
}

void MLFillLine::Draw() {
    Graphics* g = CPU::G();
    if (!g || !owner) return;
    const float left = owner->setup.padLeft;
    g->FillRect(left, y, owner->w - (owner->setup.padLeft + owner->setup.padRight), thickness);
}

void MLImage::Draw() {
    if (hidden) return;
    Graphics* g = CPU::G();
    if (!g) return;
    g->PushColor();
    if (sprite) {
        if (scale == 1.0f) {
            sprite->Draw(x + offset.x, y + offset.y);
        } else {
            const float sw = static_cast<float>(sprite->mWidth), sh = static_cast<float>(sprite->mHeight);
            // The point passed is the middle of the scaled picture: 100 wide at scale 0.5 and x 10
            // gives 35.
            sprite->DrawScaled(x + sw * 0.5f * scale + offset.x, y + sh * 0.5f * scale + offset.y, scale);
        }
    } else if (owner) {
        g->PushTranslate();
        g->PushClip();
        g->ClipInto(x, y, w, h);
        const KespPoint before(g->mTranslation.x + x, g->mTranslation.y + y);
        g->Translate(x, y);
        owner->DrawCustom(name, this);
        // With an outer translation of 5 and x 20, before is 25; custom drawing that ends at 32
        // leaves 7, and later objects start from 12.
        const KespPoint left(g->mTranslation.x - before.x, g->mTranslation.y - before.y);
        g->PopClip();
        g->PopTranslate();
        // A translation that the custom drawing left behind stays in force.
        g->Translate(left.x, left.y);
    }
    g->PopColor();
}

void MLBox::DrawBackground() {
    Graphics* g = CPU::G();
    if (!g) return;
    g->PushTranslate();
    // Moves the fill from the page's origin to the visible window, so it covers the box at any
    // scroll position.
    g->Translate(mScroll.x, mScroll.y);
    g->SetColor(background);
    g->FillRect(0.0f, 0.0f, w, h);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->PopTranslate();
}

void MLBox::Draw() {
    OS_Core::ThreadLock(boxLock);
    DrawBackground();
    Graphics* g = CPU::G();
    if (ready) {
        if (g) g->SetColor(textColor);
        const KespRect visible = GetVisibleArea();
        for (int i = 0; i < objects.mCount; ++i) {
            MLObject* o = objects.mItems[i].Get();
            if (!o) continue;
            // The negated comparison also lets a NaN width through, along with negative ones.
            if (o->IsInArea(visible) || (o->flags & kMLAlwaysDrawn) || !(o->w >= 0.0f)) o->Draw();
        }
    } else {
        DrawPending();
    }
    if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    OS_Core::ThreadUnlock(boxLock);
}
