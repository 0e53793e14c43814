#pragma once
// The glitch test "crates": the crates' rules of Physics 2, scenario by
// scenario, in a bare arena cut out of SHORTBOSSY around the robot; then a
// save and a restore in the middle of a push and of a fall.

#include <functional>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/math/kesp_point.h"

class Crate;
class Player;

class CratesTest : public CPU {
public:
    struct Scenario {
        const char* title = nullptr;
        std::function<void()> setup;
        int updates = 0;
        int actions = 0;
        std::function<void()> check;
        int release = -1;
    };

    CratesTest();
    ~CratesTest() override;
    CratesTest(const CratesTest&) = delete;
    CratesTest& operator=(const CratesTest&) = delete;

    void Update() override;

    void Build();
    void Add(const char* title, std::function<void()> setup, int updates, int actions, std::function<void()> check,
             int release);
    void Arena();
    bool At(int dx, int dy);
    float OffCell(Crate* crate, int dx);
    int Moving();
    Player* Make(int kind, int dx, int dy);
    std::function<void()> WatchPush(float step);
    std::function<void()> WatchStill(int settle);
    std::function<void()> WatchKey(int key);
    void Dump();
    void Restore();

    // ---- the setups' steps and the checks' words ----
    IPoint Cell(int dx, int dy) const { return IPoint(base.x + dx, base.y + dy); }
    KespPoint Centre(int dx, int dy) const;
    void PutCell(int dx, int dy, int code);
    void PutBelt(int dx, int dy, int code);
    void RobotAt(int dx, int dy);
    Crate* CrateAt(int dx, int dy, float ox = 0.0f);
    void BeltSpeed(float speed);
    // The first live crate of the world's crate list; null when none.
    Crate* First();
    // Live crates of the world's crate list, in list order.
    std::vector<Crate*> Live();
    // x off (dx): the first crate's x less the centre x of cell (dx, 0).
    float XOff(int dx) { return OffCell(First(), dx); }
    bool Alone() { return Live().size() == 1; }
    // The made object still listed by the world; null when it is gone.
    Player* Listed(Player* object);
    Player* FirstMade();
    bool Well(Player* object);
    bool GoneOrDying(Player* object);

    int ticks = 0;
    int current = -1;
    int tick = 0;
    int wait = 0;
    IPoint base;
    std::vector<Player*> made;
    std::vector<Scenario> scenarios;
    std::function<void()> watch;
    int deaths = 0;
    float mark = 0.0f;
    float mark2 = 0.0f;
    float savedBelt = -999.0f;
    float lastX = 0.0f;
    float maxGap = 0.0f;
    int steps = 0;
    int others = 0;
    int watched = 0;
    bool flag = false;
    bool flag2 = false;
    int keys = 0;
    int phase = 0;
    // Consecutive updates without a World with a robot where one is due.
    int noWorld = 0;

private:
    void BuildPushes();
    void BuildWalls();
    void Next();
};
