// "scripts": the level script language at work on keys, saved and restored,
// and run directly, command by command.
#include <cstdio>
#include <memory>
#include <string>

#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/world/script.h"
#include "game/world/world.h"

namespace {

// Bit 23 of a cell. A cell value below this has neither this bit nor a higher one set, which is
// how StepThree() tells that paint is gone.
constexpr uint32_t kPainted = 0x800000u;

// Step 0 clears a patch of the level and stores keyed scripts, which then go through a save and
// restore. Steps 1 to 4 activate them and check the results, with StepThree() running further
// commands directly. Steps 5 to 9 use a keyed belt as a counter of activations: its target changes
// sign each time its key comes.
class ScriptsTest : public GlitchTest {
public:
    ScriptsTest() : GlitchTest("scripts", "SHORTBOSSY", true, true) {}

    IPoint B(int dx, int dy) const { return IPoint(mBase.x + dx, mBase.y + dy); }
    static std::string At(IPoint c) { return "@(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")"; }
    // Gives text such as @(1,2)..@(5,2), a region in the script language.
    static std::string Rect2(IPoint a, IPoint b) { return At(a) + ".." + At(b); }

    // Stores the script even if it doesn't compile, as the test needs one of those. This function
    // hides the type of the same name, but Script::Program still works because a name before :: is
    // looked up among types and namespaces.
    static void Script(int key, const std::string& text) {
        World::Entity entity;
        entity.key = static_cast<uint8_t>(key);
        entity.song = 0;
        entity.source = text;
        entity.program = std::make_shared<Script::Program>(Script::Compile(text));
        gWorld->scripts.push_back(entity);
    }
    // Runs a script at once, without a key, and promotes its blocks, so its effect can be checked
    // on the next line. To see the state before promotion, call RunScript() directly as
    // StepThree() does.
    static void Run(const std::string& text) {
        const Script::Program program = Script::Compile(text);
        Check(program.ok, "compiles: %s", text.c_str());
        gWorld->RunScript(program);
        gWorld->PromoteScriptBlocks();
    }
    // Searches both the active and the parked objects, since the one looked for may be in either
    // list. Killed ones can still be listed and don't count. Null if there is none.
    static Player* In(int kind, IPoint c) {
        World* w = gWorld;
        for (int i = 0; i < w->objects.mCount; ++i) {
            auto* p = static_cast<Player*>(w->objects[i]);
            if (p && !p->IsKilled() && p->kind == kind && World::WorldToGrid(p->position) == c) return p;
        }
        for (int i = 0; i < w->parked.mCount; ++i) {
            Player* p = w->parked[i];
            if (p && !p->IsKilled() && p->kind == kind && World::WorldToGrid(p->position) == c) return p;
        }
        return nullptr;
    }
    // Searches like In(), but counts, to catch a command that leaves two objects in one cell.
    static int CountIn(int kind, IPoint c) {
        int n = 0;
        World* w = gWorld;
        for (int i = 0; i < w->objects.mCount; ++i) {
            auto* p = static_cast<Player*>(w->objects[i]);
            if (p && !p->IsKilled() && p->kind == kind && World::WorldToGrid(p->position) == c) ++n;
        }
        for (int i = 0; i < w->parked.mCount; ++i) {
            Player* p = w->parked[i];
            if (p && !p->IsKilled() && p->kind == kind && World::WorldToGrid(p->position) == c) ++n;
        }
        return n;
    }
    // Gives 0 for a key without belts, so step 4 checks for a value other than 0 before it relies
    // on the sign.
    static float Want(int key) {
        World::KeyedBelts* belts = gWorld->BeltsFor(key, false);
        return belts ? belts->target : 0.0f;
    }
    static uint32_t Value(IPoint c) {
        const uint32_t* v = gWorld->GetGridPtr(c.x, c.y);
        return v ? *v : 0u;
    }
    // Nine bits from bit 7 up. Each paint style takes 47 indices, so style 3, tile 17 is 2 * 47 +
    // 17 = 111, and Piece() turns 111 back into 17.
    static int PaintIndex(IPoint c) { return static_cast<int>((Value(c) >> 7) & 0x1FFu); }
    static int Piece(IPoint c) { return PaintIndex(c) % 47; }
    static int Code(IPoint c) { return gWorld->GetGrid(c.x, c.y); }
    // The layer holds the grid row by row and may be empty, in which case the key reads as 0.
    static int KeyAt(IPoint c) {
        const size_t i = static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(gWorld->gridWidth);
        return i < gWorld->keyLayer.size() ? gWorld->keyLayer[i] : 0;
    }
    static int Due() { return static_cast<int>(gWorld->keysDue.size()); }

