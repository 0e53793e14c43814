/*
 * Counts down and then adds a bubble to the World's front effects; the countdown is redrawn even
 * when the area is out of view.
 */
#include "game/world/bubbler.h"

#include "engine/foundation/kesp_random.h"
#include "game/entities/anim.h"
#include "game/world/world.h"

void Bubbler::Update() {
    countdown -= 1;
    if (countdown > 0) return;
    if (gWorld && area.Intersects(gWorld->ambientView)) {
        auto* bubble = new Anim_Bubble(point);
        bubble->picture = bubbleKind;
        gWorld->effectsFront.Add(bubble);
    }
    countdown = 25 + gRand.Get(51);
}
