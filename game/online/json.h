// A compact, lenient JSON reader and a string quoter. Numbers stay the text
// of their token, strings are byte strings, nesting is bounded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum JsonType { JsonNull = 0, JsonBool = 1, JsonNumber = 2, JsonString = 3, JsonArray = 4, JsonObject = 5 };

// One value owning its subtree. Code 0 is both null and "no value".
struct Json {
    int type = JsonNull;
    std::string text;               // string bytes, number token, true/false; else empty
    std::vector<Json> items;        // array elements or object member values
    std::vector<std::string> keys;  // object member names, parallel to items

    Json() = default;
    Json(Json&& other) noexcept;
    Json& operator=(Json&& other) noexcept;
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;

    // The first member named `key` (up to its NUL, case matters), or gNoJson.
    const Json& operator[](const char* key) const;
    // items[index], or gNoJson past the end.
    const Json& operator[](size_t index) const;

    // Empty again: code 0, no text, items or keys.
    void Reset();
};

// The shared empty value that failed lookups answer. Never modified.
extern const Json gNoJson;

// Nesting bound: a value at a deeper level is refused.
constexpr int kJsonMaxDepth = 32;

// The whole text as one value followed only by whitespace. The text ends at
// its first NUL byte. On false, `out` holds a partial tree.
bool ParseJson(const std::string& text, Json& out);
// One value at `cursor` (leading whitespace skipped); leaves the cursor just
// behind it.
bool ParseValue(const char*& cursor, Json& out, int depth);
// One string literal starting at its opening quote; leaves the cursor just
// behind the closing one.
bool ParseString(const char*& cursor, std::string& out);
// The JSON string literal of the bytes of `s`, quotes included.
std::string JsonQuote(const std::string& s);
// The JSON literal of a bool: true or false.
inline const char* JsonBoolText(bool value) { return value ? "true" : "false"; }