    // Pins the robot to a cell until mHold is cleared: EveryUpdate() puts it back and stops its
    // fall. Clear mHold before a script is to move the robot, or it is pulled back.
    void Hold(IPoint c) {
        mHold = true;
        mHeld = gWorld->GridToWorld(c);
    }
    void EveryUpdate() override {
        if (!mHold) return;
        gWorld->robot->position = mHeld;
        gWorld->robot->vy = 0.0f;
    }

    void RunStep() override {
        World* w = gWorld;
        Robot* robot = w->robot;
        switch (mStep) {
            case 0: {
                std::printf("GLITCHTEST scripts: scripts at work\n");
                std::fflush(stdout);
                const IPoint r = World::WorldToGrid(robot->position);
                // Keeps the patch clear of the robot and off the grid's left and top edges. A
                // robot at (20,15) gives (12,5), and one at (5,5) gives (1,11), below it instead
                // of above.
                mBase = IPoint(r.x < 10 ? 1 : r.x - 8, r.y < 11 ? r.y + 6 : r.y - 10);
                for (int x = mBase.x - 1; x <= mBase.x + 18; ++x) {
                    for (int y = mBase.y - 1; y <= mBase.y + 3; ++y) {
                        w->SetGrid(x, y, 0);
                        // Clears the paint index and bits 23 to 31, so paint from the level can't
                        // be mistaken for the work of a script.
                        if (uint32_t* v = w->GetGridPtr(x, y)) *v &= ~(0xFF800000u | (0x1FFu << 7));
                    }
                }
                w->SetGrid(B(14, 0).x, B(14, 0).y, 14);
                // Varies the syntax on purpose: a comment line, a region with its corners
                // reversed, a command in capitals, and two commands on one line.
                Script(1, "# key 1: a wall, painted; a red guy and a terminal; a key; then key 2\nbase_block(1, " +
                              Rect2(B(0, 0), B(4, 0)) + ")\npaint(1, " + Rect2(B(4, 0), B(0, 0)) +
                              ")\nbase_block(21, " + At(B(6, 2)) + ")\nBASE_BLOCK(31, " + At(B(8, 2)) + ")\nkey(5, " +
                              At(B(14, 0)) + "); activate(2)");
                // Misspelt on purpose. It shares key 1 with the script above, so activating that
                // key also shows that a broken script does nothing and doesn't stop the good one.
                Script(1, "base_blok(1, " + At(B(0, 1)) + ")");
                Script(2, "erase(" + At(B(6, 2)) + ")\nrobot(" + At(B(12, 2)) + ")\nprint(\"KEY 2\")");
                Script(3, "base_block(1, " + At(B(16, 0)) + ")");
                Player* radio = w->CreatePlayerByID(kKindRadio);
                radio->position = w->GridToWorld(B(10, 2));
                radio->cell = B(10, 2);
                radio->key = 3;
                w->objects.Add(radio);
                SaveAndRestore(1);
                break;
            }
            case 1: {
                int programs = 0;
                int failed = 0;
                for (const World::Entity& e : w->scripts) {
                    if (!e.program) continue;
                    ++programs;
                    failed += e.program->ok ? 0 : 1;
                }
                Check(programs == 4 && failed == 1, "the 4 scripts came back, one that doesn't compile (%d, %d)",
                      programs, failed);
                // With 0 as the start position, rfind() matches at the very beginning or not at
                // all, which makes this a test for a prefix.
                Check(!w->scripts.empty() && w->scripts[0].source.rfind("# key 1", 0) == 0,
                      "as the maker wrote them, comments and all");
                // Looked up again by kind and cell, because the pointer from step 0 belongs to the
                // time before the restore.
                Player* radio = In(kKindRadio, B(10, 2));
                Check(radio && radio->key == 3, "the radio's key came back");
                Hold(B(2, 2));
                w->Activate(1, B(0, 0));
                // Checked right after Activate() in the same update: the script is due but mustn't
                // have touched the grid yet.
                Check(Code(B(0, 0)) == 0, "a script waits for the objects to update");
                mStep = 2;
                break;
            }
            case 2: {
                bool wall = true;
                for (int dx = 0; dx <= 4; ++dx) wall = wall && Code(B(dx, 0)) == 1;
                Check(wall, "base_block: the wall is there");
                Check(Code(B(0, 1)) == 0, "the script that doesn't compile did nothing");
                Check((Value(B(0, 0)) & kPainted) != 0 && PaintIndex(B(0, 0)) < 47,
                      "paint: the wall is painted in style 1");
                // Piece 1 is the left end of a row, 46 its middle and 3 its right end. StepThree()
                // expects the same ends beside the gap it erases.
                Check(Piece(B(0, 0)) == 1 && Piece(B(2, 0)) == 46 && Piece(B(4, 0)) == 3,
                      "and joined along the row (%d %d %d)", Piece(B(0, 0)), Piece(B(2, 0)), Piece(B(4, 0)));
                Check(In(kKindRedGuy, B(6, 2)) != nullptr, "a red guy appeared");
                Check(In(kKindComputer, B(8, 2)) != nullptr && Code(B(8, 2)) == 0,
                      "a terminal appeared, its block lifted");
                Check(!w->keyLayer.empty() && KeyAt(B(14, 0)) == 5, "key: the red door has key 5");
                // An activate without a delay is queued with one tick left and doesn't run inside
                // the script that asked for it.
                Check(Due() == 1 && w->keysDue[0].key == 2 && w->keysDue[0].ticksLeft == 1,
                      "activate: key 2 comes at the next update");
                Check(World::WorldToGrid(robot->position) != B(12, 2), "so its script hasn't run");
                // Key 2's script moves the robot at the next update, and the hold would undo that.
                mHold = false;
                mStep = 3;
                break;
            }
            case 3:
                StepThree();
                break;
            case 4: {
                Check(Code(B(16, 0)) == 1, "a keyed radio played: its key's script ran");
                mHold = false;
                Run("base_block(59, " + At(B(17, 2)) + ")\nkey(9, " + At(B(17, 2)) + ")");
                // The reference for the steps that follow: one activation gives -mG, and a second
                // one gives mG again.
                mG = Want(9);
                Check(mG != 0.0f, "a script's keyed belt has its belts (%.2f)", static_cast<double>(mG));
                w->keysDue.clear();
                Run("activate(9)\nactivate(9)");
                Check(Due() == 1, "activate twice for the next update: one activation due (%d)", Due());
                // Pushed straight into the list, past the merging that activate does, so two
                // entries for key 9 are due at the same update. If both counted, the belt would
                // turn twice and step 5 would find mG, not -mG.
                World::KeyDue due;
                due.key = 9;
                due.ticksLeft = 1;
                due.cell = B(17, 2);
                w->keysDue.push_back(due);
                mStep = 5;
                break;
            }
            case 5:
                Check(Want(9) == -mG, "the key came once: the belt turned round once (%.2f)",
                      static_cast<double>(Want(9)));
                Run("activate(9, 3)");
                Check(Due() == 1 && w->keysDue[0].ticksLeft == 3, "activate(9, 3): due in 3 updates");
                mStep = 6;
                // One update is skipped, so step 6 comes two updates later and the delay has gone
                // from 3 to 1.
                mWait = 1;
                break;
            case 6:
                Check(Due() == 1 && w->keysDue[0].ticksLeft == 1, "two updates later, due at the next");
                // The first has the same key and delay as the entry already due and joins it; the
                // second falls one update later and stays separate, which makes two.
                Run("activate(9, 1)\nactivate(9, 2)");
                Check(Due() == 2, "activate(9, 1) then merged into it; activate(9, 2) is another update (%d)", Due());
                mStep = 7;
                break;
            case 7:
                Check(Want(9) == mG, "the merged activation came once (%.2f)", static_cast<double>(Want(9)));
                Check(Due() == 1, "the other still due");
                // Removes the entry still due, which would otherwise turn the belt again and upset
                // the signs in steps 8 and 9.
                w->keysDue.clear();
                mStep = 8;
                break;
            case 8:
                w->Activate(9, B(17, 2));
                w->Activate(9, B(17, 2));
                // Read right after the calls: belts turn within Activate(), while scripts wait for
                // the objects to update.
                Check(Want(9) == -mG, "two activations of a key in one update: the belt turned round once (%.2f)",
                      static_cast<double>(Want(9)));
                mStep = 9;
                break;
            case 9:
                w->Activate(9, B(17, 2));
                Check(Want(9) == mG, "at the next update it activates again (%.2f)", static_cast<double>(Want(9)));
                GlitchVerdict("scripts");
        }
    }

