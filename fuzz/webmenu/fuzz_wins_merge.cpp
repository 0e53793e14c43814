// The best-times merge over hostile files: the input, split at its first
// zero byte, is another computer's wins.json (theirs) and the page's (ours).
// A merge answers only for two JSON objects, and what it writes reads back
// as one holding every level of both, each at the better of their times;
// merging theirs into it again changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/online/json.h"
#include "game/webmenu/webmenu_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string theirs = input.substr(0, cut);
    const std::string mine = cut == std::string::npos ? std::string("{}") : input.substr(cut + 1);
    std::string ours = mine;
    Json a, b;
    const bool objects = ParseJson(theirs, a) && a.type == JsonObject && ParseJson(mine, b) && b.type == JsonObject;
    const bool merged = WebMenuMergeWins(theirs, ours);
    if (!merged) {
        if (ours != mine) std::abort();
        return 0;
    }
    if (!objects) std::abort();
    Json back;
    if (!ParseJson(ours, back) || back.type != JsonObject) std::abort();
    for (const std::string& key : a.keys)
        if (key.find('\0') == std::string::npos && &back[key.c_str()] == &gNoJson) std::abort();
    for (const std::string& key : b.keys)
        if (key.find('\0') == std::string::npos && &back[key.c_str()] == &gNoJson) std::abort();
    std::string again = ours;
    if (!WebMenuMergeWins(theirs, again) || again != ours) std::abort();
    return 0;
}
