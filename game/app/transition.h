#pragma once
// Transition: changes the screen from one CPU to another behind a cover of
// 10-unit tiles. The tiles appear one by one in a random order until they
// cover the page; then the old CPU is killed, the new one is added to the
// application and the tiles disappear again in the same order.
//
// Main thread only.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/math/kesp_point.h"

class Transition : public CPU {
public:
    // Builds the tiles and adds itself to the application; kills itself
    // when done. from may be null.
    Transition(CPU* from, CPU* to);
    ~Transition() override;
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    void Update() override;
    void Draw() override;

    // The shade of the tile at that place in the list: the red part of its
    // tint, 0.75 to 1.
    static float TileShade(int index);
    // How many tiles lead the list while covering (progress up to 1).
    static int CoveredCount(int tiles, float progress);

    static constexpr int kTilePitch = 10;

    CPU* mFrom = nullptr;
    CPU* mTo = nullptr;
    // Top-left corners of the tiles in drawing order.
    PointerList<SmartPointer<KespPoint>> mTiles;
    float mProgress = 0.0f;

private:
    // Moving itself to the top of the application's list during the
    // application's walk puts it behind the walk again; the second call in
    // that update is not a step.
    bool mMovedInWalk = false;
    int32_t mMovedAt = 0;
};
