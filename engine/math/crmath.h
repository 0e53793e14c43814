#pragma once

// Correctly rounded single-precision sine, cosine and two-argument arc tangent.
//
// Each returns the float nearest to the exact mathematical value (ties to
// even) for every argument, with the same bits on every machine, compiler and
// optimisation level. The angle arithmetic of the simulation goes through
// these instead of the platform's math library so that replays agree.
//
// Special values follow the usual C conventions: sin(-0) = -0, cos(+-0) = 1,
// sin and cos of an infinity or a NaN give NaN; atan2 of NaN is NaN,
// atan2(+-0, -0) = +-pi, atan2(+-0, +0) = +-0, atan2(+-inf, +-inf) = +-pi/4 or
// +-3pi/4. Nothing traps and nothing reads or changes the floating-point mode.

float cr_sinf(float x);
float cr_cosf(float x);
float cr_atan2f(float y, float x);
