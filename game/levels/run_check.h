#pragma once
// A check of a recording running apart from the game (the headless check,
// ZTP_REPLAY, in a process of its own), polled until it has decided. The
// game sends a community run, or keeps a test play's win, only on what such
// a check decided.

#include <memory>
#include <string>
#include <utility>

#include "engine/foundation/sha256.h"

struct RunVerdict {
    // The check verified the play whole, from the level's start.
    bool passed = false;
    // It played the win: the World's tick counter at the winning update,
    // the level timer after it, and the deaths on the way.
    bool won = false;
    int winUpdate = -1;
    int timer = 0;
    int deaths = 0;
    // The check couldn't be run, or ended without a verdict: nothing is
    // known of the run, and a later check may decide.
    bool undecided = false;
    // Why the run can't count (not passed, or no win), in words for the
    // player: "it didn't check from the level's start".
    std::string why;
    // The check's own words (its verdict line and reason), for the log.
    std::string detail;
    // The SHA-256 of the recording and of the level copy the check read (64
    // lower-case hexadecimal digits; empty when unknown).
    std::string recordingSha256;
    std::string levelSha256;
    // The recording's header names its level by SHA-256; false for an older
    // game's file, of which the game sends and keeps nothing.
    bool levelNamedBySha256 = false;
    // The recording's sharing ids, as its header names them (0 for none):
    // the level's id in the game's listing, and its id on the service.
    long long levelId = 0;
    long long sharingId = 0;
};

// Whether a verdict is the verdict of exactly these bytes.
inline bool VerdictOfBytes(const RunVerdict& verdict, const std::string& bytes) {
    return verdict.recordingSha256.size() == 64 && verdict.recordingSha256 == Utils::HexOf(Utils::Sha256Bytes(bytes));
}

class RunCheck {
public:
    explicit RunCheck(std::string bytes) : mBytes(std::move(bytes)) {}
    virtual ~RunCheck() = default;
    // Whether the check has decided; *verdict then holds what. Never waits.
    virtual bool Poll(RunVerdict* verdict) = 0;
    // The recording's bytes the check reads: what the game sends or keeps
    // on its verdict, whatever becomes of the file meanwhile.
    const std::string& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};
