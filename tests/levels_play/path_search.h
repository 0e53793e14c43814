#pragma once
// A path search over a loaded level's cells from the robot's cell to the
// goal's, with the measured reach. The robot occupies one cell. States are a
// cell and the apps held; a standing state walks, jumps and fires rockets,
// an air state falls straight down. Pickups are collected in the cell they
// stand in (deleting pickups take their app back). Doors that open for good
// (boss blocks, computer doors, coin blocks, bricks broken by a helmeted up
// rocket, teleporter hubs switched on by a crystal brought to their slot)
// open between rounds of the search, once a round reached what opens them;
// the search repeats until nothing more opens. A pad of a hub that is on
// leads to every other pad of the hub (stepping on again goes round them).

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/entities/pickup.h"
#include "game/entities/player.h"
#include "game/entities/robot.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/world/world.h"
#include "tests/levels_play/reach.h"

namespace play {

struct SearchResult {
    bool reached = false;
    int rounds = 0;
    std::vector<IPoint> path;  // the cells from the robot to the goal when reached
    std::string why;           // what was reachable when not reached
};

class PathSearch {
public:
    PathSearch(World& world, const Reach& reach) : mWorld(world), mReach(reach) { Collect(); }

    SearchResult Run() {
        SearchResult result;
        for (int round = 1; round <= 64; ++round) {
            result.rounds = round;
            if (Round()) {
                result.reached = true;
                result.path = Path();
                return result;
            }
            if (!OpenDoors()) break;
        }
        int best = 0;
        for (const auto& entry : mFrom) best = std::max(best, Cell(entry.first).x);
        result.why = std::to_string(mFrom.size()) + " states reached, rightmost column " + std::to_string(best);
        result.why += "; reached cells are '+':\n" + Picture();
        return result;
    }

    IPoint start;
    IPoint goal;

    // The grid as text: '#' blocked, '~' deadly, '+' reached, 'R' and 'N'.
    std::string Picture() const {
        std::set<int> reached;
        for (const auto& entry : mFrom) reached.insert(Index(entry.first));
        std::string text;
        for (int y = 0; y < mWorld.gridHeight; ++y) {
            for (int x = 0; x < mWorld.gridWidth; ++x) {
                char ch = '.';
                if (mWorld.IsBlocked(x, y, true) && !mOpen[static_cast<size_t>(x + y * mWorld.gridWidth)]) ch = '#';
                if (Deadly(x, y, 0)) ch = '~';
                if (reached.count(x + y * mWorld.gridWidth)) ch = '+';
                if (x == start.x && y == start.y) ch = 'R';
                if (x == goal.x && y == goal.y) ch = 'N';
                text += ch;
            }
            text += '\n';
        }
        return text;
    }

private:
    enum : int { kTileGoo = 2, kTileBrick = 3, kTileComputerDoor = 32, kTileBossBlock = 37, kTileCoinBlock = 58 };

    struct Thing {
        IPoint cell;
        int kind = 0;
        int type = 0;
        IPoint hub;  // slots and pads
    };
    // A quantum crystal carried, beside the apps.
    static constexpr int kCrystal = kAppCount;

    using State = uint64_t;  // cell index << 16 | apps
    static State Make(int index, uint32_t apps) { return (static_cast<uint64_t>(index) << 16) | apps; }
    int Index(State s) const { return static_cast<int>(s >> 16); }
    uint32_t Apps(State s) const { return static_cast<uint32_t>(s & 0xffffu); }
    IPoint Cell(State s) const { return IPoint(Index(s) % mWorld.gridWidth, Index(s) / mWorld.gridWidth); }
    static bool Has(uint32_t apps, int app) { return (apps >> app) & 1u; }

