#pragma once
// Steps the small enemies share: the touch test against the robot, the end
// of a death fade and the white overlay of their draws.

#include "engine/foundation/containers.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/entities/player.h"

namespace enemy {

// The enemy's box against the robot's box grown by 2.5 and cut by 10 at the
// bottom; the robot dies on overlap.
void TouchRobot(Player& self);
// Killed, sound and the two-ring burst; ring 0 tinted.
void DieBurst(Player& self, Color tint);
// The four-way pick of a file value: 0..3, anything else as 0.
inline int Level(int value) { return value >= 0 && value <= 3 ? value : 0; }
// The frame of an animation, or null for an empty one.
Sprite* Frame(Array<Sprite>& anim, int frame);
// The white overlay of the enemies' draws (nothing at alpha 0).
void WhiteOverlay(float alpha, void (*drawGuy)(Player&), Player& self);

}  // namespace enemy
