/*
 * Sinks a picture at a growing speed, adds four bubbles per update and ends once it is below the
 * goo cell. The constructors call SetUp, which takes the limits for Update and Draw from that
 * cell. Draw clips the sunken part away and leaves the picture to DrawCopy, which first moves the
 * display copy to the effect's position.
 */
#include "game/entities/anim_goosink.h"
#include "game/entities/counter_math.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "game/world/world.h"

void Anim_GooSinkBase::SetUp(IPoint gooCell) {
    World* w = gWorld;
    if (!w) return;
    KespPoint c = w->GridToWorld(gooCell.x, gooCell.y);
    // A neighbour without goo is a bank: the picture is kept from lying beyond the cell's centre
    // on that side, and bubbles stay 10 inside the edge. With c.x = 100, leftBound is 90.
    if (w->GetGrid(WrapAdd(gooCell.x, -1), gooCell.y) != kTileGoo) {
        position.x = std::max(position.x, c.x);
        leftBound = c.x - 20.0f + 10.0f;
    }
    if (w->GetGrid(WrapAdd(gooCell.x, 1), gooCell.y) != kTileGoo) {
        position.x = std::min(position.x, c.x);
        rightBound = c.x + 20.0f - 10.0f;
    }
    uint32_t* p = w->GetGridPtr(gooCell.x, gooCell.y);
    int paint = p ? static_cast<int>((*p >> 7) & 0x1ffu) : 0;
    bubblePicture = paint >= 235 && paint <= 281 ? 1 : 0;
    bottom = c.y + 20.0f;
    bubbleTop = c.y - 20.0f + 5.0f;
    sinkSpeed = 1.0f;
}

void Anim_GooSinkBase::Update() {
    position.y += sinkSpeed;
    sinkSpeed += 0.05f;
    if (position.y > bottom) Kill();
    World* w = gWorld;
    if (!w) return;
    for (int i = 0; i < 4; ++i) {
        float x = position.x + gRand.GetFraction() * 60.0f - 30.0f;
        if (x < leftBound) x = leftBound;
        if (x > rightBound) x = rightBound;
        float y = bubbleTop + gRand.GetFraction() * 10.0f;
        Anim_Bubble* bubble = new Anim_Bubble(KespPoint(x, y));
        bubble->picture = bubblePicture;
        bubble->alpha = 0.5f;
        // Bubbles near the middle rise farther before popping: depth 5 at the centre, 2.5 at 15 to
        // the side.
        bubble->popDepth = (1.0f - std::fabs(x - position.x) / 30.0f) * 5.0f;
        bubble->size = bubble->size * 1.25f;
        bubble->position = KespPoint(x, y);
        w->effectsFront.Add(bubble);
    }
}

void Anim_GooSinkBase::Draw() {
    Graphics* g = CPU::G();
    if (!g) return;
    g->PushClip();
    float top = position.y - 100.0f;
    // The clip ends at bottom - 40, the top edge of the goo cell, so only what is still above it
    // shows.
    g->ClipInto(position.x - 100.0f, top, 1000.0f, (bottom - 40.0f) - top);
    DrawCopy();
    g->PopClip();
}

Anim_GooSink::Anim_GooSink(KespPoint point, IPoint gooCell) : Anim_GooSinkBase(point) {
    if (gWorld && gWorld->robot) {
        const Robot* r = gWorld->robot;
        robot.facing = r->facing;
        // The copy mirrors by where the robot looks, as the robot does.
        robot.lookDir = r->lookDir;
        robot.apps[kAppHelmet] = r->apps[kAppHelmet];
    }
    SetUp(gooCell);
}

void Anim_GooSink::DrawCopy() {
    robot.position = position;
    robot.DrawBot();
}

Anim_GooSinkNubbo::Anim_GooSinkNubbo(KespPoint point, IPoint gooCell) : Anim_GooSinkBase(point) { SetUp(gooCell); }

void Anim_GooSinkNubbo::DrawCopy() {
    nubbo.position = position;
    nubbo.Draw();
}
