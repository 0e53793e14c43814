#pragma once
// The touch test's script, shared with the tests that read its recording.

// The phase at which the level ends; the process ends ten phases later.
constexpr int kTouchTestEndPhase = 520;
// Phases of the steering pad held right and held left: [start, end).
constexpr int kTouchTestRightFrom = 10;
constexpr int kTouchTestRightTo = 160;
constexpr int kTouchTestLeftTo = 220;
constexpr int kTouchTestRightAgainFrom = 400;
constexpr int kTouchTestRightAgainTo = 500;
// How far each pinch finger has moved out at a phase from 301 to 329.
int TouchTestPinchSpread(int phase);
