#pragma once
// The page the game lays out on: fitting it to the window, stretching the
// screens that span it when its width changes, the edges reserved for a
// display notch, and two layout helpers.

#include <cstdint>

#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class CPU;
class Sprite;

// The last fit letterboxed the page (the window is narrower than 569:320).
extern bool gLetterboxDevice;
// Page units reserved at the left and right screen edges.
extern int32_t gReserveLeft;
extern int32_t gReserveRight;

// Stretches a CPU that spanned the old page width by change, moving its
// children right of the old middle along; true when it spanned the page.
bool FollowPage(CPU* cpu, float oldWidth, float change);

// A page-sized frame around a panel centred on centre.
void FullscreenPanelRect(KespRect* rect, KespPoint centre);
// The same frame for a given page size, vertical letterbox margin and device.
KespRect FullscreenPanelRectOf(KespPoint centre, int pageWidth, int pageHeight, float marginY, bool letterboxed);

// The page a window of that size gets: its size and the vertical letterbox
// margin; phone false for every desktop window. Width or height 0 or less
// answers false and leaves the outputs alone.
bool FitPageSize(int windowWidth, int windowHeight, bool phone, int* pageWidth, int* pageHeight, float* marginY,
                 bool* letterbox);

// The "ZTP_FAST" rule: set to anything but exactly "0" (empty included).
bool FastModeRequested(const char* value);
// The reserved edges: the platform's answers when not 0, then "QVX_NOTCH"
// (read as atoi reads it) for both when set.
void ApplyReservedEdges(intptr_t left, intptr_t right, const char* notch, int32_t* outLeft, int32_t* outRight);

// The loading bar's clip: the part of the filling shown at progress (0 to 1)
// for the bar centred on (cx, cy), with fill the filling's sprite.
KespRect LoadingBarClip(float cx, float cy, float progress, const Sprite& fill);
