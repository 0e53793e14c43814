// "cancels": every power-up of physics version 2 picked up and cancelled
// again, the robot's flags and the pause screen's list judged after each,
// then the robot judged again after a save and a restore.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "game/app/my_app.h"
#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

// Walks one robot through a fixed list of pickups, a few updates apart. Once the app is loaded and
// the level is up, Update drops one pickup on the robot per pass and, on the next pass, runs that
// step's check before dropping the following one. Build fills the list once, and its order
// matters: a step starts from whatever the steps before it left on the robot. When the list is
// through, phase hands control to Restore, which saves, leaves the level, loads the save and
// judges what is left.
Robot* TheRobot() { return gWorld ? gWorld->robot : nullptr; }

class CancelsTest : public CPU {
public:
    struct Step {
        const char* title;
        int pickup;
        std::function<void()> check;
    };

    ~CancelsTest() override = default;

    void Update() override {
        if (!gApp.mLoaded) return;
        // Updates before the app has loaded aren't counted, so the marks at 29, 49 and 59 are
        // measured from loading.
        const int t = ticks++;
        if (t < 29) return;
        if (t == 29) {
            gApp.GoIdle();
            return;
        }
        if (t == 49) {
            LoadBuiltInLevel("SHORTBOSSY");
            return;
        }
        // The list and Restore share this pause. A value of 3 swallows three updates, so work goes
        // on at the fourth update after it was set.
        if (wait > 0) {
            --wait;
            return;
        }
        // Tested ahead of the world check below, because Restore also has work to do after GoIdle,
        // when there may be no world.
        if (phase != 0) {
            Restore();
            return;
        }
        if (t < 59) return;
        if (!gWorld || !gWorld->robot) {
            // Only misses in a row count, since noWorld goes back to 0 as soon as the robot is
            // there.
            if (++noWorld >= kGlitchNoWorldLimit) GlitchLevelLost("cancels");
            return;
        }
        noWorld = 0;
        if (gWorld->physics < 2) GlitchNeedsPhysics2("cancels");
        Robot* r = gWorld->robot;
        // No action stays pressed, and the invulnerability is renewed on each pass, so it can't
        // run out between two pickups.
        gGlitchActions = 0;
        r->invulnerableTicks = 1000;
        // An empty list marks the first pass. The starting state is judged here because later
        // checks use absolute numbers, such as two hearts after one pickup.
        if (stepList.empty()) {
            std::printf("GLITCHTEST cancels: each app picked up and cancelled\n");
            std::fflush(stdout);
            Check(r->maxHealth == 1 && !r->apps[kAppTracks] && !r->apps[kAppJump],
                  "the robot starts with one heart and no apps");
            Build();
            current = -1;
        } else if (current >= 0) {
            // Judges the pickup dropped on the pass before, four updates ago.
            stepList[static_cast<size_t>(current)].check();
        }
        ++current;
        // Reached only after the last step's check has run, so no result is lost when the phase
        // changes.
        if (current >= static_cast<int>(stepList.size())) {
            phase = 1;
            return;
        }
        const Step& step = stepList[static_cast<size_t>(current)];
        std::printf("GLITCHTEST   ..   %s (pickup %d)\n", step.title, step.pickup);
        std::fflush(stdout);
        // The pickup appears on the robot's own position, so no walking is needed. Its type and
        // position are set before it joins the world's objects.
        auto* pickup = static_cast<Pickup*>(gWorld->CreatePlayerByID(kKindPickup));
        pickup->type = step.pickup;
        pickup->position = r->position;
        gWorld->objects.Add(pickup);
        wait = 3;
    }

    // Whether the pause screen lists the app and the robot still keeps it.
    static bool Listed(int app) {
        Robot* r = TheRobot();
        if (!r) return false;
        // The argument is a pickup number, as in Step, not a kApp index. PowerupID turns it into
        // the value that appOrder holds.
        const int type = Pickup::PowerupID(app);
        return std::find(r->appOrder.begin(), r->appOrder.end(), type) != r->appOrder.end() && r->KeepsPowerup(type);
    }

    void Add(const char* title, int pickup, std::function<void()> check) {
        stepList.push_back(Step{title, pickup, std::move(check)});
    }

    // The second step cancels what the first one gave, so the two must stay next to each other.
    // The has function is copied into both checks.
    void Pair(const char* name, int pickup, int cancel, std::function<bool()> has) {
        Add(name, pickup, [name, pickup, has] {
            Check(has() && Listed(pickup), "%s: picked up, the robot has it and the pause screen lists it", name);
        });
        Add(name, cancel, [name, pickup, has] {
            Check(!has() && !Listed(pickup), "%s: cancelled, the app is gone, from the pause screen too", name);
        });
    }

    // The three key flags follow each other from kAppRedKey, so index 2 is the blue one. Only the
    // flag is judged, not the pause screen's list.
    void Key(const char* name, int pickup, int cancel, int index) {
        Add(name, pickup, [name, index] { Check(TheRobot()->apps[kAppRedKey + index], "%s: picked up", name); });
        Add(name, cancel, [name, index] { Check(!TheRobot()->apps[kAppRedKey + index], "%s: cancelled", name); });
    }

    // The robot is looked up when the check runs, not while the list is built.
    static std::function<bool()> App(int app) {
        return [app] { return TheRobot()->apps[app]; };
    }

