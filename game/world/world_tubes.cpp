// Teleporter tubes: routing the tubes that join crystal slots and pads to
// their hubs (one router per physics version), switching off hubs whose
// tubes disagree with their pieces, and the derived bits and lists of a
// loaded grid.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "game/entities/pathfinder.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/levels/game_services.h"
#include "game/levels/tubes.h"
#include "game/world/bubbler.h"
#include "game/world/processor.h"
#include "game/world/world.h"

namespace {

// A tube end in a hub's, slot's or pad's cell while a routing runs.
constexpr uint8_t kTubeEnd = 64;

// One cell of a route, in grid cells, with the path finder's piece code.
struct WorldTubesStep {
    int x = 0;
    int y = 0;
    // Untranslated piece code from the path finder; TubeValue turns it into the value stored in
    // the tube layer.
    int code = 0;
};
using Route = std::vector<WorldTubesStep>;

// The tube value of a route piece.
uint8_t TubeValue(int code) {
    // The mapping is not a plain shift: code 3 gives 5 while code 4 gives 4. A code outside 1 to 6
    // gives 1, the same value Finish writes where four tubes meet.
    switch (code) {
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 5;
        case 4:
            return 4;
        case 5:
            return 6;
        case 6:
            return 7;
        default:
            return 1;
    }
}

// The cell is not checked against the grid, so callers must test InGrid before they use it as an
// index.
IPoint CellOf(const Player* object) { return World::WorldToGrid(object->position); }

bool IsHub(const Player* object) { return object && object->kind == kKindTelematic; }

// The hub nearest to the object; of equal distances the first in objects.
Telematic* NearestHub(World& world, const Player* object) {
    Telematic* best = nullptr;
    // Null comes back when objects holds no hub, or none closer than this starting bound.
    float bound = 9999999.0f;
    for (int i = 0; i < world.objects.mCount; ++i) {
        Player* other = static_cast<Player*>(world.objects[i]);
        if (!IsHub(other)) continue;
        float d = Math::Distance(object->position.x, object->position.y, other->position.x, other->position.y);
        if (d < bound) {
            bound = d;
            best = static_cast<Telematic*>(other);
        }
    }
    return best;
}

// The first hub of objects standing in the cell.
Telematic* FirstHubIn(World& world, IPoint cell) {
    for (int i = 0; i < world.objects.mCount; ++i) {
        Player* object = static_cast<Player*>(world.objects[i]);
        if (IsHub(object) && CellOf(object) == cell) return static_cast<Telematic*>(object);
    }
    return nullptr;
}

// The side of a pad its tube leaves through, from the route's first cell.
int FacingOf(IPoint pad, const WorldTubesStep& first) {
    // The column is compared first. For a pad at (5, 5), a first cell of (5, 4) gives 1, (5, 6)
    // gives 0, (4, 5) gives 3 and (6, 5) gives 2.
    if (first.x == pad.x) return first.y <= pad.y ? 1 : 0;
    return first.x < pad.x ? 3 : 2;
}

// Routes a tube from d to g inside the box of the two cells grown by one
// cell; cells outside the grid, empty cells and those extra(x, y) names are
// blocked. True with the route (from the cell after d up to g) on success.
template <class Extra>
bool RouteTube(World& world, IPoint d, IPoint g, Extra extra, Route& route) {
    // Emptied before anything can fail, so a false return leaves no steps of an earlier route
    // behind.
    route.clear();
    // For d (3, 4) and g (6, 4) the box starts at (2, 3) and is 6 by 3 cells, covering x 2 to 7
    // and y 3 to 5. The extra ring lets a route bend around an obstacle even when both ends share
    // a row.
    const int left = std::min(d.x, g.x) - 1;
    const int top = std::min(d.y, g.y) - 1;
    const int width = std::abs(d.x - g.x) + 3;
    const int height = std::abs(d.y - g.y) + 3;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> grid(cells, 0);
    for (int by = 0; by < height; ++by) {
        for (int bx = 0; bx < width; ++bx) {
            int x = left + bx;
            int y = top + by;
            // The order of the tests matters: InGrid must come first, because extra may index
            // per-cell arrays with x and y without checking them.
            bool blocked = !world.InGrid(x, y) || world.GetGrid(x, y) == 0 || extra(x, y);
            grid[static_cast<size_t>(bx) + static_cast<size_t>(by) * static_cast<size_t>(width)] = blocked ? 1 : 0;
        }
    }
    // The finder works in box coordinates, so left and top are subtracted from the ends on the way
    // in and added back to each turn on the way out. Its grid pointer borrows the local vector,
    // which must outlive the call to Go.
    Pathfinder finder;
    finder.Reset();
    finder.width = width;
    finder.height = height;
    finder.grid = grid.data();
    finder.costs = new uint32_t[cells];
    if (!finder.Go(d.x - left, d.y - top, g.x - left, g.y - top)) return false;
    route.reserve(static_cast<size_t>(finder.turns.mCount));
    for (int i = 0; i < finder.turns.mCount; ++i) {
        const Pathfinder::Turn* turn = finder.turns[i];
        route.push_back(WorldTubesStep{turn->x + left, turn->y + top, turn->kind});
    }
    return true;
}

// Writes routes into the World's tube layer, remembering ends and junctions;
// Finish shapes the junctions and clears the ends.
class TubeWriter {
public:
    explicit TubeWriter(World& world) : mWorld(world) {}