    void Collect() {
        start = World::WorldToGrid(mWorld.robot->position);
        goal = World::WorldToGrid(mWorld.nubbo->position);
        for (int i = 0; i < mWorld.objects.mCount; ++i) {
            Player* p = static_cast<Player*>(mWorld.objects[i]);
            if (!p || p == mWorld.robot || p == mWorld.nubbo) continue;
            Thing t;
            t.cell = World::WorldToGrid(p->position);
            t.kind = p->kind;
            if (p->kind == kKindPickup) t.type = static_cast<Pickup*>(p)->type;
            if (p->kind == kKindTelematicSlot) t.hub = static_cast<Telematic_Slot*>(p)->hubCell;
            if (p->kind == kKindTelepad) t.hub = static_cast<Telepad*>(p)->hubCell;
            mThings.push_back(t);
        }
        mOpen.assign(static_cast<size_t>(mWorld.gridWidth) * static_cast<size_t>(mWorld.gridHeight), false);
        for (const Thing& t : mThings) {
            if (t.kind == kKindPickup && mWorld.InGrid(t.cell.x, t.cell.y)) mPickupAt[CellIndex(t.cell)] = t.type;
        }
    }

    int CellIndex(IPoint c) const { return c.x + c.y * mWorld.gridWidth; }
    int Code(int x, int y) const { return static_cast<int>(*mWorld.GetGridPtr(x, y) & kCellCodeMask); }

    // A closed door of the apps' keycards opens when walked into.
    bool Open(int x, int y, uint32_t apps) const {
        int code = Code(x, y);
        if (mOpen[static_cast<size_t>(x + y * mWorld.gridWidth)]) return true;
        if (code == 14 || code == 15) return Has(apps, kAppRedKey);
        if (code == 16 || code == 17) return Has(apps, kAppGreenKey);
        if (code == 18 || code == 19) return Has(apps, kAppBlueKey);
        return false;
    }
    bool Deadly(int x, int y, uint32_t apps) const {
        int code = Code(x, y);
        return code == kTileGoo || code == 68 || (code == 69 && !Has(apps, kAppHelmet));
    }
    // The robot may be in the cell.
    bool Free(int x, int y, uint32_t apps) const {
        if (!mWorld.InGrid(x, y)) return false;
        if (Deadly(x, y, apps)) return false;
        return !mWorld.IsBlocked(x, y, true) || Open(x, y, apps);
    }
    // The cell holds up a robot above it.
    bool Ground(int x, int y, uint32_t apps) const {
        if (!mWorld.InGrid(x, y)) return false;
        if (Code(x, y) == kTileGoo) return false;
        return mWorld.IsBlockedY(x, y, 0.0f, true) && !Open(x, y, apps);
    }
    bool Standing(int x, int y, uint32_t apps) const { return Free(x, y, apps) && Ground(x, y + 1, apps); }

    // Enters a cell: pickups change the apps.
    uint32_t Enter(int x, int y, uint32_t apps) const {
        auto it = mPickupAt.find(x + y * mWorld.gridWidth);
        if (it == mPickupAt.end()) return apps;
        static const int kAppOfType[] = {kAppJump,     kAppJumpAddon,    kAppDefense,  kAppZoom,
                                         kAppLaunch,   kAppDefenseAddon, kAppHelmet,   kAppRedKey,
                                         kAppGreenKey, kAppBlueKey,      kAppExplozor, kAppHaxxor};
        int type = it->second;
        if (type >= 0 && type < 12) return apps | (1u << kAppOfType[type]);
        if (type == 13) return apps | (1u << kCrystal);
        if (type == 15) return apps & ~(1u << kAppDefense);
        if (type == 16) return apps & ~(1u << kAppLaunch);
        if (type == 17) return apps & ~(1u << kAppHelmet);
        return apps;
    }

    void Push(State from, int x, int y, uint32_t apps) {
        uint32_t now = Enter(x, y, apps);
        State s = Make(x + y * mWorld.gridWidth, now);
        if (mFrom.count(s)) return;
        mFrom[s] = from;
        mQueue.push_back(s);
    }

    bool ColumnFree(int x, int yTop, int yBottom, uint32_t apps) const {
        for (int y = yTop; y <= yBottom; ++y) {
            if (!Free(x, y, apps)) return false;
        }
        return true;
    }
    bool RowFree(int y, int x0, int x1, uint32_t apps) const {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
            if (!Free(x, y, apps)) return false;
        }
        return true;
    }

