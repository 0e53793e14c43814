#pragma once
// The headless check of a recording (ZTP_REPLAY) run by the game's own
// program in a process of its own, so that it shares no state with the game
// that asks: its verdict is read from its report and exit status.

#include <sys/types.h>

#include <memory>
#include <string>

#include "game/levels/run_check.h"
#include "game/replay/replay_verdict.h"

// The program a check runs: this game's own executable, unless set (tests
// set the game's).
extern std::string gRecordingCheckProgram;

class RecordingCheck : public RunCheck {
public:
    // Starts the check of a recording's bytes, as the file named name in a
    // folder of the check's own (so no later change of the player's file
    // reaches it), on the level file at level (a virtual or real path); Poll
    // tells when it can't start.
    RecordingCheck(std::string bytes, const std::string& name, const std::string& level);
    // A check still running is ended; its folder goes.
    ~RecordingCheck() override;
    bool Poll(RunVerdict* verdict) override;
    // The check's verdict, once it ended (kNone when it gave none).
    const Verdict& Result() const { return mVerdict; }

private:
    void ReadOutput();
    void Decide(int status, RunVerdict* verdict);

    std::string mFolder;
    pid_t mChild = -1;
    int mOutput = -1;
    std::string mReport;
    std::string mProblem;
    Verdict mVerdict;
};

// What a verdict means for a run the game would send or keep: passed and
// won, else why not in words for the player.
RunVerdict RunVerdictOf(const Verdict& verdict, int exitStatus);
