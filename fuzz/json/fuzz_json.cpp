// ParseJson over hostile texts: every lookup of the tree stays inside it,
// failed lookups answer the shared empty value, and every string and key of
// an accepted tree quoted by JsonQuote reads back as the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/online/json.h"

namespace {

void ReadBack(const std::string& bytes) {
    const std::string quoted = JsonQuote(bytes);
    const char* cursor = quoted.c_str();
    std::string back;
    if (!ParseString(cursor, back) || back != bytes || *cursor != '\0') std::abort();
}

void Walk(const Json& value, int depth) {
    if (depth > kJsonMaxDepth + 1) std::abort();
    if (value.type == JsonString || value.type == JsonNumber) ReadBack(value.text);
    if (value.type == JsonObject) {
        if (value.keys.size() != value.items.size()) std::abort();
        for (size_t i = 0; i < value.keys.size(); ++i) {
            ReadBack(value.keys[i]);
            // The first member of that name answers; it is this one or an earlier.
            const Json& found = value[value.keys[i].c_str()];
            if (&found == &gNoJson && value.keys[i].find('\0') == std::string::npos) std::abort();
        }
    } else if (!value.keys.empty()) {
        std::abort();
    }
    if (value.type != JsonObject && &value["cmd"] != &gNoJson) std::abort();
    if (&value[value.items.size()] != &gNoJson) std::abort();
    for (const Json& item : value.items) Walk(item, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json value;
    if (ParseJson(text, value)) {
        Walk(value, 0);
        // A moved tree leaves an empty source.
        Json moved(std::move(value));
        if (!value.items.empty() || !value.keys.empty() || !value.text.empty()) std::abort();
        Walk(moved, 0);
    }
    // A string literal on its own, and the raw bytes quoted.
    const char* cursor = text.c_str();
    std::string out;
    ParseString(cursor, out);
    ReadBack(text);
    if (gNoJson.type != JsonNull || !gNoJson.items.empty() || !gNoJson.text.empty()) std::abort();
    return 0;
}
