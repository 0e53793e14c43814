/*
 * Works out how much of the page the reserved edges and margins leave free, and trims an object's
 * horizontal extent to that area.
 */
#include "game/app/safe_area.h"

#include <algorithm>

#include "engine/app/kesp_cpu.h"

KespRect SafeAreaOf(int reserveLeft, int reserveRight, int pageWidth, int pageHeight, float marginX, float marginY) {
    return KespRect(static_cast<float>(reserveLeft), 0.0f,
                    static_cast<float>(pageWidth) - marginX - static_cast<float>(reserveLeft + reserveRight),
                    static_cast<float>(pageHeight) - marginY);
}

bool KeepInSafeAreaOf(CPU* cpu, int reserveLeft, int reserveRight, const KespRect& safe) {
    if (reserveLeft + reserveRight == 0) return false;
    // A null CPU still answers true: the answer tells that an edge is reserved, not that anything
    // moved.
    if (!cpu) return true;
    const float left = std::max(cpu->x, safe.x);
    const float right = std::min(cpu->x + cpu->w, safe.x + safe.w);
    cpu->x = left;
    cpu->w = right - left;
    return true;
}