    void Moves(State s) {
        IPoint c = Cell(s);
        uint32_t apps = Apps(s);
        for (const Thing& pad : mThings) {
            if (pad.kind != kKindTelepad || pad.cell.x != c.x || pad.cell.y != c.y) continue;
            if (!mHubsOn.count(CellIndex(pad.hub))) continue;
            for (const Thing& other : mThings) {
                if (other.kind == kKindTelepad && &other != &pad && other.hub.x == pad.hub.x &&
                    other.hub.y == pad.hub.y) {
                    Push(s, other.cell.x, other.cell.y, apps);
                }
            }
        }
        if (!Standing(c.x, c.y, apps)) {
            if (Free(c.x, c.y + 1, apps)) Push(s, c.x, c.y + 1, apps);
            return;
        }
        for (int d : {-1, 1}) {
            if (Free(c.x + d, c.y, apps)) Push(s, c.x + d, c.y, apps);
        }
        if (Has(apps, kAppJump)) {
            int a = Has(apps, kAppJumpAddon) ? 1 : 0;
            for (int up = 0; up <= mReach.jumpHeight[a]; ++up) {
                int ty = c.y - up;
                if (!ColumnFree(c.x, ty, c.y, apps)) break;
                for (int d : {-1, 1}) {
                    for (int dx = 1; dx <= mReach.jumpWidth[a][static_cast<size_t>(up)] + 1; ++dx) {
                        int tx = c.x + d * dx;
                        if (!Free(tx, ty, apps)) break;
                        // Over a gap of dx - 1 cells the arc passes the row above.
                        if (dx >= 3 && !Free(tx - d, ty - 1, apps)) break;
                        Push(s, tx, ty, apps);
                    }
                }
            }
            if (Has(apps, kAppZoom) && Free(c.x, c.y - 1, apps)) {
                for (int d : {-1, 1}) {
                    for (int k = 1; k <= mReach.rocketJumpSide + 1; ++k) {
                        int tx = c.x + d * k;
                        if (!Free(tx, c.y - 1, apps)) break;
                        Push(s, tx, c.y - 1, apps);
                    }
                }
            }
        }
        if (Has(apps, kAppLaunch)) {
            for (int k = 1; k <= mReach.rocketUp; ++k) {
                int ty = c.y - k;
                if (!Free(c.x, ty, apps)) {
                    if (Has(apps, kAppHelmet)) mBumps.insert(CellIndex(IPoint(c.x, ty)));
                    break;
                }
                Push(s, c.x, ty, apps);
                for (int d : {-1, 1}) {
                    if (Free(c.x + d, ty, apps)) Push(s, c.x + d, ty, apps);
                }
            }
        }
    }

    // One search with the doors opened so far; true when the goal is reached.
    bool Round() {
        mFrom.clear();
        mQueue.clear();
        mBumps.clear();
        mEnd = 0;
        Push(0, start.x, start.y, 0);
        while (!mQueue.empty()) {
            State s = mQueue.front();
            mQueue.pop_front();
            IPoint c = Cell(s);
            if (c.x == goal.x && c.y == goal.y) {
                mEnd = s;
                return true;
            }
            Moves(s);
        }
        return false;
    }

    std::vector<IPoint> Path() const {
        std::vector<IPoint> path;
        State s = mEnd;
        for (;;) {
            path.push_back(Cell(s));
            auto it = mFrom.find(s);
            if (it == mFrom.end() || it->second == 0) break;
            s = it->second;
        }
        std::reverse(path.begin(), path.end());
        return path;
    }

