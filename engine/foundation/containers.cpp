/*
 * Counts how often each pointer sits in a PointerList, so that a presence test takes one hash
 * lookup instead of a search, and dropping one duplicate leaves the others known.
 */
#include <unordered_map>

#include "engine/foundation/containers.h"

namespace pointer_list_detail {

class Membership {
public:
    std::unordered_map<const void*, int> mCounts;
};

Membership* NewMembership() { return new Membership(); }

void DeleteMembership(Membership* counts) { delete counts; }

void MembershipAdd(Membership* counts, const void* item, int n) { counts->mCounts[item] += n; }

void MembershipDrop(Membership* counts, const void* item) {
    auto it = counts->mCounts.find(item);
    if (it == counts->mCounts.end()) return;
    // Erasing at zero is required because MembershipHas tests for the key, not its count.
    if (--it->second <= 0) counts->mCounts.erase(it);
}

bool MembershipHas(const Membership* counts, const void* item) { return counts->mCounts.count(item) != 0; }

}  // namespace pointer_list_detail
