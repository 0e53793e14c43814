#pragma once
// Minor widgets a screen can combine:
// - TextGroup: a column of wrapped lines in several fonts and colours that
//   measures itself;
// - StaticText: a CPU that draws one text;
// - Closer: a full-page shade behind a popup; a touch closes both;
// - DelayedMouseTouch: taps the application at a point after some updates.
// (Notifier, the queue of delayed SystemNotify messages, is in kesp_cpu.h.)
//
// Main thread only.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Font;

class TextGroup {
public:
    struct TG {
        Font* font = nullptr;
        String text;
        Color color{1.0f, 1.0f, 1.0f, 1.0f};
        KespRect bounds;
    };

    // Appends the text wrapped to width, measured drawn at (0, 0).
    void Add(Font* font, String text, Color color = Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Appends an empty line of that height.
    void AddSpace(float height);
    // width: the widest line; height: the lines' heights summed.
    void Rehup();

    float width = 0.0f;
    float height = 0.0f;
    bool dirty = false;
    PointerList<SmartPointer<TG>> lineList;
};

class StaticText : public CPU {
public:
    StaticText() = default;
    ~StaticText() override;

    void Draw() override;

    String text;
    Font* font = nullptr;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    KespPoint position;
};

class Closer : public CPU {
public:
    Closer() = default;
    ~Closer() override;

    void Update() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    // Closes target; a destroyed target reads as none.
    void SetTarget(CPU* target);

    CPU* target = nullptr;
    Color color{0.0f, 0.0f, 0.0f, 0.5f};
};

class DelayedMouseTouch : public Object {
public:
    // Joins the application's update list; n >= 1 taps in the n-th update.
    DelayedMouseTouch(KespPoint at, int updates);
    ~DelayedMouseTouch() override;

    void Update() override;

    KespPoint point;
    int32_t countdown;
};
