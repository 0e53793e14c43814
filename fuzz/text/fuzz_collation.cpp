// Names as the levels' folder may hold them (any bytes, one a line) sorted
// as players read them: every name gets a key, the sort keeps every name,
// and sorting the sorted list again changes nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/collation.h"
#include "game/online/level_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        names.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> keys;
    if (Collation::SortKeys(names, keys) && keys.size() != names.size()) std::abort();
    std::vector<std::string> sorted = names;
    SortAsRead(sorted);
    std::vector<std::string> a = names, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) std::abort();
    std::vector<std::string> again = sorted;
    SortAsRead(again);
    if (again != sorted) std::abort();
    return 0;
}
