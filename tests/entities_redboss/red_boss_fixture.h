#pragma once
// A text-grid World for the red boss and its babies: objects are placed
// directly, the robot stands far away on the left unless a test moves it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/boss_support.h"

namespace redboss_test {

using boss_support::Floor;
using boss_support::SameWords;
using boss_support::Services;

// The y of a red boss standing on the floor of row 3 (the centre of its
// cell minus 2, where a landing puts it).
constexpr float kStandY = 98.0f;

// A generator advanced by n steps.
inline KespRandom Advanced(KespRandom r, int n) {
    for (int i = 0; i < n; ++i) r.Generate();
    return r;
}

class RedWorld : public test_world::SteeredWorld<Services> {
protected:
    void SetUp() override {
        SteeredWorld<Services>::SetUp();
        gRedChildren = 0;
    }
    void TearDown() override {
        world.reset();
        gRedChildren = 0;
    }
    RedBoss* AddBoss(KespPoint p, float facing) {
        RedBoss* boss = new RedBoss();
        boss->position = p;
        boss->facing = facing;
        world->objects.Add(boss);
        return boss;
    }
    // A red guy hatched into a family.
    RedGuy* Hatched(int family, bool parked = false) {
        RedGuy* guy = new RedGuy();
        guy->position = KespPoint(300.0f, kStandY);
        guy->hatched = true;
        guy->family = family;
        if (parked)
            world->parked.Add(guy);
        else
            world->objects.Add(guy);
        return guy;
    }
    std::vector<RedBaby*> Babies() const { return Live<RedBaby>(kKindRedBaby); }
    // Whether a touch reached the robot (a hurt or a death).
    bool RobotHit() const { return robot->health != robotHealth || robot->respawnTicks > 0; }
    void NoteRobot() { robotHealth = robot->health; }

    int32_t robotHealth = 0;
};

}  // namespace redboss_test