    size_t Index(int x, int y) const {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(mWorld.gridWidth);
    }

    void Write(IPoint d, IPoint g, const Route& route) {
        // The layer is created with the first route written, zeroed because 0 means no tube. If no
        // route is ever written it can stay null, which is why Finish and Run test the pointer.
        if (!mWorld.tubeMarks) {
            size_t cells = static_cast<size_t>(mWorld.gridWidth) * static_cast<size_t>(mWorld.gridHeight);
            mWorld.tubeMarks = new uint8_t[cells]();
        }
        uint8_t* tubes = mWorld.tubeMarks;
        // Both ends are marked before the route is drawn. The route's last step is g, so that step
        // meets the mark and is noted as a junction; this does no harm, because Finish zeroes the
        // ends after shaping.
        tubes[Index(d.x, d.y)] = kTubeEnd;
        tubes[Index(g.x, g.y)] = kTubeEnd;
        mEnds.push_back(d);
        mEnds.push_back(g);
        for (const WorldTubesStep& step : route) {
            uint8_t value = TubeValue(step.code);
            uint8_t& cell = tubes[Index(step.x, step.y)];
            // The first value written stays. If a cell holds 2 and another route brings 3, the
            // cell keeps 2 and is remembered, and its final shape is decided in Finish once all
            // routes are down. A cell may be remembered more than once, with the same result each
            // time.
            if (cell == 0 || cell == value)
                cell = value;
            else
                mJunctions.push_back(IPoint(step.x, step.y));
        }
    }

    // With owner, a neighbour counts only when it belongs to the junction's
    // hub.
    void Finish(const std::vector<int32_t>* owner) {
        uint8_t* tubes = mWorld.tubeMarks;
        if (!tubes) return;
        for (const IPoint& j : mJunctions) {
            size_t at = Index(j.x, j.y);
            // Only zero or non-zero matters for a neighbour, and shaping writes non-zero values
            // alone, so the order in which junctions are handled does not change the result.
            auto holds = [&](int x, int y) {
                if (!mWorld.InGrid(x, y)) return false;
                size_t n = Index(x, y);
                if (tubes[n] == 0) return false;
                return !owner || (*owner)[n] == (*owner)[at];
            };
            bool l = holds(j.x - 1, j.y);
            bool r = holds(j.x + 1, j.y);
            bool u = holds(j.x, j.y - 1);
            bool d = holds(j.x, j.y + 1);
            // Four tube neighbours give 1; with three, the value tells which side is missing: 9
            // below, 8 above, 10 right, 11 left. With fewer than three the cell keeps the value
            // first written to it.
            if (l && r && u && d)
                tubes[at] = 1;
            else if (l && r && u)
                tubes[at] = 9;
            else if (l && r && d)
                tubes[at] = 8;
            else if (l && u && d)
                tubes[at] = 10;
            else if (r && u && d)
                tubes[at] = 11;
        }
        // The ends are cleared last, since a junction right beside a hub, slot or pad must still
        // count that cell as a neighbour.
        for (const IPoint& e : mEnds) tubes[Index(e.x, e.y)] = 0;
    }

private:
    World& mWorld;
    std::vector<IPoint> mEnds;
    std::vector<IPoint> mJunctions;
};

// The action is a plain function pointer, so only lambdas without captures can be passed.
void ForEachHub(World& world, void (*action)(Telematic*)) {
    for (int i = 0; i < world.objects.mCount; ++i) {
        Player* object = static_cast<Player*>(world.objects[i]);
        if (IsHub(object)) action(static_cast<Telematic*>(object));
    }
}

// ---- physics 2 ----

struct Link {
    // One slot or pad and the hub nearest to it. The object is borrowed from the World's list, and
    // node indexes the router's mNodes.
    Player* object = nullptr;
    int32_t node = -1;
    IPoint cell;
    IPoint hubCell;
    // Set only when the final routes are written to the tube layer, not when Lay picks the link.
    bool laid = false;
    int32_t facing = 0;
    // The current proposal. While the link is entered in mClaims this must not change, because
    // Leave walks it to find the entries to remove.
    Route tentative;
    Route laidRoute;
    bool routed = false;
    // True while the link has a tentative route and has not been laid. A link that loses its route
    // to another hub's tube also stops waiting.
    bool waiting = false;
};

// Greedy router that keeps the tubes of different hubs apart. Every link first gets a tentative
// route; the shortest is laid, its cells become property of its hub, and links of other hubs whose
// proposals crossed those cells are routed again. At the end the finished tube layer, not the list
// of links, decides which hub each piece belongs to.
class Router2 {
public:
    explicit Router2(World& world) : mWorld(world), mWriter(world) {}

