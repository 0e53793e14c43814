#include "game/entities/crate.h"

#include <algorithm>

#include "game/world/world.h"

Crate::Crate() {
    kind = kKindCrate;
    if (gWorld) gWorld->crates.push_back(this);
}

Crate::~Crate() {
    if (!gWorld) return;
    std::vector<Crate*>& list = gWorld->crates;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
}
