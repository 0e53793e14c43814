#pragma once
// The robot's reach in cells, measured by running the real robot in small
// courses: a start floor, a gap, and a landing floor some rows higher. A try
// succeeds when the robot stands on the landing floor.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/world_text.h"

namespace play {

constexpr uint32_t kLeft = World::kActLeft;
constexpr uint32_t kRight = World::kActRight;
constexpr uint32_t kJump = World::kActJump;
constexpr uint32_t kRocket = World::kActRocket;
constexpr uint32_t kRocketUp = World::kActRocketUp;

// The built-in levels run under physics 1.
constexpr int kPhysics = 1;

// Start floor columns 0..kEdge-1 (robot at column 2), the gap, then the
// landing floor `up` rows higher than the start floor, reaching the bottom.
constexpr int kEdge = 12;
constexpr float kEdgeX = kEdge * World::kCellSize;

struct Course {
    int up = 0;
    int gap = 0;
    int floorRow = 0;  // the start floor's row
    std::vector<std::string> rows;

    int LandingRow() const { return floorRow - up - 1; }
    int LandingColumn() const { return kEdge + gap; }
    float LandingTop() const { return static_cast<float>(floorRow - up) * World::kCellSize; }
};

inline Course MakeCourse(int up, int gap) {
    Course c;
    c.up = up;
    c.gap = gap;
    int width = kEdge + gap + 8;
    int height = up + 16;
    c.floorRow = height - 4;
    c.rows.assign(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool start = x < kEdge && y >= c.floorRow;
            bool landing = x >= kEdge + gap && y >= c.floorRow - up;
            bool pitFloor = y == height - 1;
            bool endWall = x == width - 1;
            if (start || landing || pitFloor || endWall) c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        }
    }
    c.rows[static_cast<size_t>(c.floorRow - 1)][2] = 'R';
    return c;
}

// The recording fake without its log: a measurement runs millions of ticks
// and reads none of it, and keeping it took most of the measurement's time.
class QuietServices : public test_world::RecordingServices {
public:
    void RecorderWorldUpdateStart(World*) override {}
    void RecorderBeginTick(World*) override {}
    void RecorderActions(World*, uint32_t) override {}
    void RecorderEndTick(World*) override {}
    void RecorderEvent(World*, const char*) override {}
    void PlaySound(const char*, float, float) override {}
};

// What the player does on a tick, from the tick number and the robot.
using Policy = std::function<uint32_t(int tick, const Robot& robot)>;

// Runs the course with the apps held; true when the robot comes to stand on
// the landing floor alive.
inline bool TryCourse(const Course& course, std::initializer_list<int> apps, const Policy& policy, int maxTicks = 600) {
    QuietServices fake;
    ScopedGameServices scoped(&fake);
    gPhysicsRand.Seed(777);
    std::unique_ptr<World> world = test_world::MakeWorld(course.rows, kPhysics);
    Robot* robot = world->robot;
    robot->live = false;
    robot->stunTicks = 0;
    robot->FixPosition(true);
    for (int app : apps) robot->apps[app] = true;
    for (int i = 0; i < 60 && !(robot->onGround > 1); ++i) {
        fake.replayMasks.push_back(0);
        world->Update();
    }
    for (int t = 0; t < maxTicks; ++t) {
        fake.replayMasks.push_back(policy(t, *robot));
        world->Update();
        if (robot->respawnTicks != 0) return false;
        IPoint cell = World::WorldToGrid(robot->position);
        if (cell.y > course.floorRow) return false;  // down in the pit
        if (robot->onGround > 1 && robot->vy == 0.0f && cell.y == course.LandingRow() &&
            cell.x >= course.LandingColumn()) {
            return true;
        }
    }
    return false;
}

// A jump pressed `lead` units before the edge while holding right, and with
// the addon a second press `second` ticks later.
inline Policy JumpPolicy(float lead, int second) {
    auto first = std::make_shared<int>(-1);
    return [lead, second, first](int t, const Robot& robot) {
        uint32_t mask = kRight;
        if (*first < 0 && robot.position.x >= kEdgeX - lead) {
            *first = t;
            mask |= kJump;
        } else if (*first >= 0 && second > 0 && t == *first + second) {
            mask |= kJump;
        }
        return mask;
    };
}

