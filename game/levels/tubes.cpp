/*
 * Works out which hub each slot and pad belongs to by flooding the grid from the hubs in turn, and
 * checks that teleporter pieces stand in separate cells. FollowTubes runs in passes that build on
 * one another: it maps nodes to cells, floods from the hubs, chooses a hub for each node from what
 * the floods recorded, and last picks the side by which a pad is reached. The floods must be
 * finished before any choosing, because a later flood can still show that an earlier hub touches
 * another. Neither function keeps state between calls.
 */
#include "game/levels/tubes.h"

#include <algorithm>
#include <set>

#include "game/world/world.h"

namespace {

// Indexed by tube code; the value is a sum of side bits. Code 4 gives 10, which is 2 + 8, so it
// opens right and down.
constexpr int kOpenings[12] = {0, 15, 3, 12, 10, 9, 5, 6, 11, 7, 13, 14};

// The sides in the order they are tried: bit, column step, row step, the
// opposite bit.
struct SideStep {
    int bit;
    int dx;
    int dy;
    int opposite;
};
constexpr SideStep kSides[4] = {
    {kTubeLeft, -1, 0, kTubeRight},
    {kTubeRight, 1, 0, kTubeLeft},
    {kTubeUp, 0, -1, kTubeDown},
    {kTubeDown, 0, 1, kTubeUp},
};

}  // namespace

int TubeOpenings(int code) { return code >= 0 && code < 12 ? kOpenings[code] : 0; }

