// "map", "keys" and "teleoff": what the world remembers of cells, keys and
// teleport systems across changes, saves and restores.
#include <cstdio>
#include <cstring>

#include "game/app/my_app.h"
#include "game/entities/computer.h"
#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telepad.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/levels/game.h"
#include "game/world/world.h"

namespace {

// Cells are numbered row by row: in a grid 100 wide, (5, 2) is 205. Nothing is checked, so a
// column outside the grid lands in another row.
int Index(IPoint c) { return c.x + c.y * gWorld->gridWidth; }
// Without map memory this gives -1, which matches neither the 1 nor the 99 the checks look for.
int MapOf(IPoint c) { return gWorld->mapMemory ? gWorld->mapMemory[Index(c)] : -1; }
// One byte holds two things: the low seven bits are the object's mark and 0x80 says that a tube
// shows. A cell beyond the array reads as 0, and so does a negative index, which the cast makes
// huge.
int MarkerOf(IPoint c) {
    const size_t i = static_cast<size_t>(Index(c));
    return i < gWorld->objectMarks.size() ? gWorld->objectMarks[i] : 0;
}

// Puts the robot as PlaceRobotNear does on the first standing cell of the
// growing squares around (px, py).
bool PutRobotNear(int px, int py) {
    World* w = gWorld;
    // Pass 0 tries the cell itself and pass 8 reaches eight cells to each side. Every pass goes
    // over the whole square again, column by column from the left and from the top down.
    for (int i = 0; i <= 8; ++i) {
        for (int x = px - i; x <= px + i; ++x) {
            for (int y = py - i; y <= py + i; ++y) {
                if (w->GetGrid(x, y) != 0 || w->GetGrid(x, y - 1) != 0 || !w->IsBlocked(x, y + 1, false)) continue;
                const KespPoint centre = w->GridToWorld(x, y);
                w->robot->position = KespPoint(centre.x, centre.y + w->gridOrigin.y - 23.0f);
                w->robot->vy = 0.0f;
                return true;
            }
        }
    }
    // No cell fitted, and the robot has not been moved.
    return false;
}

// Checks that the map shows what the robot last saw, not what is there now. The robot sees a wall,
// a key and tubes, is moved away, and the wall and key vanish behind its back; the map must keep
// them through a save and a restore until the robot returns. Under Physics 1 the map follows
// changes at once, and the test ends at step 3.
class MapTest : public GlitchTest {
public:
    MapTest() : GlitchTest("map", "SHORTBOSSY", false, true) {}