    // The connected cells of a code around a cell.
    std::vector<IPoint> Region(IPoint c, int code) const {
        std::vector<IPoint> region;
        std::set<int> seen;
        std::deque<IPoint> todo{c};
        while (!todo.empty()) {
            IPoint p = todo.front();
            todo.pop_front();
            if (!mWorld.InGrid(p.x, p.y) || Code(p.x, p.y) != code || !seen.insert(CellIndex(p)).second) continue;
            region.push_back(p);
            todo.push_back(IPoint(p.x + 1, p.y));
            todo.push_back(IPoint(p.x - 1, p.y));
            todo.push_back(IPoint(p.x, p.y + 1));
            todo.push_back(IPoint(p.x, p.y - 1));
        }
        return region;
    }
    // Opens the region of the code nearest to a cell; true when any opened.
    bool OpenNearest(IPoint c, int code) {
        int best = -1;
        IPoint at;
        for (int y = 0; y < mWorld.gridHeight; ++y) {
            for (int x = 0; x < mWorld.gridWidth; ++x) {
                if (Code(x, y) != code || mOpen[static_cast<size_t>(CellIndex(IPoint(x, y)))]) continue;
                int d = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
                if (best < 0 || d < best) {
                    best = d;
                    at = IPoint(x, y);
                }
            }
        }
        if (best < 0) return false;
        for (IPoint p : Region(at, code)) mOpen[static_cast<size_t>(CellIndex(p))] = true;
        return true;
    }

    // Whether a reached state near the cell holds the app (-1: any).
    bool ReachedNear(IPoint c, int dxMax, int dyMax, int app) const {
        for (const auto& entry : mFrom) {
            IPoint p = Cell(entry.first);
            if (std::abs(p.x - c.x) <= dxMax && std::abs(p.y - c.y) <= dyMax &&
                (app < 0 || Has(Apps(entry.first), app))) {
                return true;
            }
        }
        return false;
    }

    bool OpenDoors() {
        bool opened = false;
        bool allCoins = true;
        int coins = 0;
        for (size_t i = 0; i < mThings.size(); ++i) {
            const Thing& t = mThings[i];
            if (mUsed.count(i)) continue;
            bool boss = t.kind == kKindBoss || t.kind == kKindRedBoss || t.kind == kKindDripBoss;
            if (boss && ReachedNear(t.cell, 6, 3, kAppDefense)) {
                mUsed.insert(i);
                opened |= OpenNearest(t.cell, kTileBossBlock);
            }
            if (t.kind == kKindComputer && ReachedNear(t.cell, 1, 1, kAppHaxxor)) {
                mUsed.insert(i);
                opened |= OpenNearest(t.cell, kTileComputerDoor);
            }
            if (t.kind == kKindTelematicSlot && ReachedNear(t.cell, 1, 0, kCrystal)) {
                mUsed.insert(i);
                opened |= mHubsOn.insert(CellIndex(t.hub)).second;
            }
            if (t.kind == kKindCoin) {
                ++coins;
                allCoins = allCoins && ReachedNear(t.cell, 0, 0, -1);
            }
        }
        if (coins > 0 && allCoins && !mCoinsOpened) {
            mCoinsOpened = true;
            for (int y = 0; y < mWorld.gridHeight; ++y) {
                for (int x = 0; x < mWorld.gridWidth; ++x) {
                    if (Code(x, y) == kTileCoinBlock) {
                        mOpen[static_cast<size_t>(CellIndex(IPoint(x, y)))] = true;
                        opened = true;
                    }
                }
            }
        }
        // A helmeted up rocket breaks the bricks over the head and beside.
        for (int index : mBumps) {
            IPoint c(index % mWorld.gridWidth, index / mWorld.gridWidth);
            for (int dx = -1; dx <= 1; ++dx) {
                if (mWorld.InGrid(c.x + dx, c.y) && Code(c.x + dx, c.y) == kTileBrick &&
                    !mOpen[static_cast<size_t>(CellIndex(IPoint(c.x + dx, c.y)))]) {
                    mOpen[static_cast<size_t>(CellIndex(IPoint(c.x + dx, c.y)))] = true;
                    opened = true;
                }
            }
        }
        return opened;
    }

    World& mWorld;
    const Reach& mReach;
    std::vector<Thing> mThings;
    std::map<int, int> mPickupAt;
    std::vector<bool> mOpen;
    std::set<size_t> mUsed;
    bool mCoinsOpened = false;
    std::set<int> mHubsOn;
    std::map<State, State> mFrom;
    std::deque<State> mQueue;
    std::set<int> mBumps;
    State mEnd = 0;
};

}  // namespace play