    void Run();

private:
    size_t Index(int x, int y) const { return mWriter.Index(x, y); }
    size_t Index(IPoint c) const { return Index(c.x, c.y); }
    int NodeType(int32_t node) const { return mNodes[static_cast<size_t>(node)].type; }
    bool RouteLink(Link& link);
    void Enter(int32_t index);
    void Leave(int32_t index);
    void Claim(size_t cell, size_t hub, std::vector<size_t>& fresh);
    void Lay(int32_t index);

    World& mWorld;
    TubeWriter mWriter;
    std::vector<TubeNode> mNodes;
    // Runs parallel to mNodes: the same index gives the node and its object.
    std::vector<Player*> mNodeObjects;
    // Node index per cell, or -1. When pieces share a cell the last node wins, so a pad hides a
    // slot and a slot hides a hub.
    std::vector<int32_t> mNodeOfCell;
    std::vector<Link> mLinks;
    // Per cell, the cell index of the hub that owns it, or -1 while free. This is not a node
    // index, so the two must not be compared with each other.
    std::vector<int32_t> mOwner;
    // For each cell, the links whose tentative route uses it. Lay looks up newly taken cells here
    // to find the links it has to route again.
    std::map<size_t, std::set<int32_t>> mClaims;
    TubeJoins mAdjacency;
};

bool Router2::RouteLink(Link& link) {
    link.tentative.clear();
    const IPoint d = link.cell;
    const IPoint g = link.hubCell;
    const size_t dIndex = Index(d);
    const size_t h = Index(g);
    const int32_t hubValue = static_cast<int32_t>(h);
    const int32_t n = mNodeOfCell[h];
    int32_t adjacent = mAdjacency.hub[static_cast<size_t>(link.node)];
    // A piece already joined to something else by position alone cannot be given a tube to this
    // hub; only -1 or this hub's own node passes.
    if (adjacent != -1 && adjacent != n) return false;
    if (mOwner[dIndex] != -1 && mOwner[dIndex] != hubValue) return false;
    int hubsBeside = 0;
    static constexpr int kSideX[4] = {-1, 1, 0, 0};
    static constexpr int kSideY[4] = {0, 0, -1, 1};
    for (int s = 0; s < 4; ++s) {
        int x = d.x + kSideX[s];
        int y = d.y + kSideY[s];
        if (!mWorld.InGrid(x, y)) continue;
        int32_t node = mNodeOfCell[Index(x, y)];
        if (node >= 0 && NodeType(node) == TubeNode::kHub) ++hubsBeside;
    }
    // A piece with two hubs beside it is refused even if one of them is the hub it wants, as it
    // would touch both.
    if (hubsBeside > 1) return false;
    // Other pieces block the way, except slots that are unjoined or joined to this same hub, which
    // a tube may run through. The two ends are exempt from that test. Cells owned by another hub
    // are blocked as well.
    auto extra = [&](int x, int y) {
        size_t c = Index(x, y);
        int32_t node = mNodeOfCell[c];
        if (node >= 0 && c != h && c != dIndex) {
            int32_t joined = mAdjacency.hub[static_cast<size_t>(node)];
            bool passable = NodeType(node) == TubeNode::kSlot && (joined == -1 || joined == n);
            if (!passable) return true;
        }
        return mOwner[c] != -1 && mOwner[c] != hubValue;
    };
    Route route;
    // An empty route counts as a failure, so a link that waits has at least one step and Run can
    // take the front of a laid route.
    if (!RouteTube(mWorld, d, g, extra, route) || route.empty()) return false;
    link.tentative = std::move(route);
    return true;
}

// The link's own cell is entered separately because the route starts with the cell after it.
void Router2::Enter(int32_t index) {
    const Link& link = mLinks[static_cast<size_t>(index)];
    mClaims[Index(link.cell)].insert(index);
    for (const WorldTubesStep& step : link.tentative) mClaims[Index(step.x, step.y)].insert(index);
}

// Must run before RouteLink replaces the tentative route, or the old entries would stay in
// mClaims.
void Router2::Leave(int32_t index) {
    const Link& link = mLinks[static_cast<size_t>(index)];
    auto drop = [&](size_t cell) {
        auto found = mClaims.find(cell);
        if (found == mClaims.end()) return;
        found->second.erase(index);
        if (found->second.empty()) mClaims.erase(found);
    };
    drop(Index(link.cell));
    for (const WorldTubesStep& step : link.tentative) drop(Index(step.x, step.y));
}

// Takes a cell for a hub, given by its cell index, and appends cells that were free until now to
// fresh. If the cell holds a slot, ownership spreads through touching slots. With slots at (4, 2)
// and (5, 2) and pads at (6, 2) and (7, 2), claiming (4, 2) also takes (5, 2) and (6, 2), but
// stops there, because a pad is taken without being spread from.
void Router2::Claim(size_t cell, size_t hub, std::vector<size_t>& fresh) {
    const int32_t owner = static_cast<int32_t>(hub);
    if (mOwner[cell] == -1) fresh.push_back(cell);
    mOwner[cell] = owner;
    int32_t node = mNodeOfCell[cell];
    if (node < 0 || NodeType(node) != TubeNode::kSlot) return;
    std::vector<size_t> stack(1, cell);
    static constexpr int kSideX[4] = {-1, 1, 0, 0};
    static constexpr int kSideY[4] = {0, 0, -1, 1};
    while (!stack.empty()) {
        size_t c = stack.back();
        stack.pop_back();
        // Reverses Index: in a grid 20 cells wide, index 45 is x 5, y 2.
        int cx = static_cast<int>(c % static_cast<size_t>(mWorld.gridWidth));
        int cy = static_cast<int>(c / static_cast<size_t>(mWorld.gridWidth));
        for (int s = 0; s < 4; ++s) {
            int x = cx + kSideX[s];
            int y = cy + kSideY[s];
            if (!mWorld.InGrid(x, y)) continue;
            size_t next = Index(x, y);
            int32_t other = mNodeOfCell[next];
            if (other < 0 || NodeType(other) == TubeNode::kHub || mOwner[next] != -1) continue;
            mOwner[next] = owner;
            fresh.push_back(next);
            if (NodeType(other) == TubeNode::kSlot) stack.push_back(next);
        }
    }
}

void Router2::Lay(int32_t index) {
    Link& link = mLinks[static_cast<size_t>(index)];
    link.waiting = false;
    // The link leaves the claims before they are searched below, so a laid link is not routed
    // again.
    Leave(index);
    link.laidRoute = link.tentative;
    const size_t h = Index(link.hubCell);
    std::vector<size_t> fresh;
    Claim(Index(link.cell), h, fresh);
    // The hub's cell is owned but not added to fresh: a hub already blocks the routes of other
    // hubs, so none of them needs a new route because of it.
    mOwner[h] = static_cast<int32_t>(h);
    for (const WorldTubesStep& step : link.laidRoute) {
        size_t c = Index(step.x, step.y);
        if (c != h) Claim(c, h, fresh);
    }
    // The links are gathered before any is rerouted, because Leave and Enter change mClaims. The
    // set also makes sure that a link crossing several fresh cells is rerouted once, in index
    // order.
    std::set<int32_t> affected;
    for (size_t cell : fresh) {
        auto found = mClaims.find(cell);
        if (found == mClaims.end()) continue;
        for (int32_t other : found->second)
            if (Index(mLinks[static_cast<size_t>(other)].hubCell) != h) affected.insert(other);
    }
    for (int32_t other : affected) {
        Link& again = mLinks[static_cast<size_t>(other)];
        if (again.routed) Leave(other);
        if (RouteLink(again)) {
            again.routed = true;
            Enter(other);
        } else {
            // With no route left the link holds no claims, so later calls of Lay cannot find it
            // and it stays unlaid.
            again.routed = false;
            again.waiting = false;
        }
    }
}

void Router2::Run() {
    World& world = mWorld;
    const size_t cells = static_cast<size_t>(world.gridWidth) * static_cast<size_t>(world.gridHeight);

    // 1. Nodes: hubs, then slots, then pads, each in objects order.
    for (int kind = kKindTelematic; kind <= kKindTelepad; ++kind) {
        for (int i = 0; i < world.objects.mCount; ++i) {
            Player* object = static_cast<Player*>(world.objects[i]);
            if (!object || object->kind != kind) continue;
            IPoint c = CellOf(object);
            if (!world.InGrid(c.x, c.y)) continue;
            TubeNode node;
            node.x = c.x;
            node.y = c.y;
            node.type = static_cast<int8_t>(kind - kKindTelematic);
            mNodes.push_back(node);
            mNodeObjects.push_back(object);
        }
    }
    mNodeOfCell.assign(cells, -1);
    for (size_t i = 0; i < mNodes.size(); ++i) mNodeOfCell[Index(mNodes[i].x, mNodes[i].y)] = static_cast<int32_t>(i);
    for (int i = 0; i < world.objects.mCount; ++i) {
        Player* object = static_cast<Player*>(world.objects[i]);
        if (!object || (object->kind != kKindTelematicSlot && object->kind != kKindTelepad)) continue;
        Telematic* hub = NearestHub(world, object);
        if (!hub) continue;
        Link link;
        link.object = object;
        link.cell = CellOf(object);
        link.hubCell = CellOf(hub);
        // With both cells inside the grid, the piece got a node above, so link.node is not -1 and
        // can be used as an index without a check.
        if (!world.InGrid(link.cell.x, link.cell.y) || !world.InGrid(link.hubCell.x, link.hubCell.y)) continue;
        link.node = mNodeOfCell[Index(link.cell)];
        mLinks.push_back(std::move(link));
    }
    // No tube layer is passed, so mAdjacency holds what the pieces join without tubes. RouteLink
    // reads it and needs it filled first.
    FollowTubes(world.gridWidth, world.gridHeight, nullptr, mNodes, mAdjacency);

    // 2, 3. No owners yet; a first tentative route for every link.
    mOwner.assign(cells, -1);
    for (size_t i = 0; i < mLinks.size(); ++i) {
        Link& link = mLinks[i];
        link.routed = RouteLink(link);
        if (link.routed) {
            link.waiting = true;
            Enter(static_cast<int32_t>(i));
        }
    }

    // 4. Lay the waiting link with the shortest tentative route, again and
    // again.
    for (;;) {
        int32_t chosen = -1;
        for (size_t i = 0; i < mLinks.size(); ++i) {
            if (!mLinks[i].waiting) continue;
            if (chosen < 0 || mLinks[i].tentative.size() < mLinks[static_cast<size_t>(chosen)].tentative.size())
                chosen = static_cast<int32_t>(i);
        }
        if (chosen < 0) break;
        Lay(chosen);
    }

    // 5, 6. The laid routes into the tube layer; junctions, ends, nodes.
    for (Link& link : mLinks) {
        if (link.laidRoute.empty()) continue;
        mWriter.Write(link.cell, link.hubCell, link.laidRoute);
        link.laid = true;
        link.facing = FacingOf(link.cell, link.laidRoute.front());
    }
    // The owners are passed so that tubes of two hubs running side by side are not shaped into a
    // common junction.
    mWriter.Finish(&mOwner);
    // Also clears slots that a route passes through without ending there. It has to follow Finish,
    // which counts those cells as neighbours.
    if (world.tubeMarks)
        for (const TubeNode& node : mNodes) world.tubeMarks[Index(node.x, node.y)] = 0;

    // 7, 8. What the laid tubes join decides.
    TubeJoins joins;
    FollowTubes(world.gridWidth, world.gridHeight, world.tubeMarks, mNodes, joins);
    ForEachHub(world, [](Telematic* hub) {
        hub->pads.Clear();
        hub->neededCrystals = 0;
    });

    // 9. Each slot and pad to its hub.
    for (Link& link : mLinks) {
        // The joined hub can differ from the nearest hub the link was built for, and a link that
        // was never laid can still be joined through neighbouring pieces.
        const int32_t j = joins.hub[static_cast<size_t>(link.node)];
        const bool isPad = link.object->kind == kKindTelepad;
        Telepad* pad = isPad ? static_cast<Telepad*>(link.object) : nullptr;
        if (j >= 0 && NodeType(j) == TubeNode::kHub) {
            Telematic* hub = static_cast<Telematic*>(mNodeObjects[static_cast<size_t>(j)]);
            IPoint hubCell(mNodes[static_cast<size_t>(j)].x, mNodes[static_cast<size_t>(j)].y);
            if (!isPad) {
                static_cast<Telematic_Slot*>(link.object)->hubCell = hubCell;
                ++hub->neededCrystals;
                continue;
            }
            // The route's own direction is used only if the tube leads to the hub the pad really
            // joined; otherwise the side found by FollowTubes is taken.
            if (link.laid && hubCell == link.hubCell) {
                pad->facing = link.facing;
            } else {
                // A pad joined to a hub always has a side; a piece sharing its
                // cell with another has none and faces down.
                int32_t side = joins.side[static_cast<size_t>(link.node)];
                pad->facing = side >= 0 ? side : 0;
            }
            pad->hubCell = hubCell;
            hub->pads.Add(pad);
        } else if (j == -1) {
            if (!isPad) continue;
            pad->facing = 0;
            // An unjoined pad is still listed with its nearest hub. SwitchOffBrokenTeleporters
            // then finds a listed pad that no tube reaches and switches that hub off.
            if (Telematic* hub = FirstHubIn(world, link.hubCell)) hub->pads.Add(pad);
        } else if (isPad) {
            pad->facing = 0;
        }
    }

    // 10, 11.
    ForEachHub(world, [](Telematic* hub) { hub->SortTelepads(); });
    world.SwitchOffBrokenTeleporters();
}

}  // namespace

