#include "game/entities/crate.h"

#include <algorithm>
#include <cmath>

#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/world/world.h"

namespace {

int64_t FloorCell(float v) { return FloatToInt(std::floor(v / 40.0f)); }

KespRect BoxOf(const Crate* crate) {
    return KespRect(crate->position.x - 20.0f, crate->position.y - 20.0f, 40.0f, 40.0f);
}

}  // namespace

Crate::Crate() {
    kind = kKindCrate;
    box = KespRect(-20.0f, -20.0f, 40.0f, 40.0f);
    health = 1;
    live = false;
    if (gWorld) gWorld->crates.push_back(this);
}

Crate::~Crate() {
    if (!gWorld) return;
    std::vector<Crate*>& list = gWorld->crates;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
    if (gWorld->robot && gWorld->robot->pushedCrate == this) gWorld->robot->pushedCrate = nullptr;
}

void Crate::EndPush() {
    pushSpeed = 0.0f;
    if (gWorld && gWorld->robot && gWorld->robot->pushedCrate == this) gWorld->robot->pushedCrate = nullptr;
}

float Crate::Room(float dx) {
    World* world = gWorld;
    if (!world || dx == 0.0f) return 0.0f;
    float dir = dx > 0.0f ? 1.0f : -1.0f;
    float reach = std::fabs(dx);
    float left = position.x - 20.0f;
    float right = position.x + 20.0f;
    float top = position.y - 20.0f;
    float bottom = position.y + 20.0f;
    float lead = dir > 0.0f ? right : left;
    int64_t topRow = FloorCell(top + 0.01f);
    int64_t bottomRow = FloorCell(bottom - 0.01f);
    int64_t first = dir > 0.0f ? FloorCell(right - 0.01f) + 1 : FloorCell(left + 0.01f) - 1;
    int64_t last = dir > 0.0f ? FloorCell(right + reach - 0.01f) : FloorCell(left - reach + 0.01f);
    int64_t step = dir > 0.0f ? 1 : -1;
    float room = reach;
    // Rows and columns outside the int range hold no cells.
    auto inRange = [](int64_t v) { return v > INT32_MIN && v < INT32_MAX; };
    for (int64_t c = first; inRange(c) && (step > 0 ? c <= last : c >= last); c += step) {
        int col = static_cast<int>(c);
        bool stop = false;
        for (int64_t r = topRow; inRange(r) && r <= bottomRow && !stop; ++r) {
            int row = static_cast<int>(r);
            stop = world->CrateSolid(col, row, dx) || world->GetGrid(col, row) == kTileGoo;
        }
        if (!stop && inRange(bottomRow + 1)) {
            int row = static_cast<int>(bottomRow + 1);
            int code = world->GetGrid(col, row);
            if ((code == kTileBeltRight || code == kTileBeltLeft) && code != beltCode) {
                float signedSpeed = world->BeltSpeedAt(col, row, nullptr) * (code == kTileBeltRight ? 1.0f : -1.0f);
                stop =
                    beltCode != 0 || (pushSpeed != 0.0f && signedSpeed * dir < 0.0f && std::fabs(signedSpeed) >= 2.0f);
            }
        }
        if (stop) {
            float edge = static_cast<float>(c + (dir < 0.0f ? 1 : 0)) * 40.0f;
            room = std::max(0.0f, (edge - lead) * dir);
            break;
        }
    }
    for (Crate* other : world->crates) {
        if (!other || other == this || other->IsKilled()) continue;
        KespRect moved = BoxOf(this);
        moved.x += dir * room;
        KespRect ob = BoxOf(other);
        if (!ob.Intersects(moved)) continue;
        float nearEdge = dir > 0.0f ? ob.x : ob.x + 40.0f;
        float d = (nearEdge - lead) * dir;
        if (d >= -0.01f) room = std::max(0.0f, std::min(room, d));
    }
    return room;
}
