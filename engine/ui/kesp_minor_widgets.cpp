/*
 * Measures wrapped text lines, draws a single text, shades the page behind a popup and posts a
 * delayed tap. The closer and its popup are tied through the popup's hook, which points at the
 * closer's target field, so either may go first. The delayed tap lives on the host's update list
 * from construction to destruction.
 */
#include "engine/ui/kesp_minor_widgets.h"

#include <algorithm>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"

// ---- TextGroup ----

void TextGroup::Add(Font* font, String text, Color color) {
    // Wraps to the width in force now. Rehup replaces width with the widest line, so lines added
    // after it wrap to that.
    auto* line = new TG();
    line->font = font;
    line->color = color;
    if (font) {
        line->text = font->WrapEX(text, width);
        line->bounds = font->GetBoundingRectEX(StringUTF8(line->text), 0.0f, 0.0f, 1);
    } else {
        line->text = text;
    }
    lineList.Add(SmartPointer<TG>(line));
    dirty = true;
}

void TextGroup::AddSpace(float h) {
    auto* line = new TG();
    line->bounds = KespRect(0.0f, 0.0f, 0.0f, h);
    lineList.Add(SmartPointer<TG>(line));
    dirty = true;
}

// Lines of 40 by 10 and 60 by 12 give width 60 and height 22.
void TextGroup::Rehup() {
    width = 0.0f;
    height = 0.0f;
    for (int i = 0; i < lineList.mCount; ++i) {
        const TG* line = lineList.mItems[i].Get();
        if (!line) continue;
        width = std::max(width, line->bounds.w);
        height += line->bounds.h;
    }
    dirty = false;
}

// ---- StaticText ----

StaticText::~StaticText() = default;

void StaticText::Draw() {
    Graphics* g = G();
    if (!g) return;
    g->SetColor(color);
    if (font) font->Draw(StringUTF8(text), position.x, position.y);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---- Closer ----

Closer::~Closer() {
    // Stop the target's hook from writing into a destroyed closer.
    if (target && target->mHook == &target) target->mHook = nullptr;
}

void Closer::SetTarget(CPU* cpu) {
    // The old target is released only if its hook still points here; someone else may have hooked
    // it since.
    if (target && target->mHook == &target) target->mHook = nullptr;
    target = cpu;
    if (cpu) cpu->HookTo(&target);
}

void Closer::Update() {
    if (target && target->IsKilled()) Kill();
}

void Closer::Draw() {
    if (color.a <= 0.0f) return;
    Graphics* g = G();
    if (!g) return;
    g->SetColor(color);
    g->FillRect(0.0f, 0.0f, static_cast<float>(g->mPageSize.width), static_cast<float>(g->mPageSize.height));
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void Closer::TouchStart(int, int) {
    if (target) target->Kill();
    Kill();
}

// ---- DelayedMouseTouch ----

DelayedMouseTouch::DelayedMouseTouch(KespPoint at, int updates) : point(at), countdown(updates) {
    Host().AddToUpdateList(this);
}

DelayedMouseTouch::~DelayedMouseTouch() { Host().RemoveFromUpdateList(this); }

void DelayedMouseTouch::Update() {
    // A countdown of 3 taps in the third update; 0 or less taps in the first.
    if (--countdown > 0) return;
    if (gAppPtr) gAppPtr->System_PostTouch(static_cast<int>(point.x), static_cast<int>(point.y));
    Kill();
}