void World::ConnectTeleporters() {
    if (physics >= 2) {
        ConnectTeleporters2();
        return;
    }
    // The older physics has no owners: each piece is routed to its nearest hub in objects order,
    // and tubes of different hubs may share cells.
    ForEachHub(*this, [](Telematic* hub) { hub->pads.Clear(); });
    TubeWriter writer(*this);
    Route route;
    for (int i = 0; i < objects.mCount; ++i) {
        Player* object = static_cast<Player*>(objects[i]);
        if (!object || (object->kind != kKindTelematicSlot && object->kind != kKindTelepad)) continue;
        Telematic* hub = NearestHub(*this, object);
        if (!hub) continue;
        const bool isPad = object->kind == kKindTelepad;
        // Listed before routing, so a pad whose route fails still belongs to its nearest hub.
        if (isPad) hub->pads.Add(static_cast<Telepad*>(object));
        IPoint d = CellOf(object);
        IPoint g = CellOf(hub);
        if (!InGrid(d.x, d.y) || !InGrid(g.x, g.y)) continue;
        if (!RouteTube(
                *this, d, g, [](int, int) { return false; }, route))
            continue;
        writer.Write(d, g, route);
        if (isPad) {
            Telepad* pad = static_cast<Telepad*>(object);
            pad->hubCell = g;
            // A pad in its hub's own cell has no route to face along.
            if (!route.empty()) pad->facing = FacingOf(d, route.front());
        } else {
            static_cast<Telematic_Slot*>(object)->hubCell = g;
        }
    }
    // Without owners any neighbouring tube counts for a junction, whichever hub it leads to.
    writer.Finish(nullptr);
    ForEachHub(*this, [](Telematic* hub) { hub->SortTelepads(); });
    ForEachHub(*this, [](Telematic* hub) { hub->neededCrystals = 0; });
    for (int i = 0; i < objects.mCount; ++i) {
        Player* object = static_cast<Player*>(objects[i]);
        if (!object || object->kind != kKindTelematicSlot) continue;
        // Counted from the stored hub cell rather than while routing, so a slot without a route
        // still counts if its hub cell already names a hub. If two hubs share a cell, the first
        // gets the crystal.
        if (Telematic* hub = FirstHubIn(*this, static_cast<Telematic_Slot*>(object)->hubCell)) ++hub->neededCrystals;
    }
}

