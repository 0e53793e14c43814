#pragma once
// Drip: clings under a ceiling and lets a drop of acid fall every 100 ticks.
// In physics 2 drops that nobody can see are kept as numbers (virtual drops)
// and become Acid objects at the height they would have reached once their
// column comes into view, the drip starts dying or a cell of the column
// changes.

#include <cstdint>
#include <vector>

#include "game/entities/player.h"

// The lazy drop scheme of physics 2 is on.
constexpr bool gPhysicsLazyAcid = true;

class World;

// A cell of grid column x, row y of world changed: that World's drips of that
// column materialize their drops and compute their column again.
void DripColumnChanged(const World& world, int x, int y);

// One falling drop: where it is, the cell it last stood in and its speed.
struct DropState {
    KespPoint position;
    IPoint cell;
    float speed = 5.0f;
};

class Drip : public Player {
public:
    struct VirtualDrop {
        int32_t tickFallen = 0;
        int32_t energyLevel = 0;
    };

    // Steps of a column computation that never stops.
    static constexpr int kMaxColumnSteps = 999999;

    Drip();
    ~Drip() override;

    void Update() override;
    void Draw() override;
    void Ouch(int damage) override;
    void CheckMyFeet() override {}
    using Player::Sync;
    // The base chunk, then a chunk of its own fields (physics 2 adds the
    // virtual drops and the tick counter).
    void Sync(SaveGame& save) override;
    void Energize() override;
    void DrawGuy();

    // The seeded first wait of a drip at x, y: 0..69.
    static int32_t SeedCountdown(float x, float y);
    // One fall step; true when the drop stops.
    static bool FallStep(DropState& state);

    void UpdateDropColumn();
    void ComputeDropColumn();
    bool ColumnTouchesWindow();
    // Where the drop is now; false when it would already have splashed.
    bool VirtualDropState(const VirtualDrop& drop, DropState& state, int* steps);
    void MaterializeDrops();
    // The per-drip form of DripColumnChanged.
    void ColumnChanged(int row);

    float phase = 0.0f;
    float hurtFlash = 0.0f;
    int32_t deathTimer = 20;
    int32_t dropCountdown = -1;
    int32_t dropAnimation = 0;
    int32_t tickCounter = 0;
    std::vector<VirtualDrop> virtualDrops;
    bool columnValid = false;
    bool columnPassesEnergy = false;
    int32_t columnIndex = -1;
    // The World current when it was made: only a write into its grid
    // reaches it.
    const World* home = nullptr;
    int32_t columnFallTicks = 0;
    float columnBottom = 0.0f;
};
