// The direction a hit passes to Ouch: the helmet's hit has none, and no
// shot of an earlier level or earlier in this one changes what it does.

#include <gtest/gtest.h>

#include <vector>

#include "game/entities/phage.h"
#include "game/replay/rec3_state.h"
#include "tests/entities_robot/robot_fixture.h"

namespace robot_test {
namespace {

// A live object a shot can hit; it keeps nothing of the hit.
class ShotCatcher : public Player {
public:
    ShotCatcher() {
        box = KespRect(-10.0f, -10.0f, 20.0f, 20.0f);
        live = true;
    }
};

struct ProbeRun {
    std::vector<uint32_t> hashes;
    float phageX = 0.0f;
    float phageY = 0.0f;
};

class HelmetHitDirection : public RobotWorld {
protected:
    // A shot flying dir hits a catcher, as a lazor hits an enemy.
    void Shoot(float dir, int column, int row) {
        ShotCatcher* catcher = Put(new ShotCatcher(), column, row);
        Lazor* shot = new Lazor();
        shot->position = catcher->position;
        shot->direction = dir;
        world->objects.Add(shot);
        shot->Update();
        ASSERT_TRUE(shot->IsKilled());
        ASSERT_EQ(gOuchDir, KespPoint(dir, 0.0f));
    }
    // An earlier level in which a shot flying dir hurt something.
    void EarlierLevel(float dir) {
        Make({"......", ".R....", "######"});
        world->activeView = KespRect(-1000.0f, -1000.0f, 4000.0f, 4000.0f);
        Shoot(dir, 4, 0);
    }
    // The probe: a phage just above the robot as it rockets up under its
    // helmet; with shotDir not 0 a shot flying that way hits a catcher in
    // this level first.
    ProbeRun Probe(float shotDir) {
        ProbeRun run;
        gPhysicsRand.Seed(777);
        gRand.Seed(1);
        Make({"........", "........", "........", "........", "........", "........", ".R......", "########"});
        robot->apps[kAppLaunch] = true;
        robot->apps[kAppHelmet] = true;
        Settle();
        if (shotDir != 0.0f) {
            world->activeView = KespRect(-1000.0f, -1000.0f, 4000.0f, 4000.0f);
            Shoot(shotDir, 6, 1);
        }
        Phage* phage = new Phage();
        phage->position = KespPoint(robot->position.x, robot->position.y - 45.0f);
        world->objects.Add(phage);
        for (int t = 0; t < 8; ++t) {
            Tick(kRocketUp);
            run.hashes.push_back(Rec3StateHash(world.get()));
        }
        run.phageX = phage->position.x;
        run.phageY = phage->position.y;
        return run;
    }
};

TEST_F(HelmetHitDirection, TwoRunsAfterDifferentEarlierLevelsGiveTheSameHashes) {
    EarlierLevel(1.0f);
    ProbeRun afterRight = Probe(0.0f);
    EarlierLevel(-1.0f);
    ProbeRun afterLeft = Probe(0.0f);
    ProbeRun fresh = Probe(0.0f);
    EXPECT_EQ(afterRight.hashes, afterLeft.hashes);
    EXPECT_EQ(afterRight.hashes, fresh.hashes);
    EXPECT_EQ(afterRight.phageX, afterLeft.phageX);
    EXPECT_EQ(afterRight.phageX, fresh.phageX);
}

TEST_F(HelmetHitDirection, AShotEarlierInTheLevelDoesNotSteerTheHelmetsHit) {
    ProbeRun right = Probe(1.0f);
    ProbeRun left = Probe(-1.0f);
    EXPECT_EQ(right.hashes, left.hashes);
    EXPECT_EQ(right.phageX, left.phageX);
    EXPECT_EQ(right.phageY, left.phageY);
}

TEST_F(HelmetHitDirection, EveryLevelStartLoadAndRestoreBeginsWithoutADirection) {
    gOuchDir = KespPoint(1.0f, 0.0f);
    World made;
    EXPECT_EQ(gOuchDir, KespPoint(0.0f, 0.0f));

    gOuchDir = KespPoint(-1.0f, 0.0f);
    std::string reason;
    EXPECT_FALSE(made.ReadWorld(std::string("\x08\x01", 2), &reason));
    EXPECT_EQ(gOuchDir, KespPoint(0.0f, 0.0f));

    gOuchDir = KespPoint(1.0f, 0.0f);
    made.LoadLevel(String((::testing::TempDir() + "/no_such_level.nubbo").c_str()), false);
    EXPECT_EQ(gOuchDir, KespPoint(0.0f, 0.0f));
}

}  // namespace
}  // namespace robot_test