void World::ConnectTeleporters2() {
    // A new router for each call, because Run appends to its lists without emptying them first.
    Router2 router(*this);
    router.Run();
}

int32_t World::SwitchOffBrokenTeleporters() {
    // Reset before the early returns, so the stored count matches the returned one. Hubs are only
    // ever switched off here; none is switched back on.
    teleportersOff = 0;
    if (physics < 2) return 0;
    std::vector<TubeNode> nodes;
    std::vector<Player*> nodeObjects;
    std::map<size_t, int32_t> nodeAt;  // cell index -> node
    auto indexOf = [&](IPoint c) {
        return static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(gridWidth);
    };
    for (int i = 0; i < objects.mCount; ++i) {
        Player* object = static_cast<Player*>(objects[i]);
        if (!object || object->kind < kKindTelematic || object->kind > kKindTelepad) continue;
        IPoint c = CellOf(object);
        // The first piece in objects order represents its cell; later pieces in the same cell get
        // no node.
        if (!InGrid(c.x, c.y) || nodeAt.count(indexOf(c))) continue;
        nodeAt[indexOf(c)] = static_cast<int32_t>(nodes.size());
        TubeNode node;
        node.x = c.x;
        node.y = c.y;
        node.type = static_cast<int8_t>(object->kind - kKindTelematic);
        nodes.push_back(node);
        nodeObjects.push_back(object);
    }
    if (nodes.empty()) return 0;
    TubeJoins joins;
    FollowTubes(gridWidth, gridHeight, tubeMarks, nodes, joins);
    auto nodeIn = [&](IPoint c) -> int32_t {
        if (!InGrid(c.x, c.y)) return -1;
        auto found = nodeAt.find(indexOf(c));
        return found == nodeAt.end() ? -1 : found->second;
    };
    const size_t count = nodes.size();

    // Which hub lists each pad.
    std::vector<int32_t> owner(count, -1);
    for (size_t k = 0; k < count; ++k) {
        if (nodes[k].type != TubeNode::kHub) continue;
        Telematic* hub = static_cast<Telematic*>(nodeObjects[k]);
        for (int p = 0; p < hub->pads.mCount; ++p) {
            int32_t node = hub->pads[p] ? nodeIn(CellOf(hub->pads[p])) : -1;
            if (node >= 0) owner[static_cast<size_t>(node)] = static_cast<int32_t>(k);
        }
    }
    // The hub node in a piece's hub cell; (0, 0) names a hub only when the
    // tubes agree.
    auto hubIn = [&](IPoint c, int32_t joined) -> int32_t {
        int32_t node = nodeIn(c);
        if (node < 0 || nodes[static_cast<size_t>(node)].type != TubeNode::kHub) return -1;
        if (c.x == 0 && c.y == 0 && joined != node) return -1;
        return node;
    };
    std::vector<bool> broken(count, false);
    std::vector<int32_t> slots(count, 0);
    // Negative values such as -1 and -2 name no hub and are ignored, so callers can pass any
    // result straight in.
    auto breakHub = [&](int32_t node) {
        if (node >= 0) broken[static_cast<size_t>(node)] = true;
    };
    for (size_t k = 0; k < count; ++k) {
        const int32_t joined = joins.hub[k];
        switch (nodes[k].type) {
            case TubeNode::kHub:
                if (joined == -2) broken[k] = true;
                break;
            case TubeNode::kSlot: {
                if (joined == -2) break;
                int32_t g = hubIn(static_cast<Telematic_Slot*>(nodeObjects[k])->hubCell, joined);
                // If the tubes lead to node 1 but the slot names node 0, both hubs are marked, as
                // it is unclear which of them is right.
                if (joined != g) {
                    breakHub(joined);
                    breakHub(g);
                }
                if (joined >= 0) ++slots[static_cast<size_t>(joined)];
                break;
            }
            default: {
                // For a pad three sources must agree: the tubes, its hub cell and the hub that
                // lists it. With joined 2, c 2 and o -1, hub 2 is marked because it does not list
                // the pad. A pad that none of the three ties to a hub marks nothing.
                if (joined == -2) break;
                int32_t c = hubIn(static_cast<Telepad*>(nodeObjects[k])->hubCell, joined);
                int32_t o = owner[k];
                if (joined == -1) {
                    breakHub(c);
                    breakHub(o);
                } else if (joined != c || joined != o) {
                    breakHub(joined);
                    breakHub(o);
                    breakHub(c);
                }
                break;
            }
        }
    }
    for (size_t k = 0; k < count; ++k) {
        if (nodes[k].type != TubeNode::kHub) continue;
        // A hub that needs 3 crystals while tubes reach only 2 slots is broken too. This waits
        // until every slot has been counted.
        if (slots[k] != static_cast<Telematic*>(nodeObjects[k])->neededCrystals) broken[k] = true;
    }
    // Marks are gathered first and applied here, so a hub with several faults is counted once.
    for (size_t k = 0; k < count; ++k) {
        if (!broken[k]) continue;
        Telematic* hub = static_cast<Telematic*>(nodeObjects[k]);
        hub->on = false;
        hub->broken = true;
        ++teleportersOff;
    }
    // Walks objects instead of nodes, so pads that share a cell with another piece are also
    // disabled.
    for (int i = 0; i < objects.mCount; ++i) {
        Player* object = static_cast<Player*>(objects[i]);
        if (!object || object->kind != kKindTelepad) continue;
        Telepad* pad = static_cast<Telepad*>(object);
        if (pad->hubCell.x == 0 && pad->hubCell.y == 0) continue;
        int32_t node = nodeIn(pad->hubCell);
        if (node >= 0 && nodes[static_cast<size_t>(node)].type == TubeNode::kHub && broken[static_cast<size_t>(node)])
            pad->enabled = false;
    }
    return teleportersOff;
}