void FollowTubes(int width, int height, const uint8_t* tubes, const std::vector<TubeNode>& nodes, TubeJoins& joins) {
    const size_t count = nodes.size();
    joins.hub.assign(count, -1);
    joins.side.assign(count, -1);
    joins.hubsTouch = false;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    auto indexOf = [&](int x, int y) {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    };
    auto opens = [&](size_t index) { return tubes ? TubeOpenings(tubes[index]) : 0; };

    // Gives the node index per cell, -1 for none; when two nodes share a cell the later one
    // stands.
    std::vector<int32_t> nodeMap(cells, -1);
    // Holds the hub whose flood last came here, so one array serves all the floods without being
    // cleared between them.
    std::vector<int32_t> visited(cells, -1);
    for (size_t i = 0; i < count; ++i)
        if (inside(nodes[i].x, nodes[i].y)) nodeMap[indexOf(nodes[i].x, nodes[i].y)] = static_cast<int32_t>(i);

    std::vector<std::vector<int32_t>> reachers(count);  // hubs reaching each node, in flood order
    std::vector<std::vector<size_t>> reached(count);    // cells each hub's flood reached
    std::vector<bool> touching(count, false);
    std::vector<size_t> stack;
    for (size_t i = 0; i < count; ++i) {
        const TubeNode& hub = nodes[i];
        if (hub.type != TubeNode::kHub || !inside(hub.x, hub.y)) continue;
        const int32_t me = static_cast<int32_t>(i);
        size_t start = indexOf(hub.x, hub.y);
        visited[start] = me;
        reached[i].push_back(start);
        stack.assign(1, start);
        while (!stack.empty()) {
            size_t c = stack.back();
            stack.pop_back();
            int cx = static_cast<int>(c % static_cast<size_t>(width));
            int cy = static_cast<int>(c / static_cast<size_t>(width));
            int32_t cNode = nodeMap[c];
            for (const SideStep& side : kSides) {
                int nx = cx + side.dx;
                int ny = cy + side.dy;
                if (!inside(nx, ny)) continue;
                size_t n = indexOf(nx, ny);
                int32_t nNode = nodeMap[n];
                bool take;
                if (cNode < 0) {
                    // A tube cell leads on only through its own opening, and the next cell must be
                    // a node or open back. Code 2 with code 3 on its right doesn't join: 3 has up
                    // and down only.
                    take = (opens(c) & side.bit) != 0 && (nNode >= 0 || (opens(n) & side.opposite) != 0);
                } else if (nNode < 0) {
                    take = (opens(n) & side.opposite) != 0;
                } else {
                    int cType = nodes[static_cast<size_t>(cNode)].type;
                    int nType = nodes[static_cast<size_t>(nNode)].type;
                    // Between neighbouring nodes no tube is needed: a slot leads to any node, a
                    // hub to a slot or pad but not straight to another hub, and a pad to none.
                    take = cType == TubeNode::kSlot || (cType == TubeNode::kHub && nType != TubeNode::kHub);
                }
                if (!take || visited[n] == me) continue;
                visited[n] = me;
                reached[i].push_back(n);
                if (nNode >= 0) {
                    if (nodes[static_cast<size_t>(nNode)].type == TubeNode::kHub) {
                        // Reaching another hub marks both and ends that branch, so the flood
                        // doesn't run on through the other hub's network.
                        touching[i] = true;
                        touching[static_cast<size_t>(nNode)] = true;
                        continue;
                    }
                    reachers[static_cast<size_t>(nNode)].push_back(me);
                }
                stack.push_back(n);
            }
        }
        // The last pass looks cells up by binary search, which needs them sorted.
        std::sort(reached[i].begin(), reached[i].end());
    }

    for (size_t k = 0; k < count; ++k) {
        if (touching[k]) joins.hubsTouch = true;
        if (nodes[k].type == TubeNode::kHub) {
            joins.hub[k] = touching[k] ? -2 : static_cast<int32_t>(k);
            continue;
        }
        const std::vector<int32_t>& hubs = reachers[k];
        if (hubs.empty()) continue;
        bool spoilt = false;
        for (int32_t h : hubs) spoilt = spoilt || touching[static_cast<size_t>(h)];
        if (spoilt) {
            joins.hub[k] = -2;
            continue;
        }
        int32_t best = -1;
        int64_t bestDistance = 0;
        for (int32_t h : hubs) {
            const TubeNode& hub = nodes[static_cast<size_t>(h)];
            int64_t dx = static_cast<int64_t>(hub.x) - nodes[k].x;
            int64_t dy = static_cast<int64_t>(hub.y) - nodes[k].y;
            int64_t d = dx * dx + dy * dy;
            // The nearest hub wins, by squared distance in 64 bits. On a tie the smaller x, then
            // the smaller y decides: for a node at (5, 5), hubs at (2, 5) and (8, 5) both give 9,
            // and (2, 5) is kept whatever their order.
            if (best < 0 || d < bestDistance) {
                best = h;
                bestDistance = d;
                continue;
            }
            const TubeNode& held = nodes[static_cast<size_t>(best)];
            if (d == bestDistance && (hub.x < held.x || (hub.x == held.x && hub.y < held.y))) best = h;
        }
        joins.hub[k] = best;
    }

    // Above, left, right, below: the side each gives and the opening the
    // neighbour's tube needs towards the pad.
    struct Look {
        int dx;
        int dy;
        int side;
        int opening;
    };
    constexpr Look kLooks[4] = {
        {0, -1, 1, kTubeDown},
        {-1, 0, 3, kTubeRight},
        {1, 0, 2, kTubeLeft},
        {0, 1, 0, kTubeUp},
    };
    for (size_t k = 0; k < count; ++k) {
        int32_t h = joins.hub[k];
        if (nodes[k].type != TubeNode::kPad || h < 0) continue;
        const std::vector<size_t>& floodCells = reached[static_cast<size_t>(h)];
        auto reachedBy = [&](size_t n) { return std::binary_search(floodCells.begin(), floodCells.end(), n); };
        int32_t found = -1;
        // A stronger test beats an earlier direction: first the hub itself next to the pad, then a
        // reached tube opening towards it, then a reached node. The four neighbours are tried with
        // one test before the next.
        for (int test = 0; test < 3 && found < 0; ++test) {
            for (const Look& look : kLooks) {
                int nx = nodes[k].x + look.dx;
                int ny = nodes[k].y + look.dy;
                if (!inside(nx, ny)) continue;
                size_t n = indexOf(nx, ny);
                bool holds = false;
                if (test == 0) holds = nodeMap[n] == h;
                if (test == 1) holds = nodeMap[n] < 0 && (opens(n) & look.opening) != 0 && reachedBy(n);
                if (test == 2) holds = nodeMap[n] >= 0 && reachedBy(n);
                if (holds) {
                    found = look.side;
                    break;
                }
            }
        }
        joins.side[k] = found;
    }
}

std::string CheckTeleporterCells(World*, const std::vector<TeleporterPiece>& pieces, int width, int height) {
    std::set<int64_t> marked;
    for (const TeleporterPiece& piece : pieces) {
        if (piece.kind < 14 || piece.kind > 16) continue;
        IPoint cell = piece.hasCell ? piece.cell : World::WorldToGrid(piece.position);
        if (cell.x < 0 || cell.x >= width || cell.y < 0 || cell.y >= height) return "a teleporter outside the grid";
        // With both coordinates in range the index is unique per cell: width 10 and cell (3, 2)
        // give 23.
        int64_t index = static_cast<int64_t>(cell.x) + static_cast<int64_t>(cell.y) * width;
        if (!marked.insert(index).second) return "two teleporters in one cell";
    }
    return "";
}
