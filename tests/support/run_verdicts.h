#pragma once
// What a check of a recording decided, as the game's sender and tested-win
// step read it, made by hand for the fakes of those checks.

#include <string>

#include "engine/foundation/sha256.h"
#include "game/levels/run_check.h"

// The verdict as a check of bytes gives it: naming their SHA-256, unless it
// names others already.
inline RunVerdict OfBytes(RunVerdict verdict, const std::string& bytes) {
    if (verdict.recordingSha256.empty()) verdict.recordingSha256 = Utils::HexOf(Utils::Sha256Bytes(bytes));
    return verdict;
}

// A whole play won with that level timer (and win update), of a recording
// that names its level by SHA-256.
inline RunVerdict PassedWin(int timer) {
    RunVerdict verdict;
    verdict.levelNamedBySha256 = true;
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