// Rebuilds the lists derived from the cells, so the grid and keyLayer must be loaded first. With
// areasPresent the door cells are not collected here.
void World::SetUpLoadedGrid(bool areasPresent) {
    computerDoors.Reset();
    virusDoors.Reset();
    // The list holds owned pointers, so the points are deleted before Clear drops them.
    for (int i = 0; i < bossBlocks.mCount; ++i) delete bossBlocks.mItems[i];
    bossBlocks.Clear();
    for (int i = 0; i < coinBlocks.mCount; ++i) delete coinBlocks.mItems[i];
    coinBlocks.Clear();
    const uint32_t kPainted = 0x800000u;
    const uint32_t kPadMarkMask = 0x3Fu << 17;
    for (int x = 0; x < gridWidth; ++x) {
        for (int y = 0; y < gridHeight; ++y) {
            uint32_t* word = GetGridPtr(x, y);
            const int t = static_cast<int>(*word & kCellCodeMask);
            const size_t index = CellIndex(x, y);
            // The key layer may be shorter than the grid; a cell beyond its end counts as having
            // no key.
            const int k = index < keyLayer.size() ? keyLayer[index] : 0;
            if (!areasPresent && k == 0 && (t == 0x31 || t == 0x20)) {
                (t == 0x31 ? virusDoors : computerDoors).Add(static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f);
                continue;
            }
            if (t == 0x25 && k == 0) {
                bossBlocks.Add(new IPoint(x, y));
                continue;
            }
            if ((t == 0x3B || t == 0x3C) && k != 0) BeltsFor(k, true);
            if (t == 0x36 || t == 0x37 || t == 0x3B || t == 0x3C || t == 0x3D || t == 0x3F || t == 0x40)
                *word |= kCellActive;
            // Only the top cell of a vertical run gets 1 in bits 17 to 22: for a run at y 4 to 6
            // that is y 4. A run starting at y 0 is marked only from physics 2 on.
            if (t == 0x3D && (y > 0 ? GetGrid(x, y - 1) != 0x3D : physics >= 2))
                *word = (*word & ~kPadMarkMask) | (1u << 17);
            if (t == kTileGoo && GetGrid(x, y + 1) != kTileGoo && (*word & kPainted)) {
                const int paint = static_cast<int>((*word >> 7) & 0x1FFu);
                if (paint >= 188 && paint <= 281) {
                    // Paints 188 to 234 give variant 0, and 235 to 281 give variant 1.
                    const int variant = paint >= 235 ? 1 : 0;
                    // Drawn before the bucket is known, so the number of random draws does not
                    // depend on whether the bubbler is kept. Moving it would shift later values
                    // from gRand.
                    const int countdown = gRand.Get(100);
                    // Finds the topmost goo row of the column from row 1 down, even if a gap lies
                    // between. With goo at row 3 and rows 7 to 9, x 2 and y 9, r is 3 and the area
                    // starts at (80, 120), 40 wide and 6 * 40 + 20 = 260 high.
                    int r = 0;
                    for (int row = 1; row <= y; ++row) {
                        if (GetGrid(x, row) == kTileGoo) {
                            r = row;
                            break;
                        }
                    }
                    KespRect area(static_cast<float>(x * 40), static_cast<float>(r * 40), 40.0f,
                                  static_cast<float>((y - r) * 40 + 20));
                    auto* bubbler = new Bubbler();
                    bubbler->point = GridToWorld(x, y);
                    bubbler->area = area;
                    bubbler->bubbleKind = variant;
                    bubbler->countdown = countdown;
                    // One bucket covers 30 by 25 cells, so cell (65, 30) falls in bucket (2, 1).
                    // Without a bucket nobody would hold the bubbler, so it is deleted.
                    PointerList<Processor*>* bucket = GetSuperGrid(x / 30, y / 25);
                    if (bucket)
                        bucket->Add(bubbler);
                    else
                        delete bubbler;
                }
            }
            if (t == 0x3A) coinBlocks.Add(new IPoint(x, y));
        }
    }
    // The doors were added as single cells above, so merging them waits until the whole grid has
    // been scanned.
    if (!areasPresent) {
        computerDoors.Consolidate();
        virusDoors.Consolidate();
    }
}
