#pragma once
// The picture of the robot (or the goal) sinking into goo: a display copy
// goes down behind the goo's surface while bubbles rise around it. The copy
// is only drawn; it never joins the World's lists.

#include <cstdint>

#include "engine/math/kesp_point.h"
#include "game/entities/anim.h"
#include "game/entities/nubbo.h"
#include "game/entities/robot.h"

// What both sinking effects share.
class Anim_GooSinkBase : public Anim {
public:
    void Update() override;
    void Draw() override;

    float bottom = 0.0f;
    float leftBound = -999999.0f;
    float rightBound = 999999.0f;
    float bubbleTop = 0.0f;
    float sinkSpeed = 1.0f;
    int32_t bubblePicture = 0;

protected:
    explicit Anim_GooSinkBase(KespPoint point) { position = point; }
    // Bounds, bubble picture, bottom and bubble top from the goo cell.
    void SetUp(IPoint gooCell);
    // The display copy at the effect's position.
    virtual void DrawCopy() = 0;
};

class Anim_GooSink : public Anim_GooSinkBase {
public:
    Anim_GooSink(KespPoint point, IPoint gooCell);
    ~Anim_GooSink() override = default;

    Robot robot;  // display copy

protected:
    void DrawCopy() override;
};

class Anim_GooSinkNubbo : public Anim_GooSinkBase {
public:
    Anim_GooSinkNubbo(KespPoint point, IPoint gooCell);
    ~Anim_GooSinkNubbo() override = default;

    Nubbo nubbo;  // display copy

protected:
    void DrawCopy() override;
};