    void RunStep() override {
        World* w = gWorld;
        const bool two = w->physics >= 2;
        switch (mStep) {
            case 0: {
                GlitchAnnounce("GLITCHTEST map: changes far from the robot, on the map");
                const IPoint r = World::WorldToGrid(w->robot->position);
                // The wall goes 30 columns to the right if two columns stay free at the edge,
                // otherwise to the left. In a grid 100 wide, a robot in column 60 gets column 90,
                // and one in column 70 gets column 40.
                mWall = r.x + 30 < w->gridWidth - 2 ? IPoint(r.x + 30, r.y) : IPoint(r.x - 30, r.y);
                w->SetGrid(mWall.x, mWall.y, 1);
                // The key hangs in the cell above the wall, which is emptied for it.
                mKey = IPoint(mWall.x, mWall.y - 1);
                w->SetGrid(mKey.x, mKey.y, 0);
                auto* key = static_cast<Pickup*>(w->CreatePlayerByID(kKindPickup));
                // Type 8 is the green key, which step 1 expects on the map as mark 10.
                key->type = 8;
                key->position = w->GridToWorld(mKey);
                w->objects.Add(key);
                if (two) {
                    // The trailing parentheses zero the array, so that in a level without tubes
                    // only the two cells below carry one.
                    if (!w->tubeMarks) w->tubeMarks = new uint8_t[static_cast<size_t>(w->gridWidth) * w->gridHeight]();
                    w->tubeMarks[Index(mWall)] = 3;
                    w->tubeMarks[Index(mKey)] = 3;
                }
                PutRobotNear(mWall.x, mWall.y);
                // The wait gives the World a few updates with the robot nearby, in which the map
                // takes in the wall, key and tubes.
                Next(1, 5);
                break;
            }
            case 1:
                Check(MapOf(mWall) == 1, "the robot saw the wall (%d)", MapOf(mWall));
                if (two) {
                    Check((MarkerOf(mKey) & 0x7F) == 10, "and the green key");
                    Check((MarkerOf(mWall) & 0x80) != 0 && (MarkerOf(mKey) & 0x80) != 0,
                          "and the tubes, through the wall and in the air");
                }
                {
                    // 30 columns away, on the robot's side unless that lies
                    // off the grid.
                    int away = World::WorldToGrid(w->robot->position).x < mWall.x ? mWall.x - 30 : mWall.x + 30;
                    // With the wall in column 20 and the robot left of it, the first choice is
                    // -10, so column 50 is taken instead. In a grid 70 wide, a wall in column 50
                    // with the robot on its right gives 80, and then 20.
                    if (away < 0) away = mWall.x + 30;
                    if (away >= w->gridWidth) away = mWall.x - 30;
                    PutRobotNear(away, mWall.y);
                }
                Next(2, 5);
                break;
            case 2:
                // The later checks mean something only if this holds: inside the window the map
                // would take in the changes straight away.
                Check(!w->InMapWindow(mWall.x, mWall.y), "the robot is far from them");
                w->SetGrid(mWall.x, mWall.y, 0);
                for (int i = 0; i < w->objects.mCount; ++i) {
                    auto* p = static_cast<Player*>(w->objects[i]);
                    // The key is found by kind and cell, not through a pointer kept from step 0.
                    if (p && p->kind == kKindPickup && World::WorldToGrid(p->position) == mKey) p->Kill();
                }
                Next(3, 5);
                break;
            case 3:
                // Physics 1 expects the opposite result and finishes here; GlitchVerdict does not
                // return, so the code below is for Physics 2 only.
                if (!two) {
                    Check(MapOf(mWall) == 99,
                          "the map shows the wall gone at once, unseen (%d): the robot sees everything", MapOf(mWall));
                    GlitchVerdict("map");
                }
                Check(MapOf(mWall) == 1, "the map still shows the wall (%d)", MapOf(mWall));
                Check((MarkerOf(mKey) & 0x7F) == 10, "and the key (%d)", MarkerOf(mKey) & 0x7F);
                // The whole marker byte is kept, tube bit included, so that step 5 compares the
                // restored state with exactly what was there before the save.
                mMap = MapOf(mWall);
                mMarker = MarkerOf(mKey);
                SaveAndRestore(5);
                break;
            case 5:
                // This must run before the robot goes back, because seeing the place again updates
                // the map.
                Check(MapOf(mWall) == mMap && MarkerOf(mKey) == mMarker, "a save and a restore keep the map's memory");
                PutRobotNear(mWall.x, mWall.y);
                Next(6, 5);
                break;
            case 6:
                Check(MapOf(mWall) == 99, "back there, the map shows the wall gone");
                Check((MarkerOf(mKey) & 0x7F) == 0, "and the key gone");
                // Only the wall and the key were removed, so the tube bit of both cells must
                // survive the fresh look.
                Check((MarkerOf(mWall) & 0x80) != 0 && (MarkerOf(mKey) & 0x80) != 0,
                      "the tubes still show, where the wall was and in the air");
                GlitchVerdict("map");
        }
    }

private:
    // Steps that save don't call this, since SaveAndRestore sets the step and the wait itself.
    void Next(int step, int wait) {
        mStep = step;
        mWait = wait;
    }

    // Cells are kept rather than pointers because a restore builds a new World with new objects.
    IPoint mWall;
    IPoint mKey;
    int mMap = 0;
    int mMarker = 0;
};

// Follows activity keys from laying them to their effects. BuildRoom gives doors, belts, music,
// levers, a computer and the drip boss their keys, and a save and restore shows that they are
// stored. Then the boss's death, pushed doors, levers and the computer each activate a key, and
// the checks look at what changed and at what had to stay as it was.
class KeysTest : public GlitchTest {
public:
    KeysTest() : GlitchTest("keys", "SHORTBOSSY", true, true) {}

