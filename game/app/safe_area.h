#pragma once
// The safe area: the part of the page left for controls and texts once the
// edges reserved at the left and right (gReserveLeft, gReserveRight) and the
// letterbox margins are taken off.

#include "engine/math/kesp_rect.h"

class CPU;

// (left reserve, 0, page width - margin x - both reserves, page height -
// margin y).
KespRect SafeAreaOf(int reserveLeft, int reserveRight, int pageWidth, int pageHeight, float marginX, float marginY);

// When an edge is reserved (left + right non-zero): clamps the CPU's
// horizontal extent into the safe area (the left edge moves right, the width
// shrinks; a CPU entirely outside gets a width of zero or less and is not
// moved inside) and answers true. Otherwise changes nothing and answers false.
bool KeepInSafeAreaOf(CPU* cpu, int reserveLeft, int reserveRight, const KespRect& safe);
