/*
 * Parses JSON text into a tree of Json values and writes byte strings back as JSON literals.
 * ParseJson starts one cursor at the first byte; ParseValue moves it on, calling ParseString for
 * strings and member names and itself for elements and member values. The scanning loops know the
 * end of the text only by its NUL, so no step may carry the cursor past that byte. A failure goes
 * straight up as false, with what was built so far left in the tree. Callers read the tree through
 * the two index operators, which answer gNoJson for whatever isn't there.
 */
#include "game/online/json.h"

#include <cstdint>
#include <cstring>

// Null and without items, it answers itself to a further lookup, so lookups can be chained without
// a check after each.
const Json gNoJson;

Json::Json(Json&& other) noexcept
    : type(other.type), text(std::move(other.text)), items(std::move(other.items)), keys(std::move(other.keys)) {
    // A moved-from string is only promised to be valid, not empty, so the source is emptied by
    // hand.
    other.text.clear();
    other.items.clear();
    other.keys.clear();
}

Json& Json::operator=(Json&& other) noexcept {
    // Without this test a self-move would reach the clears below and lose the value.
    if (this != &other) {
        type = other.type;
        text = std::move(other.text);
        items = std::move(other.items);
        keys = std::move(other.keys);
        other.text.clear();
        other.items.clear();
        other.keys.clear();
    }
    return *this;
}

void Json::Reset() {
    type = JsonNull;
    text.clear();
    items.clear();
    keys.clear();
}

const Json& Json::operator[](const char* key) const {
    if (type != JsonObject || key == nullptr) return gNoJson;
    const size_t length = std::strlen(key);
    for (size_t i = 0; i < keys.size() && i < items.size(); ++i) {
        const std::string& k = keys[i];
        // The sizes are compared first, so memcmp stays inside the name. A name holding a NUL byte
        // matches no key, since strlen ends before one.
        if (k.size() == length && std::memcmp(k.data(), key, length) == 0) return items[i];
    }
    return gNoJson;
}

const Json& Json::operator[](size_t index) const {
    if (index < items.size()) return items[index];
    return gNoJson;
}

namespace {

inline bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline void SkipSpace(const char*& cursor) {
    while (IsJsonSpace(*cursor)) ++cursor;
}

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// strtoul(text of exactly these four bytes, base 16), taken to 32 bits, in
// the C locale: leading blanks, a sign and a 0x prefix are accepted, the
// conversion stops at the first byte that is no hex digit.
uint32_t FourHex(const char* p) {
    const char* end = p + 4;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The prefix is skipped only when a hex digit follows: "0x1f" gives 0x1F, while "0xg1" reads
    // just its 0 and gives 0.
    if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    uint32_t v = 0;
    for (; p < end; ++p) {
        const int d = HexDigit(*p);
        if (d < 0) break;
        v = v * 16u + static_cast<uint32_t>(d);
    }
    // The unsigned subtraction wraps: "-001" gives 0xFFFFFFFF.
    return negative ? 0u - v : v;
}

// Whether at least n bytes remain before the NUL that ends the text.
inline bool Remain(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] == '\0') return false;
    return true;
}

// The lead byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t v) {
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (v >> 12)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.push_back(static_cast<char>(static_cast<uint8_t>(0xF0 | (v >> 18))));
        out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
}

}  // namespace

// Alternates between copying a plain run and handling the quote, backslash or NUL that ended it.
// Without an opening quote, cursor and out stay untouched; on a later failure out keeps what was
// decoded so far.
bool ParseString(const char*& cursor, std::string& out) {
    if (*cursor != '"') return false;
    const char* p = cursor + 1;
    out.clear();
    for (;;) {
        // Plain runs are copied whole.
        const char* run = p;
        while (*p != '\0' && *p != '"' && *p != '\\') ++p;
        if (p != run) out.append(run, static_cast<size_t>(p - run));
        const char c = *p;
        if (c == '\0') {
            cursor = p;
            return false;
        }
        if (c == '"') {
            cursor = p + 1;
            return true;
        }
        // A backslash.
        const char e = p[1];
        // The text ends right after the backslash. Stepping two bytes on, as below, would pass the
        // NUL.
        if (e == '\0') {
            cursor = p + 1;
            return false;
        }
        p += 2;
        switch (e) {
            case 'b':
                out.push_back('\x08');
                break;
            case 'f':
                out.push_back('\x0C');
                break;
            case 'n':
                out.push_back('\x0A');
                break;
            case 'r':
                out.push_back('\x0D');
                break;
            case 't':
                out.push_back('\x09');
                break;
            case 'u': {
                if (!Remain(p, 4)) {
                    cursor = p;
                    return false;
                }
                uint32_t v = FourHex(p);
                p += 4;
                if (v >= 0xD800 && v <= 0xDBFF && p[0] == '\\' && p[1] == 'u' && Remain(p, 6)) {
                    const uint32_t w = FourHex(p + 2);
                    p += 6;
                    v = 0x10000u + (v - 0xD800u) * 0x400u + (w - 0xDC00u);
                }
                AppendUtf8(out, v);
                break;
            }
            // The byte stands for itself, which covers the escaped quote, backslash and slash.
            default:
                out.push_back(e);
                break;
        }
    }
}