    // Sets a cell's grid code and key together; key 0 means none. Cells off the grid are skipped,
    // which lets BuildRoom clear past an edge. The key is stored in one byte, so it must lie
    // between 0 and 255.
    static void Put(IPoint c, int code, int key) {
        World* w = gWorld;
        if (!w->InGrid(c.x, c.y)) return;
        w->SetGrid(c.x, c.y, static_cast<char>(code));
        if (w->keyLayer.empty()) w->keyLayer.assign(static_cast<size_t>(w->gridWidth) * w->gridHeight, 0);
        w->keyLayer[static_cast<size_t>(Index(c))] = static_cast<uint8_t>(key);
    }
    // Searches like FindPlayer but also compares the key, as the level may hold other objects of
    // the same kind.
    static Player* Keyed(int kind, int key) {
        World* w = gWorld;
        for (int i = 0; i < w->objects.mCount; ++i) {
            auto* p = static_cast<Player*>(w->objects[i]);
            if (p && p->kind == kind && p->key == key) return p;
        }
        for (int i = 0; i < w->parked.mCount; ++i) {
            Player* p = w->parked[i];
            if (p && p->kind == kind && p->key == key) return p;
        }
        return nullptr;
    }
    // Without belts for the key this gives 0, which matches neither the 0.5 nor the -0.5 the
    // checks expect.
    static float Want(int key) {
        World::KeyedBelts* belts = gWorld->BeltsFor(key, false);
        return belts ? belts->target : 0.0f;
    }
    // A missing key layer reads as key 0, the same as a cell without one.
    static int KeyAt(IPoint c) {
        const size_t i = static_cast<size_t>(Index(c));
        return i < gWorld->keyLayer.size() ? gWorld->keyLayer[i] : 0;
    }

    // The steps address the room by offsets from mBase, so BuildRoom and the checks name the same
    // cells wherever the room lies.
    IPoint B(int dx, int dy) const { return IPoint(mBase.x + dx, mBase.y + dy); }
    int At(int dx, int dy) const { return gWorld->GetGrid(mBase.x + dx, mBase.y + dy); }
    // The robot moves there on the next update, when EveryUpdate runs. The hold is not released
    // again; a later call only moves it.
    void Hold(int dx, int dy) {
        mHold = true;
        mHeld = gWorld->GridToWorld(B(dx, dy));
    }

    // Update calls this ahead of the wait counter, so the robot is put back during waits too.
    // Clearing vy keeps it from gathering speed in a fall.
    void EveryUpdate() override {
        if (!mHold) return;
        gWorld->robot->position = mHeld;
        gWorld->robot->vy = 0.0f;
    }

    void BuildRoom() {
        World* w = gWorld;
        const IPoint r = World::WorldToGrid(w->robot->position);
        // The room lies above the robot, or below it near the top edge, and never covers the
        // robot's own row. A robot at (40, 30) gives a base of (32, 20), and one at (5, 8) gives
        // (1, 14). The base is at least 1 both ways, so the cleared border starts at 0 or later.
        mBase = IPoint(r.x < 10 ? 1 : r.x - 8, r.y < 11 ? r.y + 6 : r.y - 10);
        // Clears 19 columns by 5 rows, codes and keys alike, so that nothing of the level
        // interferes with the pieces laid below.
        for (int x = mBase.x - 1; x <= mBase.x + 17; ++x)
            for (int y = mBase.y - 1; y <= mBase.y + 3; ++y) Put(IPoint(x, y), 0, 0);
        // Key 1 holds a boss door and a haxxor door, which step 5 expects gone after the drip
        // boss's death.
        Put(B(0, 0), 37, 1);
        Put(B(1, 0), 32, 1);
        // Two red doors, each a top and a bottom half, share key 2 with the virus door in column
        // 6.
        Put(B(3, 0), 14, 2);
        Put(B(3, 1), 15, 2);
        Put(B(4, 0), 14, 2);
        Put(B(4, 1), 15, 2);
        Put(B(6, 0), 49, 2);
        // One door with unlike halves: green on top with key 3, blue below with key 4. The boss
        // doors in columns 10 and 11 carry the same two keys and so show which half's key was
        // activated.
        Put(B(8, 0), 16, 3);
        Put(B(8, 1), 19, 4);
        Put(B(10, 0), 37, 3);
        Put(B(11, 0), 37, 4);
        // Keys 5 and 6 each get belts of their own: the levers work 5 and the computer works 6.
        Put(B(13, 2), 59, 5);
        w->BeltsFor(5, true);
        Put(B(14, 2), 59, 6);
        w->BeltsFor(6, true);
        // A keyed block right beside the blue boss's own door, to show that the boss's death
        // passes it by.
        Put(IPoint(26, 12), 37, 9);
        // Music on key 1, so the drip boss's death must also bring song 3.
        World::Entity music;
        music.key = 1;
        music.song = 3;
        w->scripts.push_back(music);
        if (Player* boss = FindPlayer(kKindDripBoss)) boss->key = 1;
        // Both levers carry key 5, so the second must undo what the first did to the belts.
        for (int dx : {2, 14}) {
            Player* lever = w->CreatePlayerByID(kKindLever);
            lever->key = 5;
            lever->position = w->GridToWorld(B(dx, 2));
            w->objects.Add(lever);
        }
        Player* computer = w->CreatePlayerByID(kKindComputer);
        computer->key = 6;
        computer->position = w->GridToWorld(B(16, 2));
        w->objects.Add(computer);
    }