inline bool CanJump(int up, int gap, bool addon) {
    Course course = MakeCourse(up, gap);
    for (int lead = 0; lead <= 240; lead += addon ? 16 : 4) {
        if (!addon) {
            if (TryCourse(course, {kAppJump}, JumpPolicy(static_cast<float>(lead), 0))) return true;
            continue;
        }
        for (int second = 2; second <= 44; second += 2) {
            if (TryCourse(course, {kAppJump, kAppJumpAddon}, JumpPolicy(static_cast<float>(lead), second))) return true;
        }
    }
    return false;
}

// The side rocket fired `lead` units before the edge and held; from the
// ground the robot sinks into a level landing floor's side, so with the jump
// app it jumps there first and fires once its feet are a cell up.
inline bool CanRocketAcross(int gap, bool jumpFirst) {
    Course course = MakeCourse(0, gap);
    for (int lead : {0, 20, 40, 80}) {
        auto jumped = std::make_shared<bool>(false);
        float risen = static_cast<float>(course.floorRow) * World::kCellSize - 21.0f - World::kCellSize;
        Policy policy = [lead, jumpFirst, jumped, risen](int, const Robot& robot) {
            if (robot.position.x < kEdgeX - static_cast<float>(lead)) return kRight;
            if (!jumpFirst) return kRight | kRocket;
            if (!*jumped) {
                *jumped = true;
                return kRight | kJump;
            }
            return robot.position.y <= risen || robot.rocketTicks != 0 ? kRight | kRocket : kRight;
        };
        if (jumpFirst ? TryCourse(course, {kAppJump, kAppZoom}, policy) : TryCourse(course, {kAppZoom}, policy)) {
            return true;
        }
    }
    return false;
}

// The up rocket fired against the landing floor's wall and let go once the
// feet are above its top; right is held throughout.
inline bool CanRocketUp(int up) {
    Course course = MakeCourse(up, 0);
    float top = course.LandingTop();
    auto released = std::make_shared<bool>(false);
    Policy policy = [top, released](int, const Robot& robot) {
        if (robot.position.y + 21.0f < top - 2.0f) *released = true;
        if (!*released && robot.position.x >= kEdgeX - 10.0f) return kRight | kRocketUp;
        return kRight;
    };
    return TryCourse(course, {kAppLaunch}, policy, 900);
}

// Walking right at full speed with no jump.
inline bool CanWalkOver(int gap) {
    Course course = MakeCourse(0, gap);
    return TryCourse(course, {}, [](int, const Robot&) { return kRight; });
}

// The reach figures the path search uses.
struct Reach {
    int walkGap = 0;                // widest gap walked over
    int jumpHeight[2] = {0, 0};     // highest floor a jump lands on: without, with the addon
    std::vector<int> jumpWidth[2];  // [addon][up]: widest gap to a floor `up` rows higher
    int rocketSide = 0;             // widest level gap the side rocket crosses from the ground
    int rocketJumpSide = 0;         // the same, fired a cell up in a jump
    int rocketUp = 0;               // highest floor the up rocket reaches
};

// Largest n in [from, limit] with ok(n), scanning up until the first failure.
inline int Largest(int from, int limit, const std::function<bool(int)>& ok) {
    int best = from - 1;
    for (int n = from; n <= limit && ok(n); ++n) best = n;
    return best;
}

inline Reach MeasureReach() {
    Reach r;
    r.walkGap = Largest(1, 10, CanWalkOver);
    for (int addon = 0; addon < 2; ++addon) {
        bool a = addon != 0;
        r.jumpHeight[addon] = Largest(1, 12, [a](int up) { return CanJump(up, 0, a); });
        for (int up = 0; up <= r.jumpHeight[addon]; ++up) {
            r.jumpWidth[addon].push_back(Largest(1, 20, [a, up](int gap) { return CanJump(up, gap, a); }));
        }
    }
    r.rocketSide = Largest(1, 60, [](int gap) { return CanRocketAcross(gap, false); });
    r.rocketJumpSide = Largest(1, 60, [](int gap) { return CanRocketAcross(gap, true); });
    r.rocketUp = Largest(1, 70, CanRocketUp);
    return r;
}

// Measured once per test program.
inline const Reach& MeasuredReach() {
    static const Reach reach = MeasureReach();
    return reach;
}

}  // namespace play
