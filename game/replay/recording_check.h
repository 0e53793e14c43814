#pragma once
// The headless check of a recording (ZTP_REPLAY) run by the game's own
// program in a process of its own, so that it shares no state with the game
// that asks: handed the bytes it checks, it answers its verdict in a fixed
// machine-readable form on a socket only it holds the other end of.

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
    // Starts the check of a recording's bytes, named name, with the files its
    // play goes on from in the recordings folder and the level file at level
    // (a virtual or real path), each read once here and handed over sealed:
    // no later change of a file reaches the check. Poll tells when it can't
    // start.
    RecordingCheck(std::string bytes, const std::string& name, const std::string& level);
    // A check still running is ended; its folder goes.
    ~RecordingCheck() override;
    bool Poll(RunVerdict* verdict) override;
    // The check's verdict, once it ended (kNone when it gave none).
    const Verdict& Result() const { return mVerdict; }

private:
    class Channel;
    void Decide(int status, RunVerdict* verdict);

    pid_t mChild = -1;
    // The child's end of a socket pair, read by a thread of its own.
    std::unique_ptr<Channel> mChannel;
    int mStatus = -1;
    bool mEnded = false;
    std::string mProblem;
    Verdict mVerdict;
};

// What a verdict (and the check's exit status, which must agree) means for a
// run the game would send or keep: passed alone and won, else why not in
// words for the player.
RunVerdict RunVerdictOf(const Verdict& verdict, int exitStatus);

struct CheckInput;
// What a check of a recording's bytes (named name) is handed: those bytes,
// the files its play goes on from in folder (a virtual or real path), and
// the level file at level, each read once.
CheckInput GatherCheckInput(const std::string& bytes, const std::string& name, const std::string& folder,
                            const std::string& level);