    void RunStep() override {
        World* w = gWorld;
        Robot* robot = w->robot;
        switch (mStep) {
            case 0:
                GlitchAnnounce("GLITCHTEST keys: activity keys at work");
                BuildRoom();
                // The later steps run on the restored level, so they also depend on the keys
                // having been saved.
                SaveAndRestore(1);
                break;
            case 1: {
                // The grid size is tested before cell (26, 12) is read, because in a narrower grid
                // Index would quietly pick a cell of another row.
                Check(!w->keyLayer.empty() && KeyAt(mBase) == 1 && w->gridWidth > 26 && w->gridHeight > 12 &&
                          KeyAt(IPoint(26, 12)) == 9,
                      "the cells' keys came back");
                // last is the key of the latest object looked for, so a failure printing 5 means
                // that the drip boss was found and the lever was not.
                int last = 1;
                bool found = Keyed(kKindDripBoss, 1) != nullptr;
                if (found) {
                    last = 5;
                    found = Keyed(kKindLever, 5) != nullptr;
                }
                if (found) {
                    last = 6;
                    found = Keyed(kKindComputer, 6) != nullptr;
                }
                Check(found, "the objects' keys came back (%d)", last);
                Check(w->scripts.size() == 1 && w->scripts[0].song == 3, "the music came back");
                bool keyedDoor = false;
                // A keyed door in this list could be opened by the death of a boss without a key.
                for (int i = 0; i < w->bossBlocks.mCount; ++i)
                    if (w->bossBlocks[i] && KeyAt(*w->bossBlocks[i]) != 0) keyedDoor = true;
                Check(!keyedDoor, "keyed boss doors aren't among those the nearest search looks at");
                if (Player* boss = Keyed(kKindDripBoss, 1)) {
                    PlaceRobotNear(boss);
                    // One health is left, so a single Ouch kills the boss.
                    boss->health = 1;
                    boss->Ouch(0);
                }
                Next(2, 60);
                break;
            }
            case 2:
                Check(w->keysDue.size() == 1 && w->keysDue[0].key == 1, "the drip boss died: its key is due");
                // This boss has no key; its death must open its own door by the nearest search and
                // leave the keyed block alone.
                if (Player* boss = FindPlayer(kKindBoss)) {
                    PlaceRobotNear(boss);
                    boss->health = 1;
                    boss->Ouch(0);
                }
                Next(3, 5);
                break;
            case 3:
                // The save falls between the boss's death and the key's arrival, so the pending
                // key has to be stored as well.
                SaveAndRestore(4);
                break;
            case 4:
                // The number is what is left of the countdown, or -1 if nothing is due.
                Check(w->keysDue.size() == 1, "restored, the key is still due (%d updates)",
                      w->keysDue.empty() ? -1 : w->keysDue[0].ticksLeft);
                // The restored countdown has to run out within this wait, or step 5 would look too
                // early.
                Next(5, 150);
                break;
            case 5:
                Check(At(0, 0) == 0 && At(1, 0) == 0, "key 1 came: its boss door and haxxor door are gone");
                // The change of song may still be pending or already done; both count.
                Check((w->songChangePending && w->nextSong == 3) || w->song == 3, "song 3 plays");
                Check(w->respawnSong == 3, "and a respawn plays it");
                Check(w->GetGrid(30, 45) == 37, "the keyed drip boss left its unkeyed door (30,45) shut");
                Check(w->GetGrid(27, 12) == 0, "the unkeyed blue boss opened its own door (27,11..13)");
                Check(w->GetGrid(26, 12) == 37, "and passed the keyed block beside it by");
                // This has to come before the pushes below, which open some of these doors.
                Check(At(10, 0) == 37 && At(3, 0) == 14, "the other keys' doors are shut");
                // One push at the bottom half of the first door activates key 2, and that opens
                // both red doors and the virus door.
                robot->apps[kAppRedKey] = true;
                w->PushWall(w->GridToWorld(B(3, 1)));
                Check(At(3, 0) == 0 && At(3, 1) == 0 && At(4, 0) == 0 && At(4, 1) == 0,
                      "walking into one red door opened both");
                Check(At(6, 0) == 0, "and the virus door on the key");
                // The push hits the blue half only. The green half goes with it, but just the
                // pushed half's key 4 is activated: column 11 opens, while column 10 with key 3
                // stays shut.
                robot->apps[kAppBlueKey] = true;
                w->PushWall(w->GridToWorld(B(8, 1)));
                Check(At(8, 0) == 0 && At(8, 1) == 0, "opening the blue bottom half opened the green top half too");
                Check(At(11, 0) == 0, "the bottom half's key (4) activated");
                Check(At(10, 0) == 37, "the top half's (3) didn't");
                Next(6, 0);
                break;
            case 6:
                Hold(2, 2);
                Next(7, 5);
                break;
            case 7: {
                World::KeyedBelts* belts = w->BeltsFor(5, false);
                const float keyed = belts ? belts->target : 0.0f;
                // The belts are tested for null first. Comparing floats with == works here because
                // 0.5 and -0.5 are exact in binary.
                Check(belts && keyed == -0.5f && w->beltTarget == 0.5f,
                      "the first lever turned the keyed belts round (%.2f), not the unkeyed ones (%.2f)",
                      static_cast<double>(keyed), static_cast<double>(w->beltTarget));
                Hold(14, 2);
                Next(8, 5);
                break;
            }
            case 8:
                Check(Want(5) == 0.5f, "the second lever turned them back (%.2f)", static_cast<double>(Want(5)));
                // The app must be there before the robot touches the computer, which stands one
                // cell below the place it is held at.
                robot->apps[kAppHaxxor] = true;
                Hold(16, 1);
                // A hacked computer fires Computer::kFireTicks later.
                Next(9, Computer::kFireTicks + 6);
                break;
            case 9:
                Check(Want(6) == -0.5f, "the terminal activated its key (%.2f)", static_cast<double>(Want(6)));
                // The robot leaves the computer for ten updates, so that step 10 is a new touch
                // and not the first one going on.
                Hold(7, 2);
                Next(10, 10);
                break;
            case 10:
                Hold(16, 1);
                Next(11, 5);
                break;
            case 11:
                // A second activation would have turned the belts round again, to 0.5.
                Check(Want(6) == -0.5f, "touched again, it activated nothing more (%.2f)",
                      static_cast<double>(Want(6)));
                GlitchVerdict("keys");
        }
    }

private:
    void Next(int step, int wait) {
        mStep = step;
        mWait = wait;
    }