bool ParseValue(const char*& cursor, Json& out, int depth) {
    // The outermost value has depth 0, so this bounds the recursion, and with it the stack used,
    // whatever the text holds.
    if (depth > kJsonMaxDepth) return false;
    SkipSpace(cursor);
    out.Reset();
    const char c = *cursor;
    if (c == '\0') return false;
    if (c == '"') {
        out.type = JsonString;
        return ParseString(cursor, out.text);
    }
    if (c == '[' || c == '{') {
        const bool object = c == '{';
        const char close = object ? '}' : ']';
        out.type = object ? JsonObject : JsonArray;
        ++cursor;
        SkipSpace(cursor);
        // An empty container can close only here. After a comma the loop wants another value or
        // name, so "[1,]" is refused.
        if (*cursor == close) {
            ++cursor;
            return true;
        }
        for (;;) {
            if (object) {
                SkipSpace(cursor);
                std::string name;
                if (!ParseString(cursor, name)) return false;
                SkipSpace(cursor);
                if (*cursor != ':') return false;
                ++cursor;
                out.keys.push_back(std::move(name));
            }
            // Added right after its name, which keeps items and keys parallel. The element is
            // parsed in place, and the reference holds because the nested call grows only the
            // element's own lists.
            out.items.emplace_back();
            if (!ParseValue(cursor, out.items.back(), depth + 1)) return false;
            SkipSpace(cursor);
            if (*cursor == ',') {
                ++cursor;
                continue;
            }
            if (*cursor == close) {
                ++cursor;
                return true;
            }
            return false;
        }
    }
    // A bare token.
    const char* start = cursor;
    while (*cursor != '\0' && *cursor != ',' && *cursor != ']' && *cursor != '}' && !IsJsonSpace(*cursor)) ++cursor;
    const size_t length = static_cast<size_t>(cursor - start);
    out.text.assign(start, length);
    // Nothing stood where a value was due, as before the comma in "[,1]".
    if (length == 0) return false;
    if (out.text == "true" || out.text == "false") {
        out.type = JsonBool;
        return true;
    }
    // Reset has already set the type to JsonNull, so only the token's text has to go.
    if (out.text == "null") {
        out.text.clear();
        return true;
    }
    // Any other token lands here with its text unchecked, so whoever converts it must expect text
    // that is no number.
    out.type = JsonNumber;
    return true;
}

bool ParseJson(const std::string& text, Json& out) {
    const char* cursor = text.c_str();
    if (!ParseValue(cursor, out, 0)) return false;
    SkipSpace(cursor);
    // Something after the value makes the result false, though out is complete: "1 2" leaves 1 in
    // it.
    return *cursor == '\0';
}

std::string JsonQuote(const std::string& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string result;
    result.reserve(s.size() + 2);
    result.push_back('"');
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        // The cast in the scan matters where char is signed: bytes from 0x80 up would be negative
        // and be escaped as control bytes, instead of passing through as they are.
        const char* run = p;
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) > 0x1F) ++p;
        if (p != run) result.append(run, static_cast<size_t>(p - run));
        if (p == end) break;
        const unsigned char b = static_cast<unsigned char>(*p++);
        if (b == '"' || b == '\\') {
            result.push_back('\\');
            result.push_back(static_cast<char>(b));
        } else {
            const char escape[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
            result.append(escape, 6);
        }
    }
    result.push_back('"');
    return result;
}
