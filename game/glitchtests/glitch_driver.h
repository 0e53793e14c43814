#pragma once
// The glitch tests: physics regression checks run inside the game when
// "ZTP_GLITCHTEST" names one. Each drives the robot through gGlitchActions,
// prints one line per check and a verdict, and ends the process with exit
// code 0 (passed), 1 (failed) or 2 (misuse).

#include <cstdarg>

#include "engine/app/kesp_cpu.h"

class Player;

// Checks that failed in this process; never reset.
extern int gGlitchFailures;

// Ready updates without a World with a robot after which a test gives up.
constexpr int kGlitchNoWorldLimit = 500;

// Starts the built-in level "data://NAME.nubbo" with the resume save
// "glitchtest.sav", without the menus' bookkeeping.
void LoadBuiltInLevel(const char* name);
// The first object of that kind id: the world's object list, then its list
// of parked objects; null when there is none or no World.
Player* FindPlayer(int kind);
// Puts the robot on standing ground two to six columns beside the object.
void PlaceRobotNear(Player* object);
// Prints the line at once (standard output is flushed).
void GlitchAnnounce(const char* line);
// Prints one check line ("ok  " or "FAIL" and the text, cut to 1023
// characters) and counts a failure.
void Check(bool ok, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints "GLITCHTEST NAME PASSED" or "... FAILED" and ends the process.
[[noreturn]] void GlitchVerdict(const char* name);
// Prints "GLITCHTEST NAME needs ZTP_PHYSICS=2" and ends with exit code 2.
[[noreturn]] void GlitchNeedsPhysics2(const char* name);
// The failed check "the level loaded" and the verdict.
[[noreturn]] void GlitchLevelLost(const char* name);
// Flushes standard output and ends the process without the normal shutdown.
[[noreturn]] void GlitchExit(int code);

// The skeleton every step-machine test shares: the warm-up (idle at ready
// update 29, the level at 49), the wait counter, the pending restore (step
// 1000) and the physics check; RunStep runs one step per update from ready
// update 59 on while a World with a robot exists.
class GlitchTest : public CPU {
public:
    static constexpr int kRestoreStep = 1000;

    GlitchTest(const char* name, const char* level, bool needsPhysics2, bool keepInvulnerable);
    void Update() override;

    // One step of the test's machine.
    virtual void RunStep() = 0;
    // Runs on every update with a World and a robot, waiting or not.
    virtual void EveryUpdate() {}
    // Saves the running level to "glitchtest.sav", ends it and restores it 30
    // updates later; then waits 10 more and goes on with step next.
    void SaveAndRestore(int next);

    int mUpdates = 0;
    int mStep = 0;
    int mWait = 0;
    int mRestoreNext = 0;
    int mNoWorld = 0;
    const char* mName;
    const char* mLevel;
    bool mNeedsPhysics2;
    bool mKeepInvulnerable;
};

// Restores the level from "glitchtest.sav": a new Game of that level path
// under gApp.
void GlitchRestore(const char* levelPath);