    IPoint mBase;
    // mHeld has a meaning only once this is set.
    bool mHold = false;
    KespPoint mHeld;
};

// Breaks a teleport system by giving one pad to the wrong hub, then checks that both hubs involved
// go off, stay off when fed crystals and are still off after a restore, while another hub works.
// Under Physics 1 nothing may be switched off, and the test goes straight to the verdict.
class TeleOffTest : public GlitchTest {
public:
    TeleOffTest() : GlitchTest("teleoff", "TELEFORT", false, false) {}

    // Hubs are looked up by cell because the objects are new after a restore, while their cells
    // stay the same.
    static Telematic* HubAt(IPoint c) {
        for (int i = 0; i < gWorld->objects.mCount; ++i) {
            auto* p = static_cast<Player*>(gWorld->objects[i]);
            if (p && p->kind == kKindTelematic && World::WorldToGrid(p->position) == c)
                return static_cast<Telematic*>(p);
        }
        return nullptr;
    }

    void RunStep() override {
        World* w = gWorld;
        // Set at each step, since this test leaves mKeepInvulnerable off.
        w->robot->invulnerableTicks = 1000;
        switch (mStep) {
            case 0: {
                std::printf("GLITCHTEST teleoff: broken teleport systems are off (Physics %d)\n",
                            w->physics >= 2 ? 2 : 1);
                std::fflush(stdout);
                // The starting point: with a system already off, the count of 2 further down would
                // prove nothing.
                Check(w->teleportersOff == 0, "as laid, every teleport system works (%d hubs off)", w->teleportersOff);
                Telepad* pad = nullptr;
                for (int i = 0; i < w->objects.mCount && !pad; ++i) {
                    auto* p = static_cast<Player*>(w->objects[i]);
                    // A hub cell of (0, 0) stands for a pad without a hub.
                    if (p && p->kind == kKindTelepad && static_cast<Telepad*>(p)->hubCell != IPoint(0, 0))
                        pad = static_cast<Telepad*>(p);
                }
                Check(pad != nullptr, "a pad with a tube to its hub");
                // Without such a pad this step would fail again on every update.
                if (!pad) GlitchVerdict("teleoff");
                mA = pad->hubCell;
                // mB becomes the first hub found in a cell other than the pad's own.
                for (int i = 0; i < w->objects.mCount; ++i) {
                    auto* p = static_cast<Player*>(w->objects[i]);
                    if (!p || p->kind != kKindTelematic) continue;
                    const IPoint c = World::WorldToGrid(p->position);
                    if (c == mA) continue;
                    mB = c;
                    break;
                }
                // The pad's hub cell and both hubs' pad lists change together, so the records
                // agree with each other but no longer with the tube, which still leads to the
                // first hub.
                pad->hubCell = mB;
                Telematic* a = HubAt(mA);
                Telematic* b = HubAt(mB);
                if (a) a->pads.Remove(pad);
                if (b) b->pads.Add(pad);
                const int n = w->SwitchOffBrokenTeleporters();
                if (w->physics < 2) {
                    Check(n == 0, "Physics 1 switches nothing off (%d)", n);
                    // The wait is 0 here, so the verdict follows on the next update, without a
                    // save.
                    mStep = 3;
                    break;
                }
                Check(n == 2 && a && b && a->broken && b->broken, "both hubs are off (%d)", n);
                Check(!pad->enabled, "the pad is dark");
                // The same 100 crystals go to an unbroken hub further down and must switch that
                // one on, which shows that the amount is enough.
                if (a) a->AddCrystal(100);
                if (b) b->AddCrystal(100);
                Check(!(a && a->on) && !(b && b->on), "crystals don't switch them on");
                bool glow = false;
                for (int i = 0; i < w->objects.mCount; ++i) {
                    auto* p = static_cast<Player*>(w->objects[i]);
                    if (!p || p->kind != kKindTelepad) continue;
                    auto* other = static_cast<Telepad*>(p);
                    // After the move either hub may own pads, so an enabled pad of one or the
                    // other counts as a failure.
                    if (other->enabled && (other->hubCell == mA || other->hubCell == mB)) glow = true;
                }
                Check(!glow, "their pads don't glow");
                for (int i = 0; i < w->objects.mCount; ++i) {
                    auto* p = static_cast<Player*>(w->objects[i]);
                    if (!p || p->kind != kKindTelematic || static_cast<Telematic*>(p)->broken) continue;
                    static_cast<Telematic*>(p)->AddCrystal(100);
                    // Only the first unbroken hub is tried; a level without one gets no check
                    // here.
                    Check(static_cast<Telematic*>(p)->on, "another hub switches on");
                    break;
                }
                SaveAndRestore(2);
                break;
            }
            case 2: {
                // Both hubs are looked up again, as the pointers of step 0 belonged to the World
                // that ended.
                Telematic* a = HubAt(mA);
                Telematic* b = HubAt(mB);
                Check(w->teleportersOff == 2 && a && a->broken && b && b->broken,
                      "restored, the same hubs are off (%d)", w->teleportersOff);
                mStep = 3;
                break;
            }
            case 3:
                GlitchVerdict("teleoff");
        }
    }

private:
    IPoint mA;
    IPoint mB;
};

}  // namespace

// The test classes are local to this file, so the test table reaches them only through these
// makers.
CPU* NewMapTest() { return new MapTest(); }
CPU* NewKeysTest() { return new KeysTest(); }
CPU* NewTeleOffTest() { return new TeleOffTest(); }
