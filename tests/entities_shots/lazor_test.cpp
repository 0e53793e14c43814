// Shots: walls, gun targets, which object a shot hurts, the blast of a
// deadly shot; gun targets; the old-format fields.

#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/gun_target.h"
#include "game/entities/lazor.h"
#include "game/levels/savegame.h"
#include "tests/support/world_text.h"

namespace {

// A live object that counts its hurts.
class Dummy : public Player {
public:
    // The box is centred on the position, so the default half of 20 at x 100 covers 80 to 120. A
    // dummy starts live because plain shots pass over objects that are not.
    explicit Dummy(KespPoint at, float half = 20.0f) {
        position = at;
        box = KespRect(-half, -half, 2.0f * half, 2.0f * half);
        live = true;
    }
    // Records the hurt without calling the base class, so a dummy neither dies nor moves and can
    // be hurt again. The damages keep their order, which lets a test tell a direct hit from a
    // blast.
    void Ouch(int damage) override {
        hits += 1;
        damages.push_back(damage);
    }
    int hits = 0;
    std::vector<int> damages;
};

// Members are destroyed in reverse order: the world goes first, while the recording services are
// still installed, then the scope, then the recorder. Keep this order when adding members.
class ShotTest : public ::testing::Test {
protected:
    // The huge active view keeps shots from being dropped for leaving it. A test about that rule
    // sets its own view after this call.
    void Make(const std::vector<std::string>& rows) {
        world = test_world::MakeWorld(rows);
        world->activeView = KespRect(-1000.0f, -1000.0f, 4000.0f, 4000.0f);
    }
    // Sets the fields directly instead of going through a gun, so a test picks the exact start. A
    // shot moves 7 units per tick: one from 154 is at 161 after its first Update.
    Lazor* Shot(KespPoint at, float dir, bool deadly = false, int damage = 0) {
        Lazor* shot = new Lazor();
        shot->position = at;
        shot->direction = dir;
        shot->deadly = deadly;
        shot->damage = damage;
        world->objects.Add(shot);
        return shot;
    }
    template <class T>
    T* Add(T* object) {
        world->objects.Add(object);
        return object;
    }
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
};

// The shot steps from 154 to 161, just inside the wall column. The offsets bracket the reach on
// both sides: a deadly shot gets a target 64 units back but not 66, a plain one 24 but not 26.
TEST_F(ShotTest, AWallHitReachesGunTargetsBesideIt) {
    struct Case {
        bool deadly;
        float offset;  // target x left of the hit point
        bool hit;
    };
    const Case cases[] = {{true, 64.0f, true}, {true, 66.0f, false}, {false, 24.0f, true}, {false, 26.0f, false}};
    for (const Case& c : cases) {
        Make({"....#."});
        GunTarget* target = Add(new GunTarget());
        target->position = KespPoint(161.0f - c.offset, 20.0f);
        Lazor* shot = Shot(KespPoint(154.0f, 20.0f), 1.0f, c.deadly);
        shot->Update();
        EXPECT_TRUE(shot->IsKilled());
        EXPECT_EQ(!target->armed, c.hit) << c.deadly << " " << c.offset;
        // A hit disarms the target and starts its 50 ticks; a missed one keeps a countdown of 0.
        EXPECT_EQ(target->countdown, c.hit ? 50 : 0);
    }
}

// The four dummies share one place, so only their state and their order in the object list decide.
// The doomed and the sleeping one come first in the list and must be passed over, and the shot is
// spent on the first that counts.
TEST_F(ShotTest, APlainShotHurtsTheFirstLiveUndoomedObjectOnly) {
    Make({"......"});
    Dummy* doomed = Add(new Dummy(KespPoint(100.0f, 20.0f)));
    doomed->doomed = true;
    Dummy* asleep = Add(new Dummy(KespPoint(100.0f, 20.0f)));
    asleep->live = false;
    Dummy* first = Add(new Dummy(KespPoint(100.0f, 20.0f)));
    Dummy* second = Add(new Dummy(KespPoint(100.0f, 20.0f)));
    Lazor* shot = Shot(KespPoint(93.0f, 20.0f), 1.0f, false, 3);
    shot->Update();
    EXPECT_TRUE(shot->IsKilled());
    EXPECT_EQ(doomed->hits, 0);
    EXPECT_EQ(asleep->hits, 0);
    EXPECT_EQ(first->damages, std::vector<int>{3});
    EXPECT_EQ(second->hits, 0);
    // The shot leaves its direction in the global gOuchDir, where the hurt object can read which
    // way it was hit.
    EXPECT_EQ(gOuchDir.x, 1.0f);
    EXPECT_EQ(fake.Count("sound sounds://alienhit 1.000000 1.000000"), 1);
}

// The boxes are only 4 units wide so that each can be met on one tick alone. The shot is at 107,
// 114 and 121 after ticks 1, 2 and 3; at 114 it lies inside the first box, yet that tick tests no
// objects, so it flies on and hits at 121.
TEST_F(ShotTest, ObjectsAreTestedOnTheFirstTickThenEverySecond) {
    Make({"............"});
    Dummy* second = Add(new Dummy(KespPoint(114.0f, 20.0f), 2.0f));  // reached on tick 2
    Dummy* third = Add(new Dummy(KespPoint(121.0f, 20.0f), 2.0f));   // reached on tick 3
    Lazor* shot = Shot(KespPoint(100.0f, 20.0f), 1.0f);
    for (int t = 0; t < 3 && !shot->IsKilled(); ++t) shot->Update();
    EXPECT_EQ(second->hits, 0);
    EXPECT_EQ(third->hits, 1);
}

// The shot reaches x 100 and hits the victim with its own damage of 2, then the blast hurts what
// is near with damage 0, the victim included. Unlike a direct hit, the blast also takes doomed
// objects. It reaches the dummy centred 30 units away but not the one at 46.
TEST_F(ShotTest, TheBlastHurtsEverythingNearAndTheVictimTwice) {
    Make({"............"});
    Dummy* victim = Add(new Dummy(KespPoint(100.0f, 20.0f)));
    Dummy* doomed = Add(new Dummy(KespPoint(130.0f, 20.0f)));
    doomed->doomed = true;
    Dummy* far = Add(new Dummy(KespPoint(146.0f, 20.0f)));
    Lazor* shot = Shot(KespPoint(93.0f, 20.0f), 1.0f, true, 2);
    shot->Update();
    EXPECT_EQ(victim->damages, (std::vector<int>{2, 0}));
    EXPECT_EQ(doomed->damages, std::vector<int>{0});
    EXPECT_EQ(far->hits, 0);
    EXPECT_EQ(fake.Count("sound sounds://boom 1.000000 1.000000"), 1);
}

// The first step, from 20 to 13, stays within the same wall cell, so the shot dies although it
// never crosses from open space into a wall.
TEST_F(ShotTest, AShotInsideAWallDiesOnItsFirstTick) {
    Make({"##"});
    Lazor* shot = Shot(KespPoint(20.0f, 20.0f), -1.0f);
    shot->Update();
    EXPECT_TRUE(shot->IsKilled());
}

// One step takes the shots to 437 and 441, which is 397 and 401 units past the view's right edge
// at 40. The limit lies between the two. Both are also far outside the one-cell level, and that
// alone does not remove a shot.
TEST_F(ShotTest, ShotsFarOutsideTheViewGo) {
    Make({"."});
    world->activeView = KespRect(0.0f, 0.0f, 40.0f, 40.0f);
    Lazor* near = Shot(KespPoint(430.0f, 20.0f), 1.0f);
    Lazor* far = Shot(KespPoint(434.0f, 20.0f), 1.0f);
    near->Update();
    far->Update();
    EXPECT_FALSE(near->IsKilled());
    EXPECT_TRUE(far->IsKilled());
}

// The level letter Y creates the target, so the test has to look it up by kind among the world's
// objects.
TEST_F(ShotTest, AHitTargetFiresOnceFiftyTicksLater) {
    Make({"Y."});
    GunTarget* target = nullptr;
    for (int i = 0; i < world->objects.mCount; ++i)
        if (static_cast<Player*>(world->objects[i])->kind == kKindGunTarget)
            target = static_cast<GunTarget*>(world->objects[i]);
    ASSERT_NE(target, nullptr);
    target->Hit();
    EXPECT_FALSE(target->armed);
    EXPECT_EQ(world->flash, 1.0f);
    EXPECT_EQ(fake.Count("sound sounds://explodecrate 1.250000 1.000000"), 1);
    // Hit sets the countdown to 50, so 49 updates leave 1 and the next one brings it to 0.
    for (int t = 0; t < 49; ++t) target->Update();
    EXPECT_EQ(target->countdown, 1);
    target->Update();
    EXPECT_EQ(target->countdown, 0);
    target->Hit();  // already hit: nothing
    EXPECT_EQ(target->countdown, 0);
    EXPECT_EQ(fake.Count("sound sounds://explodecrate 1.250000 1.000000"), 1);
    // A target being parked far away ignores hits.
    Make({"Y."});
    // This target is never added to the world; only its own outsideCount makes Hit return early.
    GunTarget other;
    other.outsideCount = 1;
    other.Hit();
    EXPECT_TRUE(other.armed);
}

// The doomed flag comes back only under physics version 2; with version 1 the loaded shot keeps
// its default of false. The other fields checked are the same in both.
TEST(ShotSync, LazorAndTargetFieldsRoundTrip) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        // The override is in force only while the World is constructed and is put back at once, so
        // later tests are not affected. The Sync calls below still behave by the version this
        // World was made with.
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        Lazor shot;
        shot.spin = 12.0f;
        shot.direction = -1.0f;
        shot.speedFactor = 2.0f;
        shot.hitCountdown = 1;
        shot.deadly = true;
        shot.damage = 3;
        shot.doomed = true;
        GunTarget target;
        target.armed = false;
        target.wobbleCountdown = 7;
        target.wobbleScale = 0.85f;
        target.wobbleFlip = -1.0f;
        target.countdown = 33;
        SaveGame out;
        out.Saving(String("shots.sav"));
        shot.Sync(out);
        target.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Lazor a;
        GunTarget b;
        // Fields are read back in the order they were written, the shot before the target.
        a.Sync(in);
        b.Sync(in);
        EXPECT_EQ(a.spin, 12.0f);
        EXPECT_EQ(a.direction, -1.0f);
        EXPECT_EQ(a.speedFactor, 2.0f);
        EXPECT_EQ(a.hitCountdown, 1);
        EXPECT_TRUE(a.deadly);
        EXPECT_EQ(a.damage, 3);
        EXPECT_EQ(a.doomed, physics == 2);
        EXPECT_FALSE(b.armed);
        EXPECT_EQ(b.wobbleCountdown, 7);
        EXPECT_EQ(b.wobbleScale, 0.85f);
        EXPECT_EQ(b.wobbleFlip, -1.0f);
        EXPECT_EQ(b.countdown, 33);
    }
}

}  // namespace