    void Build() {
        // 28 is the cancel that the haxxor pair uses further down. Here it comes before any
        // pickup, so it has nothing to take away.
        Add("a cancel for an app the robot hasn't got", 28, [] {
            Robot* r = TheRobot();
            Check(!r->apps[kAppHaxxor] && r->maxHealth == 1, "nothing changes");
        });
        Pair("tracks", 21, 22, App(kAppTracks));
        Pair("jump", 0, 23, App(kAppJump));
        // The jump app was cancelled one step earlier, so the double jump is judged without it.
        Pair("double jump", 1, 24, App(kAppJumpAddon));
        Pair("zoom", 3, 25, App(kAppZoom));
        Pair("annihilate", 5, 26, App(kAppDefenseAddon));
        Pair("explozor", 10, 27, App(kAppExplozor));
        Pair("haxxor", 11, 28, App(kAppHaxxor));
        Pair("velcro", 19, 29, App(kAppVelcro));
        Key("red keycard", 7, 31, 0);
        Key("green keycard", 8, 32, 1);
        Key("blue keycard", 9, 33, 2);
        Add("a heart", 14, [] {
            Robot* r = TheRobot();
            Check(r->health == 2 && r->maxHealth == 2, "two hearts (%d of %d)", r->health, r->maxHealth);
        });
        Add("a heart cancelled", 30, [] {
            Robot* r = TheRobot();
            Check(r->maxHealth == 1 && r->health == 1, "one heart, the HP cut to it (%d of %d)", r->health,
                  r->maxHealth);
        });
        Add("a heart cancelled at one heart", 30, [] {
            Robot* r = TheRobot();
            Check(r->maxHealth == 1 && r->health == 1, "never below one heart (%d of %d)", r->health, r->maxHealth);
        });
        // Nothing to judge yet; the count is checked after the second one. The cancel then leaves
        // 1, which the restored robot must still have.
        Add("a gold keycard", 18, [] {});
        Add("a second gold keycard", 18, [] {
            Robot* r = TheRobot();
            Check(r->goldKeys == 2, "two gold keys (%d)", r->goldKeys);
        });
        Add("a gold keycard cancelled", 34, [] {
            Robot* r = TheRobot();
            Check(r->goldKeys == 1, "one gold key less (%d)", r->goldKeys);
        });
        // Never cancelled later, which is why the restored list must hold pickup 2.
        Add("the defense app, for gun control", 2, [] {});
        Add("gun control", 20, [] {});
        Add("gun control again", 20, [] {
            Robot* r = TheRobot();
            Check(r->lazorPower == 2, "lazor level 2 (%d)", r->lazorPower);
        });
        Add("gun control cancelled", 35, [] {
            Robot* r = TheRobot();
            // A downgrade takes every gun control entry off the list, however
            // many upgrades added one; the robot still keeps the app.
            const int type = Pickup::PowerupID(20);
            // Listed joins both conditions and would be false as soon as the entry is gone, so the
            // entry and KeepsPowerup are judged apart.
            const bool entry = std::find(r->appOrder.begin(), r->appOrder.end(), type) != r->appOrder.end();
            Check(r->lazorPower == 1 && !entry && r->KeepsPowerup(type), "lazor level 1, no longer listed (%d)",
                  r->lazorPower);
        });
        Add("gun control cancelled again", 35, [] {
            Robot* r = TheRobot();
            Check(r->lazorPower == 0 && !Listed(20), "lazor level 0, not listed (%d)", r->lazorPower);
        });
        // The tracks pair at the top ended with a cancel, so the app is picked up anew. Jump is
        // added and cancelled to leave a removed app for the save.
        Add("for the save: the tracks app", 21, [] {});
        Add("for the save: the jump app", 0, [] {});
        Add("for the save: the jump app cancelled", 23, [] {
            Robot* r = TheRobot();
            Check(r->apps[kAppTracks] && !r->apps[kAppJump], "tracks, no jump");
        });
    }

    void Restore() {
        if (phase == 1) {
            std::puts("GLITCHTEST   ..   a save and restore");
            std::fflush(stdout);
            // The save has to come before GoIdle, while the robot still has its apps.
            if (gGame) gGame->Save();
            gApp.GoIdle();
            wait = 30;
            phase = 2;
            return;
        }
        if (phase == 2) {
            GlitchRestore("data://SHORTBOSSY.nubbo");
            wait = 10;
            phase = 3;
            return;
        }
        Robot* r = TheRobot();
        if (!r) {
            if (++noWorld >= kGlitchNoWorldLimit) GlitchLevelLost("cancels");
            return;
        }
        Check(r->apps[kAppTracks] && !r->apps[kAppJump] && r->lazorPower == 0 && r->goldKeys == 1 && r->maxHealth == 1,
              "restored: tracks, no jump, no lazor level, one gold key, one heart");
        // The flags alone wouldn't show a lost or stale entry in the list, so both sides are
        // judged.
        Check(Listed(21) && Listed(2) && !Listed(0),
              "restored: the pause screen lists the tracks and defense apps, not the jump app");
        GlitchVerdict("cancels");
    }

    int ticks = 0;
    // Index of the step whose pickup was dropped last; the first pass sets it to -1 so that the
    // increment lands on step 0.
    int current = 0;
    int wait = 0;
    // 0 works through the list, 1 saves, 2 loads the save, 3 judges the restored robot.
    int phase = 0;
    std::vector<Step> stepList;
    int noWorld = 0;
};

}  // namespace

// The class sits in an unnamed namespace, so other files can create it only through this function.
CPU* NewCancelsTest() { return new CancelsTest(); }
