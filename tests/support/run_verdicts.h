#pragma once
// What a check of a recording decided, as the game's sender and tested-win
// step read it, made by hand for the fakes of those checks.

#include <string>

#include "game/levels/run_check.h"

// A whole play won with that level timer (and win update).
inline RunVerdict PassedWin(int timer) {
    RunVerdict verdict;
    verdict.passed = verdict.won = true;
    verdict.winUpdate = timer;
    verdict.timer = timer;
    verdict.detail = "PASSED";
    return verdict;
}

// A play verified from a save only.
inline RunVerdict FromSaveVerdict() {
    RunVerdict verdict;
    verdict.why = "it didn't check from the level's start";
    return verdict;
}

// A whole play without a win.
inline RunVerdict NoWinVerdict() {
    RunVerdict verdict;
    verdict.passed = true;
    verdict.why = "its recording holds no win";
    return verdict;
}
