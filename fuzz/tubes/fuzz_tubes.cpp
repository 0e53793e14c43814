// Teleporter layouts and tube layers as a level file hands them over: any
// grid of pieces and any tube bytes route, follow, check and switch off
// without reading outside the grid, and the answers keep their ranges.
//
// Bytes: width (1..12), height (1..12), physics (odd 1, even 2), one byte
// per cell (low three bits: 0 empty, 1 filled, 2 hub, 3 clockwise hub, 4
// slot, 5 pad, 6 and 7 filled), then the tube layer when enough bytes
// remain.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/entities/pathfinder.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/levels/tubes.h"
#include "game/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = 1 + data[0] % 12;
    const int height = 1 + data[1] % 12;
    const int physics = 1 + (data[2] % 2 == 0);
    const size_t cells = static_cast<size_t>(width * height);
    const uint8_t* grid = data + 3;
    const size_t gridBytes = size - 3 < cells ? size - 3 : cells;
    const uint8_t* tubes = size - 3 >= 2 * cells ? data + 3 + cells : nullptr;

    // The follower and the cell check over the raw pieces.
    std::vector<TubeNode> nodes;
    std::vector<TeleporterPiece> pieces;
    for (size_t i = 0; i < gridBytes; ++i) {
        int what = grid[i] & 7;
        if (what < 2 || what > 5) continue;
        TubeNode node;
        node.x = static_cast<int>(i % static_cast<size_t>(width)) - (grid[i] >> 7);
        node.y = static_cast<int>(i / static_cast<size_t>(width));
        node.type = static_cast<int8_t>(what <= 3 ? 0 : what - 3);
        nodes.push_back(node);
        TeleporterPiece piece;
        piece.kind = 14 + node.type;
        piece.hasCell = (grid[i] & 0x40) != 0;
        piece.cell = IPoint(node.x, node.y);
        piece.position = KespPoint(static_cast<float>(node.x * 40 + 20), static_cast<float>(node.y * 40 + 20));
        pieces.push_back(piece);
    }
    TubeJoins joins;
    FollowTubes(width, height, tubes, nodes, joins);
    if (joins.hub.size() != nodes.size() || joins.side.size() != nodes.size()) std::abort();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (joins.hub[i] < -2 || joins.hub[i] >= static_cast<int32_t>(nodes.size())) std::abort();
        if (joins.side[i] < -1 || joins.side[i] > 3) std::abort();
    }
    std::string answer = CheckTeleporterCells(nullptr, pieces, width, height);
    if (!answer.empty() && answer != "a teleporter outside the grid" && answer != "two teleporters in one cell")
        std::abort();

    // The path finder over the cells as a byte grid, corner to corner.
    {
        std::vector<uint8_t> bytes(cells, 0);
        for (size_t i = 0; i < gridBytes; ++i) bytes[i] = (grid[i] & 7) == 0 ? 1 : 0;
        Pathfinder finder;
        finder.Reset();
        finder.width = width;
        finder.height = height;
        finder.grid = bytes.data();
        finder.costs = new uint32_t[cells];
        if (finder.Go(0, 0, width - 1, height - 1) && finder.turns.mCount > 0) {
            const Pathfinder::Turn* last = finder.turns[finder.turns.mCount - 1];
            if (last->x != width - 1 || last->y != height - 1 || last->kind != 0) std::abort();
        }
    }

    // A World laid out from the cells, routed and checked.
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = physics;
    World* world = new World();
    gPhysicsVersionOverride = saved;
    world->InitializeGrid(width, height);
    for (size_t i = 0; i < gridBytes; ++i) {
        int x = static_cast<int>(i % static_cast<size_t>(width));
        int y = static_cast<int>(i / static_cast<size_t>(width));
        int what = grid[i] & 7;
        Player* object = nullptr;
        uint32_t code = what == 0 ? 0 : 1;
        if (what == 2 || what == 3) {
            Telematic* hub = new Telematic();
            hub->padOrder = what == 3;
            object = hub;
            code = what == 3 ? 43 : 38;
        } else if (what == 4) {
            object = new Telematic_Slot();
            code = 39;
        } else if (what == 5) {
            object = new Telepad();
            code = 0;
        }
        *world->GetGridPtr(x, y) = code;
        if (object) {
            object->position = world->GridToWorld(x, y);
            world->objects.Add(object);
        }
    }
    bool stale = false;  // a stored layer may hold the end value itself
    if (tubes) {
        world->tubeMarks = new uint8_t[cells];
        for (size_t i = 0; i < cells; ++i) {
            world->tubeMarks[i] = tubes[i];
            stale = stale || tubes[i] == 64;
        }
    }
    world->ConnectTeleporters();
    if (world->tubeMarks && !stale)
        for (size_t i = 0; i < cells; ++i)
            if (world->tubeMarks[i] == 64) std::abort();  // ends never outlive a routing
    int off = world->SwitchOffBrokenTeleporters();
    if (off < 0 || off > static_cast<int>(nodes.size())) std::abort();
    delete world;
    return 0;
}