    // Runs within one update, and the order matters: later commands reuse cells that earlier ones
    // filled or cleared, such as the wall at B(2, 0), which must take the robot before it is
    // erased.
    void StepThree() {
        World* w = gWorld;
        Robot* robot = w->robot;
        Check(Due() == 0, "key 2 came");
        Check(In(kKindRedGuy, B(6, 2)) == nullptr, "erase: the red guy is gone");
        const KespPoint target = w->GridToWorld(B(12, 2));
        Check(robot->position.x == target.x && World::WorldToGrid(robot->position) == B(12, 2),
              "robot: the robot is in its cell");
        // Both values have exact float forms, so the check below can compare with ==.
        robot->speed = 3.25f;
        robot->vy = -6.5f;
        Run("robot(" + At(B(13, 2)) + ")");
        Check(robot->speed == 3.25f && robot->vy == -6.5f, "and keeps its speeds (%.2f, %.2f)",
              static_cast<double>(robot->speed), static_cast<double>(robot->vy));
        Run("robot(" + At(B(2, 0)) + ")");
        const KespPoint wall = w->GridToWorld(B(2, 0));
        Check(robot->position.y < wall.y && robot->position.x == wall.x, "robot into a wall: lifted out");
        w->AddCrate(w->GridToWorld(B(15, 2)));
        Run("erase(" + At(B(2, 0)) + ")\nerase(" + At(B(14, 0)) + ")\nerase(" + At(B(15, 2)) + ")");
        Check(Code(B(2, 0)) == 0 && Value(B(2, 0)) < kPainted, "erase: block and paint gone");
        Check(Piece(B(1, 0)) == 3 && Piece(B(3, 0)) == 1, "the paint beside it is joined anew (%d %d)", Piece(B(1, 0)),
              Piece(B(3, 0)));
        Check(Code(B(14, 0)) == 0 && (w->keyLayer.empty() || KeyAt(B(14, 0)) == 0), "the door and its key gone");
        Check(!w->CrateAt(w->GridToWorld(B(15, 2))), "the crate gone");
        Run("paint_tile(3, 17, " + Rect2(B(0, 0), B(1, 0)) + ")");
        Check(PaintIndex(B(0, 0)) == 111 && PaintIndex(B(1, 0)) == 111, "paint_tile: the exact tile in each cell");
        Run("base_block(31, " + At(B(8, 2)) + ")");
        const int terminals = CountIn(kKindComputer, B(8, 2));
        Check(terminals == 1, "a terminal over a terminal: a fresh one, one in all (%d)", terminals);
        // Run without promotion, to see the blocks while they are still plain cells.
        const Script::Program blocks = Script::Compile("base_block(100, " + At(B(17, 2)) + ")\nbase_block(101, " +
                                                       At(B(16, 2)) + ")\nbase_block(102, " + At(B(15, 2)) + ")");
        w->RunScript(blocks);
        Check(Code(B(17, 2)) == 100 && In(kKindCrate, B(17, 2)) == nullptr,
              "base_block 100: a block until the scripts are done");
        // Overwrites 102 with a wall and repeats 101 before promotion. Promotion must go by what
        // the cells hold at the end: no pickup, and one button rather than two.
        const Script::Program later =
            Script::Compile("base_block(1, " + At(B(15, 2)) + ")\nbase_block(101, " + At(B(16, 2)) + ")");
        w->RunScript(later);
        w->PromoteScriptBlocks();
        Check(w->CrateAt(w->GridToWorld(B(17, 2))) && Code(B(17, 2)) == 0, "then a crate, its block lifted");
        const int buttons = CountIn(kKindCrateButton, B(16, 2));
        Check(buttons == 1 && Code(B(16, 2)) == 0, "base_block 101 twice: one crate button (%d)", buttons);
        Check(In(kKindPickup, B(15, 2)) == nullptr && Code(B(15, 2)) == 1,
              "a block a later script put over 102 makes nothing");
        Run("base_block(102, " + At(B(15, 2)) + ")");
        Player* pickup = In(kKindPickup, B(15, 2));
        Check(pickup && static_cast<Pickup*>(pickup)->type == 21, "base_block 102: the tracks app");
        // Empties the three cells; step 4 puts its belt into B(17, 2).
        Run("erase(" + Rect2(B(15, 2), B(17, 2)) + ")");
        Run("base_block(1, @(-5,-5)..@(-1,-1))\nrobot(@(-3,-3))");
        // Reaching this line is the test: the commands before it had to return despite their
        // negative cells.
        Check(true, "off the grid: nothing breaks");
        // Holds the robot in the radio's cell for 30 updates, so the radio plays and its key 3
        // builds the wall that step 4 looks for.
        Hold(B(10, 2));
        mStep = 4;
        mWait = 30;
    }

private:
    IPoint mBase;
    bool mHold = false;
    KespPoint mHeld;
    float mG = 0.0f;
};

}  // namespace

CPU* NewScriptsTest() { return new ScriptsTest(); }
